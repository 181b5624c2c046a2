// A fleet as it is deployed: two rader-engine processes on one PostgreSQL database behind
// Debian's nginx with TLS, configured by the example in engine/README.md. The user's requests
// go through the proxy only; which engine answered is read from a header the test's own
// nginx wrapper adds.
#include "engine/store/postgres_environment.h"
#include "engine_process.h"
#include "nginx_proxy.h"
#include "store/store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using nginxtest::fileText;
using nginxtest::runProgram;

// Runs one engine on a port the system chooses, against the database both engines share, with its
// own output log and data folder.
class Engine
{
public:
    Engine(const std::string &database, const std::string &dir, const std::string &name)
        : errorLog(dir + "/" + name + ".log"),
          // One fixed instant on both: a sign-in's wait does not pass while the test runs.
          _process({"--port", "0", "--database", database, "--trusted-proxy", "127.0.0.1",
                    "--payments", "test-page", "--now", "2026-03-01T06:30:00Z"},
                   errorLog, dir + "/" + name + "-data")
    {
        // The engine's first output line carries the port it bound; when the process gives no
        // line, port stays 0, which SetUp asserts against.
        const auto line = _process.firstLine();
        port = line ? portOf(*line) : 0;
    }
    // SIGKILL gives the engine no chance to finish or close its connections, so to nginx it looks
    // like a crash.
    void kill() { _process.signal(SIGKILL); }

    // Printed by SetUp when the engine reports no port, to show why it did not start.
    std::string errorLog;
    int port = 0;

private:
    EngineProcess _process;
};

// One answer as the user saw it through the proxy.
struct Reply
{
    int status = 0; // 0: no answer
    // Parsed without exceptions: a body that is not JSON becomes a discarded value rather than
    // stopping the test.
    json body;
    // Taken from nginx's $upstream_addr; when nginx retried another engine it lists every address
    // tried, separated by ", ", and the last one answered.
    std::string upstream; // the engine nginx passed the request to
};

// A user's program reaching the fleet over TLS from its own loopback address, checking the
// proxy's certificate.
class User
{
public:
    User(const nginxtest::Proxy &proxy, const std::string &address)
        : _client("127.0.0.1", proxy.port())
    {
        _client.set_ca_cert_path(proxy.certificate);
        _client.enable_server_certificate_verification(true);
        // A poll that nginx must retry on another engine still gets a minute before the call
        // counts as unanswered.
        _client.set_read_timeout(std::chrono::seconds(60));
        // Runs before the connection is made, so the bind fixes the source address; any 127.x.y.z
        // address is local on Linux without setup.
        _client.set_socket_options([address](int socket) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, address.c_str(), &from.sin_addr);
            ::bind(socket, reinterpret_cast<sockaddr *>(&from), sizeof from);
        });
    }

    // GET ignores the body; POST with a null body (also the default, since a default json is null)
    // sends an empty form, as the payment page's button does; any other body goes as JSON.
    Reply call(const std::string &method, const std::string &path, const json &body = {},
               httplib::Headers headers = {})
    {
        // Headers are taken by value, so the cookie is added to this call only; an empty token
        // means signed out.
        if (!token.empty())
            headers.emplace("Cookie", "shop_session=" + token);
        // A prefix test: "/wallet/topup" becomes "/api/v1/astro/wallet/topup", while "/pay/X/pay"
        // goes unchanged.
        const auto full = path.rfind("/pay/", 0) == 0 ? path : "/api/v1/astro" + path;
        auto result = method == "GET" ? _client.Get(full, headers)
                      : body.is_null()
                          ? _client.Post(full, headers, "", "application/x-www-form-urlencoded")
                          : _client.Post(full, headers, body.dump(), "application/json");
        // A transport failure (refused, timed out, TLS failure) gives status 0 and an empty
        // upstream.
        if (!result)
            return {};
        return {result->status, json::parse(result->body, nullptr, false),
                result->get_header_value("X-Test-Upstream")};
    }

    // The session token sent as the shop_session cookie.
    std::string token;

private:
    httplib::SSLClient _client;
};

// Adds the astrologer with the engine's admin command straight on the database, not through the
// proxy; a failing ASSERT here ends only this helper.
void addAstrologer(const std::string &database, const std::string &email)
{
    ASSERT_EQ(runProgram({RADER_ENGINE_BINARY, "admin", "astrologer", "add", "--database",
                          database, "--account", email, "--name", "Acharya", "--rate", "10",
                          "--online", "yes"}),
              0);
}

