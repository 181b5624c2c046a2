// Two rader-engine processes on one PostgreSQL database, as behind a load balancer: a
// consultation moves between them, and debits racing through both keep the wallet exact.
#include "engine/store/postgres_environment.h"
#include "engine_process.h"
#include "store/store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using json = nlohmann::json;

std::string api(const std::string &path)
{
    return "/api/v1/astro" + path;
}

std::string fileText(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Reply
{
    int status = 0; // 0: no answer
    json body;
};

class Engine
{
public:
    Engine(const std::string &database, const std::string &name)
        : errorLog(testing::TempDir() + "fleet-" + std::to_string(::getpid()) + "-" + name +
                   ".log"),
          _process({"--port", "0", "--database", database, "--payments", "instant"}, errorLog)
    {
        const auto line = _process.firstLine();
        port = line ? portOf(*line) : 0;
    }

    Reply call(const std::string &method, const std::string &path, const json &body = {},
               const std::string &token = "") const
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(30));
        return send(client, method, path, body, token);
    }
    static Reply send(httplib::Client &client, const std::string &method, const std::string &path,
                      const json &body, const std::string &token)
    {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Cookie", "shop_session=" + token);
        auto result = method == "GET"
                          ? client.Get(api(path), headers)
                          : client.Post(api(path), headers, body.dump(), "application/json");
        if (!result)
            return {};
        return {result->status, json::parse(result->body, nullptr, false)};
    }

    std::string errorLog;
    int port = 0;

private:
    EngineProcess _process;
};

std::string signUp(const Engine &engine, const std::string &email)
{
    const auto answer =
        engine.call("POST", "/account/register",
                    {{"name", email}, {"email", email}, {"phone", ""}, {"password", "secret1"}});
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return answer.body.value("token", "");
}

void addAstrologer(const std::string &database, const std::string &email)
{
    std::vector<std::string> arguments{
        RADER_ENGINE_BINARY, "admin", "astrologer", "add",     "--database", database,
        "--account",         email,   "--name",     "Acharya", "--rate",     "10",
        "--online",          "yes"};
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
}

// The ledger of one account straight from the database: its sum and its lowest running
// balance in the order the rows were written.
std::pair<long long, long long> ledgerFigures(const std::string &database, store::Id account)
{
    PGconn *link = PQconnectdb(database.c_str());
    const auto id = std::to_string(account);
    const char *values[] = {id.c_str()};
    PGresult *result = PQexecParams(
        link,
        "SELECT SUM(amount), MIN(running) FROM (SELECT amount, SUM(amount) OVER (ORDER BY id) "
        "AS running FROM ledger WHERE account_id = $1) AS rows",
        1, nullptr, values, nullptr, nullptr, 0);
    std::pair<long long, long long> figures{-1, -1};
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
        figures = {std::stoll(PQgetvalue(result, 0, 0)), std::stoll(PQgetvalue(result, 0, 1))};
    PQclear(result);
    PQfinish(link);
    return figures;
}

