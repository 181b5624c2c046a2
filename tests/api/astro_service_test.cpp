#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/prefs_store.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/test_app.h"

#include <QCoroTask>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const Person kAsha{"p1", "Asha Rao", "1990-01-01", "12:00", Place::cityPlace("New Delhi")};
const Person kRavi{"p2", "Ravi", "1988-07-15", "06:45",
                   Place::coordinates(28.6139, 77.209, 5.5, "Home")};
const Json kAshaBody = Json::parse(
    R"({"name":"Asha Rao","dob":"1990-01-01","tob":"12:00","lang":"en","city":"New Delhi"})");
const Json kRaviBody = Json::parse(R"({"name":"Ravi","dob":"1988-07-15","tob":"06:45","lang":"en",
                                      "lat":28.6139,"lon":77.209,"tz":5.5,"place":"Home"})");

class Service : public testing::Test
{
protected:
    Service() { awaitTask(setLang(QStringLiteral("en"))); }
    ~Service() override
    {
        awaitTask(service.cache().whenIdle());
        awaitTask(setLang(QStringLiteral("en")));
    }

    template <typename T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task)); }
    QStringList index()
    {
        return wait(prefs->getStringList(ReadingCache::kIndexKey)).value_or(QStringList());
    }
    std::optional<QString> copyOf(const QString &key)
    {
        return wait(prefs->getString(ReadingCache::kEntryPrefix + key));
    }
    void settle() { wait(service.cache().whenIdle()); }
    // Lays out a cache with these keys, oldest first, each holding {"n": position}.
    void seed(const QStringList &keys)
    {
        for (int i = 0; i < keys.size(); ++i)
            wait(prefs->setString(ReadingCache::kEntryPrefix + keys[i],
                                  QStringLiteral("{\"n\":%1}").arg(i)));
        wait(prefs->setStringList(ReadingCache::kIndexKey, keys));
    }
    void expectFailure(QCoro::Task<Reading> task, int status, const QString &message)
    {
        try {
            wait(std::move(task));
            ADD_FAILURE() << "no exception";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(error.message(), message);
        }
    }

    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    FakeServer server;
    Api api{server.baseUrl()};
    AstroService service{api, *prefs};
};

struct Operation
{
    const char *name;
    std::function<void(AstroService &)> call;
    std::string method;
    std::string path;
    Pairs query;      // GET
    Json body;        // POST
    QString cacheKey; // empty: never cached
};

