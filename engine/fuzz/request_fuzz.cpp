// libFuzzer target: request parsing and validation. The first byte picks what the rest is:
// a Panchang or Muhurta query, a Kundli body, a deeply nested body, or a request to the
// router. Every input must either give values within the documented ranges or an HttpError
// with a 4xx status; any other exception, a crash or a hang is a finding.
#include "astro/dates.h"
#include "http/astro_inputs.h"
#include "http/fields.h"
#include "http/router.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// "a=1&b=2" into a request; the bytes stay raw, as a decoded query can hold any of them.
http::Request queryRequest(std::string_view text)
{
    http::Request request{.method = "GET", .path = "/"};
    while (!text.empty()) {
        const auto end = text.find('&');
        const auto pair = text.substr(0, end);
        const auto equals = pair.find('=');
        request.query.emplace(std::string(pair.substr(0, equals)),
                              equals == std::string_view::npos
                                  ? std::string()
                                  : std::string(pair.substr(equals + 1)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return request;
}

bool inRange(const astro::LocalDate &date)
{
    const auto day = astro::daysFromCivil(date);
    return day >= astro::daysFromCivil(http::kFirstDate) &&
           day <= astro::daysFromCivil(http::kLastDate) &&
           astro::civilFromDays(day) == date; // a real calendar date
}

void checkPlace(const astro::Location &place)
{
    check(place.latitude >= -90 && place.latitude <= 90);
    check(place.longitude >= -180 && place.longitude <= 180);
    if (place.zone.name.empty())
        check(place.zone.fixedHours >= -12 && place.zone.fixedHours <= 14);
    check(place.label.size() <= http::kMaxTextLength);
}

// Whatever was read goes back out as an answer would: it must serialise to valid JSON.
void checkAnswer(const nlohmann::ordered_json &answer)
{
    const auto text = http::jsonText(answer);
    check(!nlohmann::ordered_json::parse(text, nullptr, false).is_discarded());
}

void checkRefusal(const http::HttpError &error)
{
    const auto status = static_cast<int>(error.status());
    check(status == 400 || status == 404 || status == 422);
    checkAnswer(http::errorResponse(error.status(), error.what()).body);
}

constexpr std::int64_t kNow = 1709274600;

void fuzzInputs(std::uint8_t mode, std::string_view rest)
{
    try {
        switch (mode % 3) {
        case 0: {
            const auto input = http::panchangInput(queryRequest(rest), kNow);
            check(inRange(input.day));
            checkPlace(input.place);
            checkAnswer({{"label", input.place.label}});
            break;
        }
        case 1: {
            const auto input = http::muhurtaInput(queryRequest(rest), kNow);
            check(inRange(input.start));
            check(input.days >= 1 && input.days <= http::kMaxMuhurtaDays);
            check(
                inRange(astro::civilFromDays(astro::daysFromCivil(input.start) + input.days - 1)));
            checkPlace(input.place);
            checkAnswer({{"activity", input.activity}});
            break;
        }
        default: {
            const auto input = http::kundliInput(rest);
            check(inRange(input.birth.date));
            check(input.birth.hour >= 0 && input.birth.hour <= 23);
            check(input.birth.minute >= 0 && input.birth.minute <= 59);
            check(input.birth.name.size() <= http::kMaxTextLength);
            checkPlace(input.birth.place);
            checkAnswer({{"name", input.birth.name}});
            break;
        }
        }
    } catch (const http::HttpError &error) {
        checkRefusal(error);
    }
}

// Routes shaped like the engine's, answering with what they read.
const http::Router &router()
{
    static const http::Router table = [] {
        http::Router r;
        r.add("GET", "/api/v1/astro/panchang", [](const http::Request &request) {
            const auto input = http::panchangInput(request, kNow);
            return http::Response{
                .body = {{"d", astro::isoDate(input.day)}, {"place", input.place.label}}};
        });
        r.add("POST", "/api/v1/astro/kundli", [](const http::Request &request) {
            const auto input = http::kundliInput(request.body);
            return http::Response{.body = {{"name", input.birth.name}}};
        });
        // As the consultation start does: the shared details are written out again.
        r.add("POST", "/api/v1/astro/consults/start", [](const http::Request &request) {
            const auto body = http::parseJsonObject(request.body);
            const auto seeker = body.find("seeker");
            return http::Response{
                .body = {{"seeker", seeker == body.end() ? std::string() : seeker->dump()}}};
        });
        r.add("POST", "/api/v1/astro/report/{kind}", [](const http::Request &request) {
            return http::Response{.body = {{"kind", request.captures.at("kind")}}};
        });
        r.add("GET", "/static/*", [](const http::Request &request) {
            return http::Response{.body = {{"file", request.captures.at("*")}}};
        });
        return r;
    }();
    return table;
}

// "METHOD path\nquery\nbody"
void fuzzRouter(std::string_view rest)
{
    const auto space = rest.find(' ');
    const auto firstLine = rest.find('\n');
    const auto secondLine =
        firstLine == std::string_view::npos ? firstLine : rest.find('\n', firstLine + 1);
    http::Request request;
    request.method = std::string(rest.substr(0, std::min(space, firstLine)));
    if (space != std::string_view::npos && space < firstLine)
        request.path = std::string(rest.substr(space + 1, firstLine - space - 1));
    if (firstLine != std::string_view::npos) {
        request.query = queryRequest(rest.substr(firstLine + 1, secondLine == std::string_view::npos
                                                                    ? std::string_view::npos
                                                                    : secondLine - firstLine - 1))
                            .query;
        if (secondLine != std::string_view::npos)
            request.body = std::string(rest.substr(secondLine + 1));
    }
    const auto response = router().dispatch(std::move(request));
    check(response.status == 200 || response.status == 400 || response.status == 404 ||
          response.status == 405 || response.status == 422);
    checkAnswer(response.body);
}

// A body nested far past any limit, which no mutation of short inputs would reach: a byte
// picks the level's shape, two give the depth (up to 65,535), one how many levels are closed
// again, and the rest goes in the middle. Sent to every body route.
void fuzzDeepBody(std::string_view rest)
{
    if (rest.size() < 4)
        return;
    constexpr std::array<std::string_view, 4> kOpeners{"[", R"({"a":)", R"({"seeker":)", " [ "};
    const auto opener = kOpeners[static_cast<std::uint8_t>(rest[0]) % kOpeners.size()];
    const auto closer = opener.find('{') == std::string_view::npos ? "]" : "}";
    const std::size_t depth =
        static_cast<std::uint8_t>(rest[1]) << 8 | static_cast<std::uint8_t>(rest[2]);
    const auto closed = depth * static_cast<std::uint8_t>(rest[3]) / 255;
    std::string body;
    body.reserve(depth * (opener.size() + 1) + rest.size());
    for (std::size_t i = 0; i < depth; ++i)
        body += opener;
    body += rest.substr(4);
    for (std::size_t i = 0; i < closed; ++i)
        body += closer;
    for (const char *path : {"/api/v1/astro/kundli", "/api/v1/astro/consults/start"}) {
        const auto response = router().dispatch({.method = "POST", .path = path, .body = body});
        check(response.status == 200 || response.status == 400 || response.status == 422);
        if (depth > static_cast<std::size_t>(http::kMaxJsonDepth))
            check(response.status == 400); // the openers come first: the depth alone refuses it
        checkAnswer(response.body);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] < 160)
        fuzzInputs(data[0], rest);
    else if (data[0] < 192)
        fuzzDeepBody(rest);
    else
        fuzzRouter(rest);
    return 0;
}
