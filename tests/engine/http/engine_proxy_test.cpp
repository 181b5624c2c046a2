// A fleet as it is deployed: two rader-engine processes on one PostgreSQL database behind
// Debian's nginx with TLS, configured by the example in engine/README.md. The user's requests
// go through the proxy only; which engine answered is read from a header the test's own
// nginx wrapper adds.
#include "engine/store/postgres_environment.h"
#include "engine_process.h"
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

constexpr const char *kNginx = "/usr/sbin/nginx";

std::string fileText(const fs::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int runProgram(std::vector<std::string> arguments)
{
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Replaces the one place `from` stands in `text`; a README that no longer says it fails the
// test rather than leaving the example's address in the running configuration.
void replaceOnce(std::string &text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the README's nginx example has no \"" << from << "\"";
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << "\"" << from << "\" twice";
    text.replace(at, from.size(), to);
}

// The nginx configuration block of engine/README.md's "Running a fleet".
std::string readmeNginxExample()
{
    const auto readme = fileText(fs::path(RADER_SOURCE_DIR) / "engine/README.md");
    const std::string open = "```nginx\n";
    const auto begin = readme.find(open);
    if (begin == std::string::npos)
        return {};
    const auto end = readme.find("```", begin + open.size());
    return readme.substr(begin + open.size(), end - begin - open.size());
}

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
        const auto line = _process.firstLine();
        port = line ? portOf(*line) : 0;
    }
    void kill() { _process.signal(SIGKILL); }

    std::string errorLog;
    int port = 0;

private:
    EngineProcess _process;
};

// Debian's nginx with the README's server block: a private prefix, the certificate the test
// made, and the engines' real ports.
class Nginx
{
public:
    Nginx(const fs::path &dir, int enginePortA, int enginePortB) : _dir(dir)
    {
        _port = freePort();
        certificate = (dir / "cert.pem").string();
        const auto key = (dir / "key.pem").string();
        made = runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                           "/CN=astro.example.in", "-addext",
                           "subjectAltName=DNS:astro.example.in,IP:127.0.0.1", "-keyout", key,
                           "-out", certificate}) == 0;
        if (!made)
            return;

        auto site = readmeNginxExample();
        replaceOnce(site, "server 10.0.0.11:8765", "server 127.0.0.1:" + std::to_string(enginePortA));
        replaceOnce(site, "server 10.0.0.12:8765", "server 127.0.0.1:" + std::to_string(enginePortB));
        replaceOnce(site, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(_port) + " ssl;");
        replaceOnce(site, "/etc/ssl/rader/fullchain.pem", certificate);
        replaceOnce(site, "/etc/ssl/rader/privkey.pem", key);

        const auto d = dir.string();
        std::ofstream conf(dir / "nginx.conf");
        conf << (::geteuid() == 0 ? "user nobody nogroup;\n" : "") << "worker_processes 1;\n"
             << "daemon off;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log info;\n"
             << "events { worker_connections 512; }\nhttp {\n"
             << "  access_log " << d << "/access.log;\n"
             << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
             << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
             << "  scgi_temp_path " << d << "/scgi;\n"
             // Which engine answered, for the test's eyes only.
             << "  add_header X-Test-Upstream $upstream_addr always;\n"
             << site << "}\n";
        conf.close();

        const std::vector<std::string> arguments{kNginx, "-p", d, "-e", d + "/error.log", "-c",
                                                 d + "/nginx.conf"};
        std::vector<char *> argv;
        for (const auto &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (d + "/stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn(&_pid, kNginx, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Up when it takes connections on its port (or gone when the configuration is bad).
        for (int i = 0; i < 200 && _pid > 0; ++i) {
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                break;
            }
            httplib::Client probe("127.0.0.1", _port);
            probe.set_connection_timeout(std::chrono::milliseconds(100));
            if (probe.Get("/")) // a plain request to a TLS port: nginx answers 400
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Nginx()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    bool running() const { return made && _pid > 0; }
    int port() const { return _port; }
    std::string log() const
    {
        return fileText(_dir / "stderr.log") + fileText(_dir / "error.log");
    }

    bool made = false;
    std::string certificate;

private:
    fs::path _dir;
    int _port = 0;
    pid_t _pid = -1;
};

struct Reply
{
    int status = 0; // 0: no answer
    json body;
    std::string upstream; // the engine nginx passed the request to
};

// A user's program reaching the fleet over TLS from its own loopback address, checking the
// proxy's certificate.
class User
{
public:
    User(const Nginx &proxy, const std::string &address)
        : _client("127.0.0.1", proxy.port())
    {
        _client.set_ca_cert_path(proxy.certificate);
        _client.enable_server_certificate_verification(true);
        _client.set_read_timeout(std::chrono::seconds(60));
        _client.set_socket_options([address](int socket) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, address.c_str(), &from.sin_addr);
            ::bind(socket, reinterpret_cast<sockaddr *>(&from), sizeof from);
        });
    }

    Reply call(const std::string &method, const std::string &path, const json &body = {},
               httplib::Headers headers = {})
    {
        if (!token.empty())
            headers.emplace("Cookie", "shop_session=" + token);
        const auto full = path.rfind("/pay/", 0) == 0 ? path : "/api/v1/astro" + path;
        auto result = method == "GET" ? _client.Get(full, headers)
                      : body.is_null()
                          ? _client.Post(full, headers, "", "application/x-www-form-urlencoded")
                          : _client.Post(full, headers, body.dump(), "application/json");
        if (!result)
            return {};
        return {result->status, json::parse(result->body, nullptr, false),
                result->get_header_value("X-Test-Upstream")};
    }

    std::string token;