// Every operation of the service: its request and, for readings, where the copy is kept.
std::vector<Operation> operations()
{
    const auto reading = [](auto f) { return [f](AstroService &s) { awaitTask(f(s)); }; };
    const QString ashaKey = "1990-01-01|12:00|New Delhi";
    const QString raviKey = "1988-07-15|06:45|28.614,77.209,5.5";
    Json varshaphal = kRaviBody;
    varshaphal["year"] = 2025;
    return {
        {"panchang",
         reading([](AstroService &s) { return s.panchang("2024-03-01", kRavi.place); }),
         "GET",
         "/api/v1/astro/panchang",
         {{"d", "2024-03-01"},
          {"lat", "28.6139"},
          {"lon", "77.209"},
          {"tz", "5.5"},
          {"place", "Home"},
          {"lang", "en"}},
         {},
         "panchang|2024-03-01|28.614,77.209,5.5|en"},
        {"muhurta",
         reading([](AstroService &s) { return s.muhurta("marriage", "2024-03-01", 30, "Pune"); }),
         "GET",
         "/api/v1/astro/muhurta",
         {{"activity", "marriage"}, {"start", "2024-03-01"}, {"days", "30"}, {"city", "Pune"}},
         {},
         "muhurta|marriage|2024-03-01|30|Pune"},
        {"medini",
         reading([](AstroService &s) { return s.medini("2024-03-01", ""); }),
         "GET",
         "/api/v1/astro/medini",
         {{"d", "2024-03-01"}},
         {},
         "medini|2024-03-01|"},
        {"mediniYear",
         reading([](AstroService &s) { return s.mediniYear(2025, "Delhi"); }),
         "GET",
         "/api/v1/astro/medini/year",
         {{"year", "2025"}, {"city", "Delhi"}},
         {},
         "medini_year|2025|Delhi"},
        {"horoscope",
         reading([](AstroService &s) { return s.horoscope("weekly", "London", "2024-03-01"); }),
         "GET",
         "/api/v1/astro/horoscope",
         {{"period", "weekly"}, {"lang", "en"}, {"city", "London"}},
         {},
         "horoscope|weekly|en|London|2024-03-01"},
        {"kundli",
         reading([](AstroService &s) { return s.kundli(kAsha); }),
         "POST",
         "/api/v1/astro/kundli",
         {},
         kAshaBody,
         "kundli|" + ashaKey + "|en"},
        {"report",
         reading([](AstroService &s) { return s.report("wealth", kRavi); }),
         "POST",
         "/api/v1/astro/report/wealth",
         {},
         kRaviBody,
         "report|wealth|" + raviKey + "|en|2024-03-02"},
        {"deepReport",
         reading([](AstroService &s) { return s.deepReport(kAsha); }),
         "POST",
         "/api/v1/astro/deep-report",
         {},
         kAshaBody,
         "deep|" + ashaKey + "|Asha Rao|2024-03-02|en"},
        {"remedies",
         reading([](AstroService &s) { return s.remedies(kAsha); }),
         "POST",
         "/api/v1/astro/remedies",
         {},
         kAshaBody,
         "remedies|" + ashaKey + "|Asha Rao|en"},
        {"varshaphal",
         reading([](AstroService &s) { return s.varshaphal(kRavi, 2025); }),
         "POST",
         "/api/v1/astro/varshaphal",
         {},
         varshaphal,
         "varshaphal|" + raviKey + "|2025|en"},
        {"milan",
         reading([](AstroService &s) { return s.milan(kAsha, kRavi); }),
         "POST",
         "/api/v1/astro/milan",
         {},
         Json{{"a", kAshaBody}, {"b", kRaviBody}},
         "milan|" + ashaKey + "|" + raviKey + "|en"},
        {"meta",
         reading([](AstroService &s) { return s.meta(); }),
         "GET",
         "/api/v1/astro/meta",
         {},
         {},
         "meta"},
        {"account",
         reading([](AstroService &s) { return s.account(); }),
         "GET",
         "/api/v1/astro/account",
         {},
         {},
         {}},
        {"login",
         reading([](AstroService &s) { return s.login("  a@b.in \t", " pw "); }),
         "POST",
         "/api/v1/astro/account/login",
         {},
         Json{{"email_or_phone", "a@b.in"}, {"password", " pw "}},
         {}},
        {"register",
         reading([](AstroService &s) {
             return s.registerAccount(
                 Json{{"name", "A"}, {"email", "a@b.in"}, {"phone", ""}, {"password", "x"}});
         }),
         "POST",
         "/api/v1/astro/account/register",
         {},
         Json{{"name", "A"}, {"email", "a@b.in"}, {"phone", ""}, {"password", "x"}},
         {}},
        {"astrologers",
         reading([](AstroService &s) { return s.astrologers(); }),
         "GET",
         "/api/v1/astro/astrologers",
         {},
         {},
         {}},
        {"reports",
         reading([](AstroService &s) { return s.reports(); }),
         "GET",
         "/api/v1/astro/reports",
         {},
         {},
         {}},
        {"consults",
         reading([](AstroService &s) { return s.consults(); }),
         "GET",
         "/api/v1/astro/consults",
         {},
         {},
         {}},
        {"wallet",
         reading([](AstroService &s) { return s.wallet(); }),
         "GET",
         "/api/v1/astro/wallet",
         {},
         {},
         {}},
        {"topup",
         reading([](AstroService &s) { return s.topup(500); }),
         "POST",
         "/api/v1/astro/wallet/topup",
         {},
         Json{{"amount", 500}},
         {}},
        {"topup fraction",
         reading([](AstroService &s) { return s.topup(99.5); }),
         "POST",
         "/api/v1/astro/wallet/topup",
         {},
         Json{{"amount", 99.5}},
         {}},
        {"buyReport",
         reading([](AstroService &s) { return s.buyReport(7, kAsha); }),
         "POST",
         "/api/v1/astro/reports/7/buy",
         {},
         kAshaBody,
         {}},
        {"startConsult",
         reading([](AstroService &s) { return s.startConsult(3, kRavi); }),
         "POST",
         "/api/v1/astro/consults/start",
         {},
         Json::parse(R"({"astrologer_id":3,"seeker":{"name":"Ravi","dob":"1988-07-15","tob":"06:45",
                         "lat":28.6139,"lon":77.209,"tz":5.5,"place":"Home"}})"),
         {}},
        {"startConsult alone",
         reading([](AstroService &s) { return s.startConsult(3, std::nullopt); }),
         "POST",
         "/api/v1/astro/consults/start",
         {},
         Json{{"astrologer_id", 3}},
         {}},
        {"consult",
         reading([](AstroService &s) { return s.consult(41, 12); }),
         "GET",
         "/api/v1/astro/consults/41",
         {{"after", "12"}},
         {},
         {}},
        {"send",
         reading([](AstroService &s) { return s.send(41, "नमस्ते", 12); }),
         "POST",
         "/api/v1/astro/consults/41/message",
         {},
         Json{{"text", "नमस्ते"}, {"after", 12}},
         {}},
        {"endConsult",
         reading([](AstroService &s) { return s.endConsult(41); }),
         "POST",
         "/api/v1/astro/consults/41/end",
         {},
         Json::object(),
         {}},
        {"rate",
         reading([](AstroService &s) { return s.rate(41, 5, "Clear"); }),
         "POST",
         "/api/v1/astro/consults/41/rate",
         {},
         Json{{"rating", 5}, {"review", "Clear"}},
         {}},
        {"pro",
         reading([](AstroService &s) { return s.pro(); }),
         "GET",
         "/api/v1/astro/pro",
         {},
         {},
         {}},
        {"proOnline",
         reading([](AstroService &s) { return s.proOnline(true); }),
         "POST",
         "/api/v1/astro/pro/online",
         {},
         Json{{"online", true}},
         {}},
        {"proProfile",
         reading([](AstroService &s) {
             return s.proProfile(
                 Json{{"bio", "b"}, {"languages", Json::array({"hi", "en"})}, {"skills", "vedic"}});
         }),
         "POST",
         "/api/v1/astro/pro/profile",
         {},
         Json{{"bio", "b"}, {"languages", Json::array({"hi", "en"})}, {"skills", "vedic"}},
         {}},
        {"proConsult",
         reading([](AstroService &s) { return s.proConsult(9, 0); }),
         "GET",
         "/api/v1/astro/pro/consults/9",
         {{"after", "0"}},
         {},
         {}},
        {"proSend",
         reading([](AstroService &s) { return s.proSend(9, "ok", 3); }),
         "POST",
         "/api/v1/astro/pro/consults/9/message",
         {},
         Json{{"text", "ok"}, {"after", 3}},
         {}},
        {"proEnd",
         reading([](AstroService &s) { return s.proEnd(9); }),
         "POST",
         "/api/v1/astro/pro/consults/9/end",
         {},
         Json::object(),
         {}},
    };
}

