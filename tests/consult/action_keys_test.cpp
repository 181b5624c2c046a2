#include "api/astro_service.h"
#include "consult/consult_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ActionCase
{
    const char *name;
    std::string path;
    std::function<QCoro::Task<Json>(AstroService &)> act;
    std::function<QCoro::Task<Json>(AstroService &)> other; // the same call, other inputs
};

class ActionKey : public testing::TestWithParam<ActionCase>
{
};

std::string keyOf(const FakeServer &server, const std::string &path)
{
    return server.lastRequest(path).header("idempotency-key");
}

// Tries the action; true when it went through.
bool tryIt(AstroService &service, const std::function<QCoro::Task<Json>(AstroService &)> &act)
{
    try {
        awaitTask(act(service));
        return true;
    } catch (...) {
        return false;
    }
}

TEST_P(ActionKey, ARetryCarriesTheSameKeyAndANewActionANewOne)
{
    const auto &p = GetParam();
    FakeServer server;
    server.on("POST", p.path, 503, R"({"detail": "Busy."})");
    ServerUrl url(server.baseUrl());
    TestApp app;
    AstroService &service = app.context().service();

    EXPECT_FALSE(tryIt(service, p.act));
    const std::string first = keyOf(server, p.path);
    EXPECT_GE(first.size(), 32u);
    // No answer at all, then a server failure: still the same action.
    server.setReachable(false);
    EXPECT_FALSE(tryIt(service, p.act));
    server.setReachable(true);
    EXPECT_FALSE(tryIt(service, p.act));
    EXPECT_EQ(keyOf(server, p.path), first);
    // Other inputs are another action, with a key of their own.
    EXPECT_FALSE(tryIt(service, p.other));
    EXPECT_NE(keyOf(server, p.path), first);

    server.on("POST", p.path, 200, R"({"balance": 100, "consult": {"id": 5}})");
    EXPECT_TRUE(tryIt(service, p.act));
    EXPECT_EQ(keyOf(server, p.path), first); // the retry that went through
    EXPECT_TRUE(tryIt(service, p.act));
    const std::string next = keyOf(server, p.path);
    EXPECT_NE(next, first); // done: doing it again is a new action

    // A refusal is an answer too: trying again after adding money is a new action.
    server.on("POST", p.path, 402, R"({"detail": "Add money."})");
    EXPECT_FALSE(tryIt(service, p.act));
    const std::string refused = keyOf(server, p.path);
    EXPECT_FALSE(tryIt(service, p.act));
    EXPECT_NE(keyOf(server, p.path), refused);
}

Person buyer(const char *name)
{
    Person person = savedPerson();
    person.name = QString::fromUtf8(name);
    return person;
}

INSTANTIATE_TEST_SUITE_P(
    MoneyAndStarts, ActionKey,
    testing::Values(ActionCase{"topup", "/api/v1/astro/wallet/topup",
                               [](AstroService &s) { return s.topup(500); },
                               [](AstroService &s) { return s.topup(200); }},
                    ActionCase{"buy", "/api/v1/astro/reports/3/buy",
                               [](AstroService &s) { return s.buyReport(3, buyer("Ravi")); },
                               [](AstroService &s) { return s.buyReport(3, buyer("Meena")); }},
                    ActionCase{"start", "/api/v1/astro/consults/start",
                               [](AstroService &s) { return s.startConsult(7, std::nullopt); },
                               [](AstroService &s) { return s.startConsult(7, buyer("Ravi")); }}),
    [](const testing::TestParamInfo<ActionCase> &info) { return std::string(info.param.name); });

} // namespace
