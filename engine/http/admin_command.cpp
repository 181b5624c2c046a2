#include "http/admin_command.h"

#include "http/fields.h"
#include "http/http_error.h"
#include "store/identity.h"
#include "store/store.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

namespace http {

std::string accountStorePath(const std::string &dataDir)
{
    return (std::filesystem::path(dataDir) / "accounts.sqlite3").string();
}

std::string adminUsageText()
{
    return R"(Usage: rader-engine admin astrologer add --account EMAIL-OR-PHONE --name NAME --rate RUPEES
                     [--photo URL] [--skills TEXT] [--languages TEXT] [--experience YEARS]
                     [--bio TEXT] [--online yes|no] [--data DIR | --database URL]
       rader-engine admin astrologer list [--data DIR | --database URL]
Turns an existing account into an astrologer (or updates the profile) with a rate in rupees
per minute; works while engines serve the same data folder or PostgreSQL database.
)";
}

int runAdmin(const std::vector<std::string> &arguments, const std::string &defaultDataDir,
             std::FILE *out, std::FILE *err)
{
    auto usage = [err](const std::string &problem) {
        std::fprintf(err, "rader-engine admin: %s\n%s", problem.c_str(), adminUsageText().c_str());
        return 2;
    };
    if (arguments.size() < 2 || arguments[0] != "astrologer" ||
        (arguments[1] != "add" && arguments[1] != "list"))
        return usage("unknown command");
    const bool adding = arguments[1] == "add";
    const std::set<std::string> known =
        adding ? std::set<std::string>{"--data",       "--database", "--account", "--name",
                                       "--rate",       "--photo",    "--skills",  "--languages",
                                       "--experience", "--bio",      "--online"}
               : std::set<std::string>{"--data", "--database"};
    std::map<std::string, std::string> options;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        auto name = arguments[i];
        std::string value;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return usage(name + " needs a value");
        }
        if (!known.contains(name))
            return usage("unknown option " + name);
        options[name] = value;
    }
    const auto dataDir = options.contains("--data") ? options["--data"] : defaultDataDir;
    if (options.contains("--database") && !store::isPostgresUrl(options["--database"]))
        return usage("--database takes a postgresql:// URL"); // not echoed: it may hold a password
    try {
        std::unique_ptr<store::Store> accounts;
        if (options.contains("--database")) {
            accounts = store::openPostgresStore(options["--database"]);
        } else {
            std::filesystem::create_directories(dataDir);
            accounts = store::openSqliteStore(accountStorePath(dataDir));
        }
        if (!adding) {
            for (const auto &a : accounts->astrologers())
                std::fprintf(out, "%lld\t%s\t%lld.%02lld/min\t%s\n",
                             static_cast<long long>(a.account), a.name.c_str(),
                             static_cast<long long>(a.rate / 100),
                             static_cast<long long>(a.rate % 100), a.online ? "online" : "offline");
            return 0;
        }
        if (options.contains("--online") && options["--online"] != "yes" &&
            options["--online"] != "no")
            return usage("--online takes yes or no");
        for (const char *required : {"--account", "--name", "--rate"})
            if (!options.contains(required) || options[required].empty())
                return usage(std::string(required) + " is required");
        const double rate = parseNumber(options["--rate"], "rate", 0, 100000);
        const int experience = options.contains("--experience")
                                   ? parseInteger(options["--experience"], "experience", 0, 100)
                                   : 0;
        const auto identifier = store::loginKey(options["--account"]);
        const auto account = accounts->findAccount(identifier);
        if (!account) {
            std::fprintf(err, "rader-engine admin: no account with the email or phone %s\n",
                         identifier.c_str());
            return 1;
        }
        // Adding again changes what is given; the rest of the profile (much of it the
        // astrologer's own, set in the console) stays.
        const auto existing = accounts->astrologer(*account);
        auto given = [&](const char *option, const std::string &kept) {
            const auto found = options.find(option);
            return found != options.end() ? store::typedText(found->second) : kept;
        };
        store::AstrologerProfile profile{
            .account = *account,
            .name = store::typedText(options["--name"]),
            .photo = given("--photo", existing ? existing->photo : ""),
            .bio = given("--bio", existing ? existing->bio : ""),
            .skills = given("--skills", existing ? existing->skills : ""),
            .languages = given("--languages", existing ? existing->languages : ""),
            .experience =
                options.contains("--experience") || !existing ? experience : existing->experience,
            .rate = static_cast<store::Paise>(std::llround(rate * 100))};
        accounts->saveAstrologer(profile);
        if (options.contains("--online"))
            accounts->setOnline(*account, options["--online"] == "yes", std::time(nullptr));
        std::fprintf(out, "astrologer %lld: %s\n", static_cast<long long>(*account),
                     profile.name.c_str());
        return 0;
    } catch (const HttpError &bad) {
        return usage(bad.what());
    } catch (const std::exception &failure) {
        std::fprintf(err, "rader-engine admin: %s\n", failure.what());
        return 1;
    }
}

} // namespace http
