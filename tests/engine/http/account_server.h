#pragma once
// The account routes on a real loopback server over a fresh store in a temporary folder, with
// a clock the test moves, and small helpers to act as a signed-in client.
#include "astro/ephemeris.h"
#include "http/account_routes.h"
#include "http/admin_command.h"
#include "running_server.h"
#include "store/store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// 2024-03-01T06:30:00Z.
inline constexpr std::int64_t kAccountsStart = 1709274600;

struct Answer
{
    int status = 0;
    nlohmann::json body;
    std::string raw;
    std::string contentType;
    std::string retryAfter;
};

class AccountServerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ephemeris = std::make_unique<astro::Ephemeris>(); }
    static void TearDownTestSuite() { ephemeris.reset(); }

    explicit AccountServerTest(
        http::AccountSettings settings = {.payments = http::AccountSettings::Payments::Instant})
        : folder(freshFolder()), accounts(store::openSqliteStore(http::accountStorePath(folder))),
          server(routes(settings), {.trustedProxy = "127.0.0.1"})
    {
    }
    ~AccountServerTest() override
    {
        std::error_code ignored; // a leftover folder in the temp dir harms nothing
        std::filesystem::remove_all(folder, ignored);
    }

    static std::string freshFolder()
    {
        static std::atomic<int> counter{0};
        const auto *test = testing::UnitTest::GetInstance()->current_test_info();
        auto path = std::filesystem::path(testing::TempDir()) /
                    ("accounts-" + std::to_string(::getpid()) + "-" + test->name() + "-" +
                     std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path.string();
    }

    http::Router routes(http::AccountSettings settings)
    {
        http::Router router;
        http::addAccountRoutes(
            router, *accounts, *ephemeris, [this] { return now.load(); }, settings);
        return router;
    }

    Answer call(const std::string &method, const std::string &path, const std::string &body = "",
                const std::string &token = "", httplib::Headers headers = {})
    {
        auto client = server.client();
        headers.insert(extraHeaders.begin(), extraHeaders.end());
        if (!token.empty())
            headers.emplace("Cookie", std::string(http::kSessionCookie) + "=" + token);
        httplib::Result result = method == "GET"
                                     ? client.Get(path, headers)
                                     : client.Post(path, headers, body, "application/json");
        if (!result)
            return {};
        Answer answer{.status = result->status,
                      .raw = result->body,
                      .contentType = result->get_header_value("Content-Type"),
                      .retryAfter = result->get_header_value("Retry-After")};
        answer.body = nlohmann::json::parse(result->body, nullptr, false);
        return answer;
    }
    Answer get(const std::string &path, const std::string &token = "")
    {
        return call("GET", path, "", token);
    }
    Answer post(const std::string &path, const nlohmann::json &body, const std::string &token = "")
    {
        return call("POST", path, body.dump(), token);
    }
    // A purchase as the client sends it: one random key per user action.
    Answer postKeyed(const std::string &path, const nlohmann::json &body, const std::string &token,
                     const std::string &key)
    {
        return call("POST", path, body.dump(), token, {{"Idempotency-Key", key}});
    }

    // A new account's token.
    std::string signUp(const std::string &name, const std::string &email,
                       const std::string &phone = "")
    {
        const auto answer =
            post("/api/v1/astro/account/register",
                 {{"name", name}, {"email", email}, {"phone", phone}, {"password", "secret1"}});
        EXPECT_EQ(answer.status, 200) << answer.raw;
        return answer.body.value("token", "");
    }

    store::Id accountOf(const std::string &emailOrPhone)
    {
        return accounts->findAccount(emailOrPhone).value_or(0);
    }

    // An astrologer made as the admin command makes one, at a rate in paise per minute.
    store::Id makeAstrologer(const std::string &email, store::Paise rate, bool online)
    {
        signUp("Astrologer " + email, email);
        const auto id = accountOf(email);
        accounts->saveAstrologer({.account = id, .name = "Pandit " + email, .rate = rate});
        accounts->setOnline(id, online, now);
        return id;
    }

    // Sent with every call: an X-Forwarded-For here makes the call come from that client,
    // since the server trusts the loopback address as its proxy.
    httplib::Headers extraHeaders;
    void from(const std::string &address) { extraHeaders = {{"X-Forwarded-For", address}}; }

    // The astrologer's console calls (every 5 s while open): it keeps them there.
    void consoleCalls(store::Id astrologer)
    {
        accounts->consultsOf(astrologer, store::Party::Astrologer, now);
    }

    static inline std::unique_ptr<astro::Ephemeris> ephemeris;
    std::atomic<std::int64_t> now{kAccountsStart};
    std::string folder;
    std::unique_ptr<store::Store> accounts;
    RunningServer server;
};
