// The real engine on its own PostgreSQL server while that server freezes and restarts: the
// account routes answer 503 within their time-out, calculations go on, and the first call
// after a restart works.
#include "engine/store/postgres_server.h"
#include "engine_process.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

struct Reply
{
    int status = 0; // 0: no answer within the client's time-out
    json body;
    std::string retryAfter;
};

Reply call(int port, const std::string &method, const std::string &path, const json &body = {},
           const std::string &token = "")
{
    httplib::Client client("127.0.0.1", port);
    // A frozen store must not hold a request anywhere near this long.
    client.set_read_timeout(std::chrono::seconds(20));
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Cookie", "shop_session=" + token);
    auto result = method == "GET" ? client.Get(path, headers)
                                  : client.Post(path, headers, body.dump(), "application/json");
    if (!result)
        return {};
    return {result->status, json::parse(result->body, nullptr, false),
            result->get_header_value("Retry-After")};
}

// Thawed however the test ends, so the server can be stopped.
struct Frozen
{
    pgtest::PostgresServer &server;
    explicit Frozen(pgtest::PostgresServer &frozen) : server(frozen) { server.signalAll(SIGSTOP); }
    ~Frozen() { server.signalAll(SIGCONT); }
};

TEST(StoreOutage, AFrozenDatabaseGives503AndARestartedOneServesTheNextCall)
{
    pgtest::PostgresServer database;
    const auto url = database.freshDatabase();
    EngineProcess engine({"--port", "0", "--database", url, "--payments", "instant"},
                         testing::TempDir() + "outage-" + std::to_string(::getpid()) + ".log");
    const auto line = engine.firstLine();
    ASSERT_TRUE(line);
    const int port = portOf(*line);
    const auto signedUp =
        call(port, "POST", "/api/v1/astro/account/register",
             {{"name", "Asha"}, {"email", "asha@example.in"}, {"password", "secret1"}});
    ASSERT_EQ(signedUp.status, 200);
    const std::string token = signedUp.body["token"];
    const std::string panchang = "/api/v1/astro/panchang?d=2024-03-01&city=Delhi&lang=en";

    {
        Frozen frozen(database);
        // More account calls than the engine has workers, all at once, and a calculation.
        std::vector<std::future<Reply>> accounts;
        for (int i = 0; i < 4; ++i)
            accounts.push_back(std::async(std::launch::async, [&] {
                return call(port, "GET", "/api/v1/astro/account", {}, token);
            }));
        EXPECT_EQ(call(port, "GET", panchang).status, 200);
        for (auto &account : accounts) {
            const auto reply = account.get();
            EXPECT_EQ(reply.status, 503);
            EXPECT_EQ(reply.body["detail"],
                      "Accounts are unavailable for a moment. Please try again.");
            EXPECT_FALSE(reply.retryAfter.empty());
        }
    }

    database.restart();
    const auto after = call(port, "GET", "/api/v1/astro/account", {}, token);
    EXPECT_EQ(after.status, 200) << after.body.dump();
    EXPECT_EQ(after.body["me"]["name"], "Asha");
    // Every pooled link to the old server is redialled as it comes up, not failed.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(call(port, "GET", "/api/v1/astro/wallet", {}, token).status, 200);
}

} // namespace