TEST(EngineFleet, TwoEnginesShareConsultationsAndKeepTheWalletExact)
{
    auto &server = pgtest::PostgresEnvironment::server();
    const auto database = server.freshDatabase();
    const Engine a(database, "a");
    const Engine b(database, "b");
    ASSERT_GT(a.port, 0) << fileText(a.errorLog);
    ASSERT_GT(b.port, 0) << fileText(b.errorLog);

    // A consultation started through one engine, carried on and ended through the other.
    const auto seeker = signUp(a, "seeker@example.in");
    const auto guruToken = signUp(b, "guru@example.in");
    addAstrologer(database, "guru@example.in");
    const auto guru = *store::openPostgresStore(database)->findAccount("guru@example.in");
    ASSERT_EQ(b.call("POST", "/wallet/topup", {{"amount", 100000}}, seeker).status, 200);

    const auto started =
        a.call("POST", "/consults/start", {{"astrologer_id", guru}}, seeker).body["consult"];
    ASSERT_TRUE(started.is_object());
    const auto id = started["id"].get<long long>();
    const auto path = "/consults/" + std::to_string(id);
    ASSERT_EQ(b.call("POST", path + "/message", {{"text", "Namaste"}}, seeker).status, 200);
    const auto polled = b.call("GET", path, {}, seeker);
    ASSERT_EQ(polled.status, 200);
    ASSERT_EQ(polled.body["messages"].size(), 1u);
    ASSERT_EQ(b.call("POST", "/pro" + path + "/message", {{"text", "Ask your question"}}, guruToken)
                  .status,
              200);
    const auto answered = a.call(
        "GET", path + "?after=" + std::to_string(polled.body["messages"][0]["id"].get<long long>()),
        {}, seeker);
    ASSERT_EQ(answered.body["messages"].size(), 1u) << answered.body.dump();
    EXPECT_EQ(answered.body["messages"][0]["text"], "Ask your question");
    EXPECT_EQ(answered.body["messages"][0]["sender"], "astro");
    const auto ended = b.call("POST", path + "/end", json::object(), seeker);
    ASSERT_EQ(ended.status, 200);
    EXPECT_EQ(ended.body["consult"]["state"], "ended");
    const auto afterEnd = a.call("GET", path, {}, seeker).body["consult"];
    EXPECT_EQ(afterEnd["state"], "ended");
    EXPECT_EQ(afterEnd["minutes"], ended.body["consult"]["minutes"]);
    EXPECT_EQ(afterEnd["cost"], ended.body["consult"]["cost"]);

    // 1,000 report purchases (debits of ₹199) racing through both engines on 16 connections.
    const auto balanceBefore = static_cast<long long>(std::llround(
        a.call("GET", "/account", {}, seeker).body["me"]["balance"].get<double>() * 100));
    constexpr int kDebits = 1000;
    constexpr int kClients = 16;
    constexpr long long kPrice = 19900;
    const json person{{"name", "Asha"}, {"dob", "1990-05-17"}, {"tob", "08:30"}, {"city", "Delhi"}};
    std::atomic<int> next{0};
    std::atomic<int> bought{0};
    std::atomic<int> refused{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", (c % 2 ? a : b).port);
            client.set_read_timeout(std::chrono::seconds(30));
            while (next++ < kDebits) {
                const auto answer = Engine::send(client, "POST", "/reports/4/buy", person, seeker);
                if (answer.status == 200)
                    ++bought;
                else if (answer.status == 402)
                    ++refused;
                else
                    ++failed;
            }
        });
    for (auto &client : clients)
        client.join();

    const auto [sum, lowest] = ledgerFigures(database, *store::openPostgresStore(database)->findAccount("seeker@example.in"));
    const auto balanceA = a.call("GET", "/account", {}, seeker).body["me"]["balance"].get<double>();
    const auto balanceB = b.call("GET", "/account", {}, seeker).body["me"]["balance"].get<double>();
    std::cout << "two engines: " << kDebits << " debit requests, " << bought << " paid, " << refused
              << " refused for money, " << failed << " failed; balance "
              << std::llround(balanceA * 100) << " paise, ledger sum " << sum
              << " paise, lowest running balance " << lowest << " paise\n";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(bought + refused, kDebits);
    EXPECT_EQ(bought, balanceBefore / kPrice); // every purchase the money covered, and no more
    EXPECT_EQ(std::llround(balanceA * 100), sum);
    EXPECT_EQ(std::llround(balanceB * 100), sum);
    EXPECT_EQ(sum, balanceBefore - bought * kPrice);
    EXPECT_GE(lowest, 0);

    for (const auto *engine : {&a, &b})
        EXPECT_EQ(fileText(engine->errorLog).find(server.password()), std::string::npos);
}

TEST(EngineFleet, AWrongPasswordStopsTheEngineWithoutShowingIt)
{
    auto &server = pgtest::PostgresEnvironment::server();
    const auto good = server.freshDatabase();
    const auto bad = good.substr(0, good.find(server.password())) + "Wr0ngSecret" +
                     good.substr(good.find(server.password()) + server.password().size());
    const Engine engine(bad, "bad-password");
    EXPECT_EQ(engine.port, 0);
    const auto log = fileText(engine.errorLog);
    EXPECT_NE(log.find("password authentication failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wr0ngSecret"), std::string::npos) << log;
}

} // namespace