private:
    httplib::SSLClient _client;
};

void addAstrologer(const std::string &database, const std::string &email)
{
    ASSERT_EQ(runProgram({RADER_ENGINE_BINARY, "admin", "astrologer", "add", "--database",
                          database, "--account", email, "--name", "Acharya", "--rate", "10",
                          "--online", "yes"}),
              0);
}

class EngineProxy : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rader-proxy-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir = pattern;
        ::chmod(pattern, 0755); // nginx's workers (nobody) read below it
        database = pgtest::PostgresEnvironment::server().freshDatabase();
        a = std::make_unique<Engine>(database, dir, "a");
        b = std::make_unique<Engine>(database, dir, "b");
        ASSERT_GT(a->port, 0) << fileText(a->errorLog);
        ASSERT_GT(b->port, 0) << fileText(b->errorLog);
        ASSERT_FALSE(readmeNginxExample().empty()) << "engine/README.md has no nginx example";
        ASSERT_EQ(::access(kNginx, X_OK), 0) << "no nginx (scripts/setup installs it)";
        proxy = std::make_unique<Nginx>(fs::path(dir), a->port, b->port);
        ASSERT_TRUE(proxy->running()) << proxy->log();
    }
    void TearDown() override
    {
        proxy.reset();
        a.reset();
        b.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string engineAddress(const Engine &engine) const
    {
        return "127.0.0.1:" + std::to_string(engine.port);
    }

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
    std::unique_ptr<Nginx> proxy;
};

const json kPerson{{"name", "Asha"}, {"dob", "1990-05-17"}, {"tob", "08:30"}, {"city", "Delhi"}};