// Each test gets its own folder, a fresh database, two engines sharing it and nginx in front of
// both.
class EngineProxy : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so pattern holds the created path afterwards.
        char pattern[] = "/tmp/rader-proxy-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir = pattern;
        ::chmod(pattern, 0755); // nginx's workers (nobody) read below it
        // A fresh database keeps accounts and wallets of one test out of the next.
        database = pgtest::PostgresEnvironment::server().freshDatabase();
        // Both engines use one database, so anything written through one is read through the
        // other.
        a = std::make_unique<Engine>(database, dir, "a");
        b = std::make_unique<Engine>(database, dir, "b");
        ASSERT_GT(a->port, 0) << fileText(a->errorLog);
        ASSERT_GT(b->port, 0) << fileText(b->errorLog);
        // Built last, because nginx's configuration names both engines' ports.
        proxy = std::make_unique<nginxtest::Proxy>(RADER_SOURCE_DIR, dir, a->port, b->port);
    }
    void TearDown() override
    {
        // nginx goes first, so nothing is passed to an engine that is already gone; the engines
        // follow, then the folder.
        proxy.reset();
        a.reset();
        b.reset();
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Written as $upstream_addr names an engine, so it compares directly with Reply::upstream.
    std::string engineAddress(const Engine &engine) const
    {
        return "127.0.0.1:" + std::to_string(engine.port);
    }

    // Signs the user up with the email as name and the password the login test uses, and keeps the
    // token in the User so its later calls are signed in; a missing token leaves it empty.
    std::string signUp(User &user, const std::string &email)
    {
        const auto answer = user.call(
            "POST", "/account/register",
            {{"name", email}, {"email", email}, {"phone", ""}, {"password", "secret1"}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        user.token = answer.body.value("token", "");
        return user.token;
    }

    std::string dir;
    std::string database;
    std::unique_ptr<Engine> a;
    std::unique_ptr<Engine> b;
    std::unique_ptr<nginxtest::Proxy> proxy;
};

// Birth details carried in the body of a report purchase.
const json kPerson{{"name", "Asha"}, {"dob", "1990-05-17"}, {"tob", "08:30"}, {"city", "Delhi"}};

TEST_F(EngineProxy, AUserSignsUpPaysConsultsAndBuysThroughTheProxy)
{
    User seeker(*proxy, "127.0.0.2");
    User guru(*proxy, "127.0.0.3");
    signUp(seeker, "seeker@example.in");
    signUp(guru, "guru@example.in");
    addAstrologer(database, "guru@example.in");
    // Read from the database directly; the account was created by signUp above.
    const auto guruId = *store::openPostgresStore(database)->findAccount("guru@example.in");

    // The test payment page is addressed as the user reached the fleet: https, the proxy.
    const auto topUp = seeker.call("POST", "/wallet/topup", {{"amount", 500}});
    ASSERT_EQ(topUp.status, 200) << topUp.body.dump();
    const std::string payUrl = topUp.body.value("pay_url", "");
    const std::string proxyBase = "https://127.0.0.1:" + std::to_string(proxy->port());
    // The pay_url must begin with the proxy's https address, not an engine's own address; the
    // prefix test fails on any other start.
    ASSERT_EQ(payUrl.rfind(proxyBase + "/pay/", 0), 0u) << payUrl;
    const auto paid = seeker.call("POST", payUrl.substr(proxyBase.size()) + "/pay", nullptr);
    ASSERT_EQ(paid.status, 200);
    const auto afterPay = seeker.call("GET", "/account");
    EXPECT_DOUBLE_EQ(afterPay.body["me"]["balance"].get<double>(), 500.0) << afterPay.body.dump();

    // Started on one engine; the proxy's round robin brings the next polls to the other.
    const auto started = seeker.call("POST", "/consults/start", {{"astrologer_id", guruId}});
    ASSERT_EQ(started.status, 200) << started.body.dump();
    // For example "/consults/7", used for the seeker's polls and, with "/pro" in front, for the
    // guru's message.
    const auto path = "/consults/" + std::to_string(started.body["consult"]["id"].get<long long>());
    ASSERT_EQ(guru.call("POST", "/pro" + path + "/message", {{"text", "Namaste, ask"}}).status,
              200);
    std::set<std::string> pollers;
    for (int i = 0; i < 4; ++i) {
        const auto polled = seeker.call("GET", path);
        ASSERT_EQ(polled.status, 200);
        // Whichever engine serves a poll, the one message is there, since both read it from the
        // shared database.
        ASSERT_EQ(polled.body["messages"].size(), 1u) << polled.body.dump();
        EXPECT_EQ(polled.body["messages"][0]["text"], "Namaste, ask");
        pollers.insert(polled.upstream);
    }
    // If engine a took the start, b's address must be among the pollers, otherwise a's.
    EXPECT_TRUE(pollers.count(started.upstream == engineAddress(*a) ? engineAddress(*b)
                                                                    : engineAddress(*a)))
        << "started on " << started.upstream << ", never polled through the other engine";

    const auto bought = seeker.call("POST", "/reports/4/buy", kPerson);
    ASSERT_EQ(bought.status, 200) << bought.body.dump();
    const auto balance = seeker.call("GET", "/account").body["me"]["balance"].get<double>();
    EXPECT_DOUBLE_EQ(bought.body["balance"].get<double>(), balance);
    // The 500 top-up must have dropped by at least 199; the 0.001 absorbs floating-point error.
    EXPECT_LT(balance, 500.0 - 199.0 + 0.001);
}

// Each engine takes the client's address from the proxy's X-Forwarded-For: failed sign-ins
// slow down the address they came from, not every user behind the proxy, and a client
// cannot name another address by sending the header itself.
TEST_F(EngineProxy, FailedSignInsCountPerClientBehindTheProxy)
{
    // The owner signs up, then drops the token so the later login starts signed out.
    User owner(*proxy, "127.0.0.2");
    signUp(owner, "owner@example.in");
    owner.token.clear();
    User attacker(*proxy, "127.0.0.4");
    const json wrong{{"email_or_phone", "owner@example.in"}, {"password", "not-it"}};
    const json right{{"email_or_phone", "owner@example.in"}, {"password", "secret1"}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(attacker.call("POST", "/account/login", wrong).status, 401) << i;

    // After those failures, even the right password from that address is held with 429.
    const auto held = attacker.call("POST", "/account/login", right);
    EXPECT_EQ(held.status, 429) << "the attacker's address waits, even with the password";
    // The header sent by the client names the owner's address, yet the engine still counts the
    // request against 127.0.0.4.
    const auto spoofed = attacker.call("POST", "/account/login", right,
                                       {{"X-Forwarded-For", "127.0.0.2"}});
    EXPECT_EQ(spoofed.status, 429) << "the header the client sent does not make it another";
    const auto ownerIn = owner.call("POST", "/account/login", right);
    EXPECT_EQ(ownerIn.status, 200) << "the owner's address is not held: " << ownerIn.body.dump();
}

// An engine killed while users poll and look up their Panchang: nginx passes each request
// the dead engine did not take to the other one, so none goes unanswered, and purchases
// after it went go through once.
TEST_F(EngineProxy, KillingAnEngineLeavesTheUsersAnswered)
{
    User seeker(*proxy, "127.0.0.2");
    signUp(seeker, "seeker@example.in");
    User guru(*proxy, "127.0.0.3");
    signUp(guru, "guru@example.in");
    addAstrologer(database, "guru@example.in");
    const auto guruId = *store::openPostgresStore(database)->findAccount("guru@example.in");
    const auto topUp = seeker.call("POST", "/wallet/topup", {{"amount", 500}});
    const std::string payUrl = topUp.body.value("pay_url", "");
    // Only the path is needed; searching for "/pay/" takes it whatever scheme and host the URL
    // carries.
    const auto at = payUrl.find("/pay/");
    ASSERT_NE(at, std::string::npos) << topUp.body.dump();
    ASSERT_EQ(seeker.call("POST", payUrl.substr(at) + "/pay", nullptr).status, 200);
    const auto started = seeker.call("POST", "/consults/start", {{"astrologer_id", guruId}});
    ASSERT_EQ(started.status, 200) << started.body.dump();
    const auto path = "/consults/" + std::to_string(started.body["consult"]["id"].get<long long>());

    // Of 60 polls, 20 run before engine b is killed and the rest after.
    constexpr int kRequests = 60;
    constexpr int kKillAfter = 20;
    std::map<int, int> statuses;
    std::set<std::string> answeredBy;
    std::atomic<bool> done{false};
    std::atomic<int> panchangs{0};
    std::atomic<int> panchangFailures{0};
    std::thread panchang([&] {
        User other(*proxy, "127.0.0.5");
        while (!done) {
            ++(other.call("GET", "/panchang?d=2024-03-01&city=Delhi").status == 200
                   ? panchangs
                   : panchangFailures);
        }
    });
    for (int i = 0; i < kRequests; ++i) {
        // Killed between polls, while the Panchang thread may have a request in flight.
        if (i == kKillAfter)
            b->kill();
        const auto polled = seeker.call("GET", path);
        ++statuses[polled.status];
        // Only polls from i = 21 on count toward who answered; the poll sent right after the kill
        // is left out.
        if (i > kKillAfter)
            answeredBy.insert(polled.upstream);
    }
    done = true;
    // Joined before the counters are read, so every request the thread made is counted.
    panchang.join();
    EXPECT_GT(panchangs.load(), 0);
    EXPECT_EQ(panchangFailures.load(), 0) << "Panchang requests went unanswered";
    // All 60 polls, those during and after the kill included, must have got 200.
    EXPECT_EQ(statuses[200], kRequests) << "statuses: " << json(statuses).dump();

    const auto bought = seeker.call("POST", "/reports/4/buy", kPerson);
    EXPECT_EQ(bought.status, 200) << bought.body.dump();
    EXPECT_EQ(bought.upstream.substr(bought.upstream.rfind(' ') + 1), engineAddress(*a))
        << "the purchase went to " << bought.upstream;
    // Engine b is never the sole answerer of a poll sent after it died.
    EXPECT_EQ(answeredBy.count(engineAddress(*b)), 0u);
}

} // namespace
