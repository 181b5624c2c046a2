// The rader-engine program as the app starts it: the "listening on" line with the real port,
// exit code 1 on a taken port, and a clean stop on a signal or when its stdin pipe ends.
#include "engine_process.h"
#include "raw_connection.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;

TEST(EngineProcess, PortZeroNamesTheRealPortAndServesMeta)
{
    EngineProcess engine({"--port", "0"});
    const auto line = engine.firstLine();
    ASSERT_TRUE(line);
    const int port = portOf(*line);
    ASSERT_GT(port, 0) << *line;
    RawConnection connection(port);
    connection.send("GET /api/v1/astro/meta HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto answer = connection.answer();
    ASSERT_TRUE(answer);
    const auto meta = nlohmann::json::parse(answer->body);
    EXPECT_EQ(meta["engine"]["name"], "rader-engine");
    EXPECT_EQ(meta["engine"]["version"], RADER_VERSION);
}

TEST(EngineProcess, TakenPortEndsWithExitCode1)
{
    EngineProcess first({"--port", "0"});
    const auto line = first.firstLine();
    ASSERT_TRUE(line);
    const auto port = std::to_string(portOf(*line));
    EngineProcess second({"--port", port});
    EXPECT_EQ(second.exitCode(20s), 1);
    EXPECT_FALSE(second.firstLine(0ms)); // it never claimed to listen
    EXPECT_FALSE(first.exitCode(0ms));   // and the first one still serves
}

struct Ending
{
    const char *name;
    bool exitWithStdin;
    int signal; // 0: close the stdin pipe instead
};

class EngineEnding : public testing::TestWithParam<Ending>
{
};

TEST_P(EngineEnding, StopsCleanly)
{
    const auto &ending = GetParam();
    std::vector<std::string> arguments{"--port", "0"};
    if (ending.exitWithStdin)
        arguments.push_back("--exit-with-stdin");
    EngineProcess engine(arguments);
    ASSERT_TRUE(engine.firstLine());
    if (ending.signal)
        engine.signal(ending.signal);
    else
        engine.closeInput();
    EXPECT_EQ(engine.exitCode(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineEnding,
                         testing::Values(Ending{"StdinPipeClosed", true, 0},
                                         Ending{"Terminate", false, SIGTERM},
                                         Ending{"Interrupt", true, SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });

std::string fileText(const std::string &path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A fleet's engine, or one other machines reach, does not take money from the test provider
// unless told to; when told, it says so on start.
TEST(EngineProcess, TheTestPaymentProviderMustBeNamedOutsideADesktop)
{
    const auto log = ::testing::TempDir() + "payments-" + std::to_string(::getpid()) + ".log";
    for (const auto &shared : std::vector<std::vector<std::string>>{
             {"--address", "0.0.0.0"}, {"--database", "postgresql://rader@127.0.0.1:1/rader"}}) {
        auto arguments = shared;
        arguments.insert(arguments.end(), {"--port", "0"});
        EngineProcess refused(arguments, log);
        EXPECT_EQ(refused.exitCode(20s), 2) << shared[0];
        EXPECT_FALSE(refused.firstLine(0ms));
        EXPECT_NE(fileText(log).find("--payments test-page"), std::string::npos) << fileText(log);
    }

    EngineProcess named({"--address", "0.0.0.0", "--port", "0", "--payments", "test-page"}, log);
    const auto line = named.firstLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->starts_with("listening on http://0.0.0.0:")) << *line;
    const auto warning = fileText(log);
    EXPECT_NE(warning.find("rader-engine: warning: top-ups go through the built-in test provider"),
              std::string::npos)
        << warning;

    EngineProcess desktop({"--port", "0"}, log);
    ASSERT_TRUE(desktop.firstLine());
    EXPECT_EQ(fileText(log), "");
}

// "2024-03-01T06:30:00Z" as Unix seconds.
std::int64_t unixSeconds(const std::string &iso)
{
    std::tm parts{};
    ::strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return ::timegm(&parts);
}

// The engine on a clock 300 times fast (a minute in 0.2 s): the seeker sends one message and
// closes the app, the astrologer's console keeps calling; at most two minutes are billed after
// the seeker's last call, and the consultation ends five minutes after it.
TEST(EngineProcess, ASeekerWhoLeftStopsTheBillOnTheEnginesClock)
{
    EngineProcess engine({"--port", "0", "--payments", "instant", "--now", "2024-03-01T06:30:00Z",
                          "--clock-speed", "300"});
    const auto line = engine.firstLine();
    ASSERT_TRUE(line);
    httplib::Client client("127.0.0.1", portOf(*line));
    client.set_read_timeout(std::chrono::seconds(30));
    auto call = [&client](const std::string &method, const std::string &path,
                          const nlohmann::json &body, const std::string &token) {
        const httplib::Headers headers{{"Cookie", "shop_session=" + token}};
        const auto result = method == "GET" ? client.Get("/api/v1/astro" + path, headers)
                                            : client.Post("/api/v1/astro" + path, headers,
                                                          body.dump(), "application/json");
        return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    };
    // The folder outlives runs: fresh addresses each time.
    const auto tag = std::to_string(::getpid()) + "-" +
                     std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    auto signUp = [&](const std::string &email) {
        return call("POST", "/account/register",
                    {{"name", email}, {"email", email}, {"phone", ""}, {"password", "secret1"}}, "")
            .value("token", "");
    };
    const auto seeker = signUp("seeker" + tag + "@example.in");
    const auto guruEmail = "guru" + tag + "@example.in";
    const auto guru = signUp(guruEmail);
    std::vector<std::string> arguments{RADER_ENGINE_BINARY,
                                       "admin",
                                       "astrologer",
                                       "add",
                                       "--data",
                                       sharedEngineDataDir(),
                                       "--account",
                                       guruEmail,
                                       "--name",
                                       "Acharya " + tag,
                                       "--rate",
                                       "10"};
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t admin = 0;
    ASSERT_EQ(::posix_spawn(&admin, RADER_ENGINE_BINARY, nullptr, nullptr, argv.data(), environ),
              0);
    int status = 0;
    ::waitpid(admin, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto me = call("POST", "/pro/online", {{"online", true}}, guru);
    ASSERT_EQ(me["me"]["online"], true) << me.dump();
    call("POST", "/wallet/topup", {{"amount", 1000}}, seeker);
    const auto started =
        call("POST", "/consults/start", {{"astrologer_id", me["me"]["id"]}}, seeker)["consult"];
    ASSERT_EQ(started["state"], "active") << started.dump();
    const auto id = std::to_string(started["id"].get<long long>());
    const auto sent = call("POST", "/consults/" + id + "/message", {{"text", "Namaste"}}, seeker);
    ASSERT_EQ(sent["messages"].size(), 1u) << sent.dump();
    const auto lastCall = unixSeconds(sent["messages"][0]["at"]);

    // The console calls as fast as it can until the consultation has ended by itself.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        const auto console = call("GET", "/pro", {}, guru);
        for (const auto &c : console.value("recent", nlohmann::json::array()))
            ended = ended || std::to_string(c.value("id", 0LL)) == id;
    }
    ASSERT_TRUE(ended);

    const auto c = call("GET", "/consults/" + id, {}, seeker)["consult"];
    const auto start = unixSeconds(c["started_at"]);
    EXPECT_EQ(unixSeconds(c["ended_at"]), lastCall + 300);
    const int minutes = c["minutes"];
    EXPECT_GE(minutes, 1);
    // The minutes begun up to the last call, and at most two after it.
    EXPECT_LE(minutes, (lastCall - start) / 60 + 1 + 2) << c.dump();
    EXPECT_EQ(c["balance"], 1000 - 10 * minutes);
}

TEST(EngineProcess, KeepsServingWhenStdinEndsWithoutTheOption)
{
    EngineProcess engine({"--port", "0"});
    ASSERT_TRUE(engine.firstLine());
    engine.closeInput();
    EXPECT_FALSE(engine.exitCode(1s));
}

// The operator's admin command writes to the data folder an engine is serving; the engine
// sees the new astrologer at once.
TEST(EngineProcess, AdminCommandAddsAnAstrologerWhileTheEngineServes)
{
    EngineProcess engine({"--port", "0", "--payments", "instant"});
    const auto line = engine.firstLine();
    ASSERT_TRUE(line);
    httplib::Client client("127.0.0.1", portOf(*line));
    client.set_read_timeout(std::chrono::seconds(30));
    // The folder outlives runs: a fresh address each time.
    const auto email = "guru" + std::to_string(::getpid()) + "-" +
                       std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) +
                       "@example.in";
    const auto registered = client.Post(
        "/api/v1/astro/account/register",
        nlohmann::json{{"name", "Guru"}, {"email", email}, {"phone", ""}, {"password", "secret1"}}
            .dump(),
        "application/json");
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200) << registered->body;

    std::vector<std::string> arguments{RADER_ENGINE_BINARY,
                                       "admin",
                                       "astrologer",
                                       "add",
                                       "--data",
                                       sharedEngineDataDir(),
                                       "--account",
                                       email,
                                       "--name",
                                       "Acharya " + email,
                                       "--rate",
                                       "15",
                                       "--online",
                                       "yes"};
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t admin = 0;
    ASSERT_EQ(::posix_spawn(&admin, RADER_ENGINE_BINARY, nullptr, nullptr, argv.data(), environ),
              0);
    int status = 0;
    ::waitpid(admin, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto listed = client.Get("/api/v1/astro/astrologers");
    ASSERT_TRUE(listed);
    bool found = false;
    const auto answer = nlohmann::json::parse(listed->body);
    for (const auto &astrologer : answer["astrologers"])
        found = found || (astrologer["name"] == "Acharya " + email && astrologer["rate"] == 15 &&
                          astrologer["online"] == true);
    EXPECT_TRUE(found) << listed->body;
}

std::string freshEmail(const std::string &name)
{
    return name + std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) +
           "@example.in";
}

// Writing out or copying a JSON value recurses once per level: a body nested tens of
// thousands deep must be refused before anything builds it, on every route.
TEST(EngineProcess, DeeplyNestedBodiesAreRefusedOnEveryRoute)
{
    EngineProcess engine({"--port", "0", "--payments", "instant"});
    const auto line = engine.firstLine();
    ASSERT_TRUE(line);
    httplib::Client client("127.0.0.1", portOf(*line));
    client.set_read_timeout(std::chrono::seconds(30));
    const auto registered = client.Post("/api/v1/astro/account/register",
                                        nlohmann::json{{"name", "Seeker"},
                                                       {"email", freshEmail("deep")},
                                                       {"phone", ""},
                                                       {"password", "secret1"}}
                                            .dump(),
                                        "application/json");
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200) << registered->body;
    const httplib::Headers session{
        {"Cookie",
         "shop_session=" + nlohmann::json::parse(registered->body)["token"].get<std::string>()}};

    constexpr int kLevels = 65600;
    std::string objects;
    for (int i = 0; i < kLevels; ++i)
        objects += R"({"a":)";
    objects += "1" + std::string(kLevels, '}');
    const auto arrays = std::string(kLevels, '[') + std::string(kLevels, ']');
    const std::string person = R"({"astrologer_id":1,"name":"A","dob":"1990-01-05","tob":"07:05",)"
                               R"("city":"Delhi","question":"pdf","seeker":)";
    for (const auto *path : {"/api/v1/astro/consults/start", "/api/v1/astro/reports/1/buy",
                             "/api/v1/astro/kundli", "/api/v1/help/ask"}) {
        for (const auto &nested : {objects, arrays}) {
            const auto answer =
                client.Post(path, session, person + nested + "}", "application/json");
            ASSERT_TRUE(answer) << path << ": the engine did not answer";
            EXPECT_EQ(answer->status, 400) << path;
            const auto body = nlohmann::json::parse(answer->body, nullptr, false);
            EXPECT_EQ(body.value("detail", ""), "The request body is nested too deeply") << path;
        }
    }
    const auto meta = client.Get("/api/v1/astro/meta");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->status, 200);
}