TEST_F(Service, EveryOperationSendsItsRequestAndKeepsReadingsUnderTheirKey)
{
    // 20:00 UTC on 1 March is already 2 March in India.
    TestEnvironment::pinClock(QDateTime(QDate(2024, 3, 1), QTime(20, 0), Qt::UTC));
    for (const auto &op : operations()) {
        SCOPED_TRACE(op.name);
        server.on(op.method, op.path, 200, R"({"answer": ")" + op.path + R"("})");
        server.clearRequests();
        const QStringList before = index();

        op.call(service);
        settle();

        ASSERT_EQ(server.requests().size(), 1u);
        const FakeRequest request = server.lastRequest();
        EXPECT_EQ(request.method, op.method);
        EXPECT_EQ(request.path, op.path);
        if (op.method == "GET") {
            EXPECT_EQ(request.query, op.query);
        } else {
            EXPECT_TRUE(request.query.empty());
            EXPECT_EQ(Json::parse(request.body), op.body); // order and number types included
        }
        if (op.cacheKey.isEmpty()) {
            EXPECT_EQ(index(), before);
        } else {
            EXPECT_EQ(index().last(), op.cacheKey);
            const auto copy = copyOf(op.cacheKey);
            ASSERT_TRUE(copy.has_value());
            EXPECT_EQ(Json::parse(copy->toStdString())["answer"], op.path);
        }
    }
}

