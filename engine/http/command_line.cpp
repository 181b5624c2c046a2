#include "http/command_line.h"

#include "astro/dates.h"
#include "http/fields.h"
#include "http/http_error.h"
#include "store/store.h"

namespace http {
namespace {

// "2024-03-01T06:30:00Z" (seconds optional) or whole seconds since 1970-01-01 UTC.
std::int64_t parseInstant(const std::string &text)
{
    if (text.size() >= 17 && text[10] == 'T' && text.back() == 'Z') {
        const auto date = parseDate(std::string_view(text).substr(0, 10), "now");
        const auto clock = std::string_view(text).substr(11, text.size() - 12);
        const auto time = parseClockTime(clock.substr(0, 5), "now");
        int seconds = 0;
        if (clock.size() == 8 && clock[5] == ':')
            seconds = parseInteger(clock.substr(6), "now", 0, 59);
        else if (clock.size() != 5)
            throw HttpError(Status::BadRequest, "bad time");
        return astro::daysFromCivil(date) * 86400 + time.hour * 3600 + time.minute * 60 + seconds;
    }
    const auto seconds = parseNumber(text, "now", -1e13, 1e13);
    if (seconds != static_cast<double>(static_cast<std::int64_t>(seconds)))
        throw HttpError(Status::BadRequest, "not whole");
    return static_cast<std::int64_t>(seconds);
}

} // namespace

bool isLoopbackAddress(const std::string &address)
{
    if (address == "::1" || address == "localhost")
        return true;
    // 127.x.y.z, each part a number: "127.evil.example" is a name, not a loopback address.
    if (!address.starts_with("127."))
        return false;
    int dots = 0;
    for (const char c : address) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

std::string usageText()
{
    return R"(Usage: rader-engine [options]
The local astrology server of Rader: JSON over HTTP on a loopback address.

  --address A        address to listen on (default 127.0.0.1)
  --port N           port (default 8765; 0 takes any free port, named in the
                     "listening on http://ADDRESS:PORT" line)
  --data DIR         data folder (default: rader-engine in the user's data folder)
  --database URL     keep accounts in PostgreSQL, as postgresql://USER@HOST:PORT/DB,
                     shared by several engines (default: SQLite in the data folder);
                     give the password through PGPASSWORD or a .pgpass file
  --trusted-proxy A  the reverse proxy's address: its X-Forwarded-For names the
                     client whose failed sign-ins are counted
  --public-url URL   the address clients reach the engine at from outside, as
                     https://astro.example.in: links the engine hands out (the payment
                     page) start with it; default: the scheme and host of the request
  --sunrise RULE     centre: centre of the Sun's disc on the horizon, no refraction
                     (default, as Hindu almanacs); limb: upper limb with refraction
  --node KIND        mean (default) or true lunar node
  --ayanamsa NAME    lahiri (default), raman, kp or chitrapaksha (true Chitrapaksha)
  --ephe DIR         folder of the Swiss Ephemeris files (default )" RADER_EPHE_DIR R"();
                     without files there the built-in Moshier ephemeris is used
  --now INSTANT      fix the engine's clock, as 2024-03-01T06:30:00Z or Unix seconds
  --clock-speed N    with --now: the clock runs from there N times faster than real
                     time (tests of per-minute billing)
  --payments MODE    test-page: top-ups go through the engine's test payment page
                     (no real money; the default on a loopback address with SQLite,
                     elsewhere it must be given); instant: credited at once
  --commission-percent N  the platform's share of each consultation minute
                     (default 30)
  --exit-with-stdin  stop when standard input ends (the parent holding the pipe is gone)
  --help             show this text

  rader-engine admin ...  manage astrologers (rader-engine admin --help)
)";
}

CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        auto name = arguments[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            line.help = true;
            continue;
        }
        if (name == "--exit-with-stdin" && !value) {
            line.exitWithStdin = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                line.error = name.starts_with("--") && name != "--" ? name + " needs a value"
                                                                    : "unknown option " + name;
                break;
            }
            value = arguments[++i];
        }
        const auto &v = *value;
        try {
            if (name == "--address") {
                line.address = v;
            } else if (name == "--port") {
                line.port = parseInteger(v, "port", 0, 65535);
            } else if (name == "--data") {
                line.dataDir = v;
            } else if (name == "--database") {
                // The value is never echoed: it may hold a password.
                if (store::isPostgresUrl(v))
                    line.database = v;
                else
                    line.error = "--database takes a postgresql:// URL";
            } else if (name == "--trusted-proxy") {
                line.trustedProxy = v;
            } else if (name == "--public-url") {
                auto url = v;
                while (url.ends_with('/'))
                    url.pop_back();
                const auto rest =
                    url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
                if ((!url.starts_with("https://") && !url.starts_with("http://")) || rest.empty() ||
                    url.size() > 200 || url.find_first_of(" \t\"<>?#") != std::string::npos)
                    line.error = "--public-url takes an http:// or https:// address";
                else
                    line.publicUrl = url;
            } else if (name == "--ephe") {
                line.ephemeris.path = v;
            } else if (name == "--now") {
                line.now = parseInstant(v);
            } else if (name == "--clock-speed") {
                line.clockSpeed = parseInteger(v, "clock-speed", 1, 3600);
            } else if (name == "--payments") {
                // "page" is the older name of the test page.
                if (v == "test-page" || v == "page" || v == "instant") {
                    line.instantPayments = v == "instant";
                    line.paymentsGiven = true;
                } else {
                    line.error = "--payments takes test-page or instant";
                }
            } else if (name == "--commission-percent") {
                line.commissionPercent = parseInteger(v, "commission", 0, 100);
            } else if (name == "--sunrise") {
                if (v == "centre" || v == "center")
                    line.ephemeris.sunrise = astro::SunriseRule::DiscCentre;
                else if (v == "limb")
                    line.ephemeris.sunrise = astro::SunriseRule::UpperLimbRefracted;
                else
                    line.error = "--sunrise takes centre or limb";
            } else if (name == "--node") {
                if (v == "mean")
                    line.ephemeris.node = astro::NodeKind::Mean;
                else if (v == "true")
                    line.ephemeris.node = astro::NodeKind::True;
                else
                    line.error = "--node takes mean or true";
            } else if (name == "--ayanamsa") {
                if (v == "lahiri")
                    line.ephemeris.ayanamsa = astro::Ayanamsa::Lahiri;
                else if (v == "raman")
                    line.ephemeris.ayanamsa = astro::Ayanamsa::Raman;
                else if (v == "kp")
                    line.ephemeris.ayanamsa = astro::Ayanamsa::Krishnamurti;
                else if (v == "chitrapaksha")
                    line.ephemeris.ayanamsa = astro::Ayanamsa::TrueChitrapaksha;
                else
                    line.error = "--ayanamsa takes lahiri, raman, kp or chitrapaksha";
            } else {
                line.error = "unknown option " + name;
            }
        } catch (const HttpError &) {
            line.error = "bad value for " + name + ": " + v;
        }
    }
    if (line.error.empty() && line.clockSpeed > 0 && !line.now)
        line.error = "--clock-speed needs --now";
    // Shared or reachable from other machines: money must not come from a test provider by
    // default.
    const bool shared = !line.database.empty() || !isLoopbackAddress(line.address);
    if (line.error.empty() && shared) {
        const auto where = line.database.empty() ? std::string("an address other machines reach")
                                                 : std::string("a PostgreSQL database");
        if (!line.paymentsGiven)
            line.error = "the built-in payment provider is a test that credits money without "
                         "payment; with " +
                         where + " give --payments test-page (or instant) to run it anyway";
        else
            line.warning = "warning: top-ups go through the built-in test provider (" +
                           std::string(line.instantPayments ? "instant" : "test-page") +
                           "): no real money is taken, on " + where;
    }
    return line;
}

} // namespace http
