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
#include <filesystem>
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
                                       ::testing::TempDir() + "engine-process",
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