TEST_F(Service, HindiInterfaceAsksForHindi)
{
    wait(setLang(QStringLiteral("hi")));
    server.on("POST", "/api/v1/astro/kundli", 200, "{}");
    server.on("GET", "/api/v1/astro/horoscope", 200, "{}");
    server.on("GET", "/api/v1/astro/meta", 200, "{}");
    // Each reading says which server language it was asked in, so views can ask again.
    EXPECT_EQ(wait(service.kundli(kAsha)).lang, "hi");
    EXPECT_EQ(Json::parse(server.lastRequest().body)["lang"], "hi");
    EXPECT_EQ(wait(service.horoscope("daily", "Delhi", "2024-03-01")).lang, "hi");
    EXPECT_EQ(server.lastRequest().param("lang"), "hi");
    EXPECT_EQ(wait(service.meta()).lang, ""); // asked without a language
    settle();
    EXPECT_TRUE(index().contains("kundli|1990-01-01|12:00|New Delhi|hi"));
}

TEST_F(Service, FreshAnswerIsOnlineAndAlwaysAskedFirst)
{
    server.on("GET", "/api/v1/astro/meta", 200, R"({"cities": ["Delhi"]})");
    seed({"meta"});
    const Reading reading = wait(service.meta());
    EXPECT_FALSE(reading.offline);
    EXPECT_EQ(reading.data, Json::parse(R"({"cities": ["Delhi"]})"));
}