// Password hashes, sessions and the ledger: no other user of the machine may read them, even
// when the engine is started with a permissive umask.
TEST(EngineProcess, DataFolderAndDatabasesArePrivate)
{
    namespace fs = std::filesystem;
    for (const bool existed : {false, true}) {
        const fs::path folder = ::testing::TempDir() + "private-data-" +
                                std::to_string(::getpid()) + (existed ? "-old" : "-new");
        fs::remove_all(folder);
        if (existed) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::all);
        }
        const auto umask = ::umask(0);
        EngineProcess engine({"--port", "0", "--payments", "instant"}, "", folder.string());
        ::umask(umask);
        const auto line = engine.firstLine();
        ASSERT_TRUE(line);
        httplib::Client client("127.0.0.1", portOf(*line));
        client.set_read_timeout(std::chrono::seconds(30));
        const auto registered = client.Post(
            "/api/v1/astro/account/register",
            nlohmann::json{
                {"name", "P"}, {"email", "p@example.in"}, {"phone", ""}, {"password", "secret1"}}
                .dump(),
            "application/json");
        ASSERT_TRUE(registered);
        ASSERT_EQ(registered->status, 200) << registered->body;

        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
        int files = 0;
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            ++files;
            EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                      fs::perms::none)
                << entry.path();
        }
        EXPECT_TRUE(fs::exists(folder / "accounts.sqlite3"));
        EXPECT_GE(files, 2); // the account store and the help tickets, with their journals
        engine.signal(SIGTERM);
        EXPECT_EQ(engine.exitCode(20s), 0);
        fs::remove_all(folder);
    }
}

} // namespace