TEST_F(EngineProxy, AUserSignsUpPaysConsultsAndBuysThroughTheProxy)
{
    User seeker(*proxy, "127.0.0.2");
    User guru(*proxy, "127.0.0.3");
    signUp(seeker, "seeker@example.in");
    signUp(guru, "guru@example.in");
    addAstrologer(database, "guru@example.in");
    const auto guruId = *store::openPostgresStore(database)->findAccount("guru@example.in");

    // The test payment page is addressed as the user reached the fleet: https, the proxy.
    const auto topUp = seeker.call("POST", "/wallet/topup", {{"amount", 500}});
    ASSERT_EQ(topUp.status, 200) << topUp.body.dump();
    const std::string payUrl = topUp.body.value("pay_url", "");
    const std::string proxyBase = "https://127.0.0.1:" + std::to_string(proxy->port());
    ASSERT_EQ(payUrl.rfind(proxyBase + "/pay/", 0), 0u) << payUrl;
    const auto paid = seeker.call("POST", payUrl.substr(proxyBase.size()) + "/pay", nullptr);
    ASSERT_EQ(paid.status, 200);
    const auto afterPay = seeker.call("GET", "/account");
    EXPECT_DOUBLE_EQ(afterPay.body["me"]["balance"].get<double>(), 500.0) << afterPay.body.dump();

    // Started on one engine; the proxy's round robin brings the next polls to the other.
    const auto started = seeker.call("POST", "/consults/start", {{"astrologer_id", guruId}});
    ASSERT_EQ(started.status, 200) << started.body.dump();
    const auto path = "/consults/" + std::to_string(started.body["consult"]["id"].get<long long>());
    ASSERT_EQ(guru.call("POST", "/pro" + path + "/message", {{"text", "Namaste, ask"}}).status,
              200);
    std::set<std::string> pollers;
    for (int i = 0; i < 4; ++i) {
        const auto polled = seeker.call("GET", path);
        ASSERT_EQ(polled.status, 200);
        ASSERT_EQ(polled.body["messages"].size(), 1u) << polled.body.dump();
        EXPECT_EQ(polled.body["messages"][0]["text"], "Namaste, ask");
        pollers.insert(polled.upstream);
    }
    EXPECT_TRUE(pollers.count(started.upstream == engineAddress(*a) ? engineAddress(*b)
                                                                    : engineAddress(*a)))
        << "started on " << started.upstream << ", never polled through the other engine";

    const auto bought = seeker.call("POST", "/reports/4/buy", kPerson);
    ASSERT_EQ(bought.status, 200) << bought.body.dump();
    const auto balance = seeker.call("GET", "/account").body["me"]["balance"].get<double>();
    EXPECT_DOUBLE_EQ(bought.body["balance"].get<double>(), balance);
    EXPECT_LT(balance, 500.0 - 199.0 + 0.001);
}

// Each engine takes the client's address from the proxy's X-Forwarded-For: failed sign-ins
// slow down the address they came from, not every user behind the proxy, and a client
// cannot name another address by sending the header itself.
TEST_F(EngineProxy, FailedSignInsCountPerClientBehindTheProxy)
{
    User owner(*proxy, "127.0.0.2");
    signUp(owner, "owner@example.in");
    owner.token.clear();
    User attacker(*proxy, "127.0.0.4");
    const json wrong{{"email_or_phone", "owner@example.in"}, {"password", "not-it"}};
    const json right{{"email_or_phone", "owner@example.in"}, {"password", "secret1"}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(attacker.call("POST", "/account/login", wrong).status, 401) << i;

    const auto held = attacker.call("POST", "/account/login", right);
    EXPECT_EQ(held.status, 429) << "the attacker's address waits, even with the password";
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
    const auto at = payUrl.find("/pay/");
    ASSERT_NE(at, std::string::npos) << topUp.body.dump();
    ASSERT_EQ(seeker.call("POST", payUrl.substr(at) + "/pay", nullptr).status, 200);
    const auto started = seeker.call("POST", "/consults/start", {{"astrologer_id", guruId}});
    ASSERT_EQ(started.status, 200) << started.body.dump();
    const auto path = "/consults/" + std::to_string(started.body["consult"]["id"].get<long long>());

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
        if (i == kKillAfter)
            b->kill();
        const auto polled = seeker.call("GET", path);
        ++statuses[polled.status];
        if (i > kKillAfter)
            answeredBy.insert(polled.upstream);
    }
    done = true;
    panchang.join();
    EXPECT_GT(panchangs.load(), 0);
    EXPECT_EQ(panchangFailures.load(), 0) << "Panchang requests went unanswered";
    EXPECT_EQ(statuses[200], kRequests) << "statuses: " << json(statuses).dump();

    const auto bought = seeker.call("POST", "/reports/4/buy", kPerson);
    EXPECT_EQ(bought.status, 200) << bought.body.dump();
    EXPECT_EQ(bought.upstream.substr(bought.upstream.rfind(' ') + 1), engineAddress(*a))
        << "the purchase went to " << bought.upstream;
    EXPECT_EQ(answeredBy.count(engineAddress(*b)), 0u);
}

} // namespace