TEST_F(Service, ServerErrorsAndLostConnectionsFallBackToTheCopyButRefusalsDoNot)
{
    server.on("GET", "/api/v1/astro/meta", 200, R"({"cities": ["Pune"]})");
    wait(service.meta());
    settle();

    struct Case
    {
        const char *name;
        int status; // 0: server unreachable
        std::string body;
        bool fromCopy;
        int thrownStatus;
        QString message;
    };
    const Case cases[] = {
        {"503 with a copy", 503, "<html>busy</html>", true, 0, {}},
        {"500 with a copy", 500, R"({"detail": "db down"})", true, 0, {}},
        {"404 is never hidden", 404, R"({"detail": "Gone."})", false, 404, "Gone."},
        {"401 is never hidden", 401, R"({"error": "Sign in."})", false, 401, "Sign in."},
        {"offline with a copy", 0, "", true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReachable(c.status != 0);
        if (c.status != 0)
            server.on("GET", "/api/v1/astro/meta", c.status, c.body);
        if (c.fromCopy) {
            const Reading reading = wait(service.meta());
            EXPECT_TRUE(reading.offline);
            EXPECT_EQ(reading.data, Json::parse(R"({"cities": ["Pune"]})"));
        } else {
            expectFailure(service.meta(), c.thrownStatus, c.message);
        }
    }
    server.setReachable(true);
}

TEST_F(Service, AnswerThatIsNotAnObjectIsShownEmptyButNeverReplacesTheCopy)
{
    const Json good = Json::parse(R"({"cities": ["Pune"]})");
    server.on("GET", "/api/v1/astro/meta", 200, good.dump());
    wait(service.meta());
    settle();

    const std::pair<const char *, FakeAnswer> cases[] = {
        {"a captive portal's page", {200, "<html>Sign in to the Wi-Fi</html>", "text/html"}},
        {"a JSON list", {200, "[1, 2]"}},
        {"a bare text", {200, "\"ok\""}},
        {"an empty body", {204, "", ""}},
        {"invalid UTF-8", {200, "{\"a\": \"\xff\"}"}},
    };
    for (const auto &[name, answer] : cases) {
        SCOPED_TRACE(name);
        server.on("GET", "/api/v1/astro/meta", answer);
        const Reading reading = wait(service.meta());
        EXPECT_EQ(reading.data, Json::object()); // shown as before
        EXPECT_FALSE(reading.offline);
        settle();
        EXPECT_EQ(wait(service._load(QStringLiteral("meta"))), good);
    }
    // A real object still replaces it.
    server.on("GET", "/api/v1/astro/meta", 200, R"({"cities": []})");
    wait(service.meta());
    settle();
    EXPECT_EQ(wait(service._load(QStringLiteral("meta"))), Json::parse(R"({"cities": []})"));
}

TEST_F(Service, WithoutACopyTheServerErrorOrCouldNotReachIsRaised)
{
    server.on("POST", "/api/v1/astro/kundli", 503, R"({"detail": "Try later."})");
    expectFailure(service.kundli(kAsha), 503, "Try later.");
    server.setReachable(false);
    expectFailure(service.kundli(kAsha), 0, QString::fromUtf8(kNoConnectionText));
}

TEST_F(Service, UnreadableCopyCountsAsNone)
{
    server.on("GET", "/api/v1/astro/meta", 500, "");
    const QString deep = "{\"a\":" + QString(100000, '[') + QString(100000, ']') + "}";
    for (const QString &stored :
         {QStringLiteral("[1, 2]"), QStringLiteral("{cut"), QString(), deep}) {
        wait(prefs->setString(QStringLiteral("astro.cache.meta"), stored));
        expectFailure(service.meta(), 500, "Something went wrong (500).");
        EXPECT_FALSE(wait(service._load(QStringLiteral("meta"))).has_value());
    }
}

// Offline after a change of language: the copy in the interface's server language first;
// with none, the copy saved in the other language, marked so the screen can say it.
TEST_F(Service, OfflineCopyInAnotherLanguageStandsInOnlyWhenNoneIsInTheCurrentOne)
{
    server.on("GET", "/api/v1/astro/panchang", 200, R"({"tithi": "पंचमी"})");
    server.on("POST", "/api/v1/astro/kundli", 200, R"({"lagna": "मेष"})");
    server.on("POST", "/api/v1/astro/milan", 200, R"({"score": 27})");
    server.on("POST", "/api/v1/astro/remedies", 200, R"({"title": "उपाय"})");
    server.on("POST", "/api/v1/astro/deep-report", 200, R"({"title": "रिपोर्ट"})");
    const std::vector<std::pair<const char *, std::function<QCoro::Task<Reading>()>>> readings = {
        {"panchang", [this] { return service.panchang("2024-03-01", kRavi.place); }},
        {"kundli", [this] { return service.kundli(kAsha); }},
        {"milan", [this] { return service.milan(kAsha, kRavi); }},
        {"remedies", [this] { return service.remedies(kAsha); }},
        {"deep", [this] { return service.deepReport(kAsha); }},
    };
    wait(setLang(QStringLiteral("hi")));
    for (const auto &[name, load] : readings)
        wait(load());
    settle();

    server.setReachable(false);
    for (const auto &[name, load] : readings) {
        SCOPED_TRACE(name);
        const Reading same = wait(load()); // still Hindi: the copy serves as it is
        EXPECT_TRUE(same.offline);
        EXPECT_TRUE(same.copyLang.isEmpty());
    }
    wait(setLang(QStringLiteral("en")));
    for (const auto &[name, load] : readings) {
        SCOPED_TRACE(name);
        const Reading other = wait(load());
        EXPECT_TRUE(other.offline);
        EXPECT_EQ(other.lang, "en");
        EXPECT_EQ(other.copyLang, "hi");
        EXPECT_FALSE(other.data.empty());
    }

    // Once an English copy exists, it is the one shown.
    server.setReachable(true);
    server.on("POST", "/api/v1/astro/kundli", 200, R"({"lagna": "Mesha"})");
    wait(service.kundli(kAsha));
    settle();
    server.setReachable(false);
    const Reading english = wait(service.kundli(kAsha));
    EXPECT_TRUE(english.copyLang.isEmpty());
    EXPECT_EQ(english.data["lagna"], "Mesha");
}

TEST_F(Service, SixtyFirstKeyEvictsTheOldestWithItsCopy)
{
    QStringList keys;
    for (int i = 0; i < ReadingCache::kMaxEntries; ++i)
        keys << QStringLiteral("k%1").arg(i);
    seed(keys);

    service._store(QStringLiteral("new"), Json{{"n", "new"}});
    settle();

    const QStringList after = index();
    EXPECT_EQ(after.size(), ReadingCache::kMaxEntries);
    EXPECT_EQ(after.first(), "k1");
    EXPECT_EQ(after.last(), "new");
    EXPECT_FALSE(copyOf("k0").has_value());
    EXPECT_TRUE(copyOf("k1").has_value());
    EXPECT_EQ(copyOf("new"), QStringLiteral(R"({"n":"new"})"));
}

TEST_F(Service, RestoringAKeyMovesItToTheEndWithoutGrowing)
{
    seed({"a", "b", "c"});
    service._store(QStringLiteral("a"), (Json{{"n", 9}}));
    settle();
    EXPECT_EQ(index(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(wait(service._load(QStringLiteral("a"))), (Json{{"n", 9}}));
}

TEST_F(Service, ReadingsFetchedAtOnceBothStayInTheIndex)
{
    server.on("POST", "/api/v1/astro/kundli", 200, R"({"k": 1})");
    server.on("GET", "/api/v1/astro/horoscope", 200, R"({"h": 1})");
    server.on("POST", "/api/v1/astro/milan", 200, R"({"m": 1})");
    TestEnvironment::pinClock(QDateTime(QDate(2024, 3, 1), QTime(6, 0), Qt::UTC));
    auto kundli = service.kundli(kAsha);
    auto horoscope = service.horoscope("daily", "Delhi", "2024-03-01");
    auto milan = service.milan(kAsha, kRavi);
    wait(std::move(kundli));
    wait(std::move(horoscope));
    wait(std::move(milan));
    settle();
    const QStringList keys = index();
    EXPECT_EQ(keys.size(), 3);
    EXPECT_TRUE(keys.contains("kundli|1990-01-01|12:00|New Delhi|en"));
    EXPECT_TRUE(keys.contains("horoscope|daily|en|Delhi|2024-03-01"));
}

TEST_F(Service, StoresQueuedBackToBackAreAppliedInOrder)
{
    for (int i = 0; i < 5; ++i)
        service._store(QStringLiteral("k%1").arg(i), Json{{"n", i}});
    service._store(QStringLiteral("k1"), (Json{{"n", 10}}));
    settle();
    EXPECT_EQ(index(), (QStringList{"k0", "k2", "k3", "k4", "k1"}));
    EXPECT_EQ(wait(service._load(QStringLiteral("k1"))), (Json{{"n", 10}}));
}

TEST(ServiceClosing, ReadingFinishingAfterTheStoreClosedNeitherSavesNorLoadsThroughIt)
{
    struct Case
    {
        const char *name;
        int status;
        bool answered; // else the server error, with no copy to fall back on
    };
    const Case cases[] = {{"answer to save", 200, true},
                          {"server error, copy to load", 500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        FakeServer server;
        server.on("GET", "/api/v1/astro/meta", c.status, R"({"cities": ["Pune"]})")
            .delay("GET", "/api/v1/astro/meta", std::chrono::milliseconds(200));
        Api api(server.baseUrl());
        auto prefs = env.makePrefs();
        auto service = std::make_unique<AstroService>(api, *prefs);
        auto pending = service->meta();
        service.reset(); // the app closes while the reading is fetched: screens, then the store
        prefs.reset();
        // Under AddressSanitizer a use of the closed store fails here.
        if (c.answered) {
            const Reading reading = awaitTask(std::move(pending));
            EXPECT_EQ(reading.data, Json::parse(R"({"cities": ["Pune"]})"));
        } else {
            EXPECT_THROW(awaitTask(std::move(pending)), ApiException);
        }
    }
}

TEST(IsoDay, IsTheIndianDateWhateverTheComputersZone)
{
    const EnvGuard zone("TZ", "America/Los_Angeles");
    const std::pair<QDateTime, QString> cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(20, 0), Qt::UTC), "2024-03-02"},
        {QDateTime(QDate(2024, 3, 1), QTime(18, 29, 59), Qt::UTC), "2024-03-01"},
        {QDateTime(QDate(2024, 3, 1), QTime(18, 30), Qt::UTC), "2024-03-02"},
        {QDateTime(QDate(2024, 12, 31), QTime(19, 0), Qt::UTC), "2025-01-01"},
        // a local time that is still 1 March in California
        {QDateTime(QDate(2024, 3, 1), QTime(15, 0), QTimeZone("America/Los_Angeles")),
         "2024-03-02"},
    };
    for (const auto &[now, day] : cases) {
        TestEnvironment::pinClock(now);
        EXPECT_EQ(isoDay(), day) << now.toString(Qt::ISODate).toStdString();
    }
    Clock::setForTests(std::nullopt);
}

// "Today" at a place is its own date: at 20:00 UTC it is already tomorrow in Delhi and
// Sydney, still today in London and New York, whatever the computer's zone.
TEST(IsoDay, AtAPlaceIsTheDateOfItsZone)
{
    const EnvGuard zone("TZ", "Asia/Tokyo");
    TestEnvironment::pinClock(QDateTime(QDate(2024, 3, 1), QTime(20, 0), Qt::UTC));
    const std::pair<Place, QString> cases[] = {
        {Place::atlasPlace("london", "London", 51.5, -0.12, "Europe/London"), "2024-03-01"},
        {Place::atlasPlace("nyc", "New York", 40.7, -74.0, "America/New_York"), "2024-03-01"},
        {Place::atlasPlace("sydney", "Sydney", -33.9, 151.2, "Australia/Sydney"), "2024-03-02"},
        {Place::coordinates(19.4, -99.1, -6, "Mexico City"), "2024-03-01"},
        {Place::coordinates(28.6, 77.2, 5.5, "Home"), "2024-03-02"},
        // a named city with no zone is one of India's
        {Place::cityPlace("Pune"), "2024-03-02"},
        {Place::atlasPlace("x", "Nowhere", 0, 0, "Not/AZone"), "2024-03-02"},
    };
    for (const auto &[place, day] : cases)
        EXPECT_EQ(isoDayAt(place), day) << place.label.toStdString();
    Clock::setForTests(std::nullopt);
}

TEST_F(Service, PdfUrlCarriesTheBirthDetailsAndOnlyThePlaceFieldsItHas)
{
    const QString base = server.baseUrl() + "/api/v1/astro/pdf/";
    EXPECT_EQ(service.pdfUrl("kundli", kAsha),
              base + "kundli?name=Asha+Rao&dob=1990-01-01&tob=12%3A00&city=New+Delhi&lang=en");
    EXPECT_EQ(service.pdfUrl("varshaphal", kRavi, 2025),
              base + "varshaphal?name=Ravi&dob=1988-07-15&tob=06%3A45&lat=28.6139&lon=77.209"
                     "&tz=5.5&place=Home&lang=en&year=2025");
    const Person unnamed = kAsha.copyWith("");
    EXPECT_EQ(service.pdfUrl("life", unnamed),
              base + "life?dob=1990-01-01&tob=12%3A00&city=New+Delhi&lang=en");
}

TEST_F(Service, PdfNeedsAPdfAnswer)
{
    FakeAnswer pdf;
    pdf.body = "%PDF-1.7";
    pdf.contentType = "application/pdf";
    server.on("GET", "/api/v1/astro/pdf/kundli", pdf);
    FakeAnswer page;
    page.body = "<html>Sign in</html>";
    page.contentType = "text/html; charset=utf-8";
    server.on("GET", "/api/v1/astro/pdf/deep", page);
    api.setToken(QStringLiteral("t"));

    EXPECT_EQ(wait(service.pdf(service.pdfUrl("kundli", kAsha))), QByteArray("%PDF-1.7"));
    EXPECT_EQ(server.lastRequest().param("city"), "New Delhi");
    EXPECT_EQ(server.lastRequest().header("Cookie"), "shop_session=t");
    try {
        wait(service.pdf(service.pdfUrl("deep", kAsha)));
        ADD_FAILURE() << "a page is not a PDF";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.message(), "Please sign in to your Rader account.");
    }
}

} // namespace
