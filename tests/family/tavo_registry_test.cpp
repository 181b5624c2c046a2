#include "family/tavo_registry.h"
#include "family_support.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/widgets.h"

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

QStringList idsOf(const std::vector<TavoApp> &apps)
{
    QStringList ids;
    for (const auto &app : apps)
        ids << app.id;
    return ids;
}

struct RegistryCase
{
    const char *name;
    std::string text;
    bool accepted;
    QStringList ids; // the list afterwards
};

class RegistryDocument : public FamilyTest, public testing::WithParamInterface<RegistryCase>
{
};

TEST_P(RegistryDocument, IsAcceptedOnlyWithTwoAppsOrMore)
{
    const auto &c = GetParam();
    const QStringList builtIn = idsOf(builtInTavoApps());
    const int version = tavoRegistryVersion().value();
    EXPECT_EQ(applyTavoRegistry(QString::fromStdString(c.text)), c.accepted);
    EXPECT_EQ(idsOf(tavoApps()), c.ids.isEmpty() ? builtIn : c.ids);
    EXPECT_EQ(tavoRegistryVersion().value(), version + (c.accepted ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryDocument,
    testing::Values(
        RegistryCase{"OneApp", registryWith({"astro"}), false, {}},
        RegistryCase{
            "TwoWithoutSelf", registryWith({"vastu", "gita"}), true, {"vastu", "gita", "astro"}},
        RegistryCase{"SelfKeptInPlace",
                     registryWith({"gita", "astro", "vastu"}),
                     true,
                     {"gita", "astro", "vastu"}},
        RegistryCase{"NotAnObject", "[1,2]", false, {}},
        RegistryCase{"AppsNotAList", R"({"apps":{"id":"a"}})", false, {}},
        RegistryCase{"ItemNotAnObject", R"({"apps":[{"id":"a"},"b",{"id":"c"}]})", false, {}},
        RegistryCase{"NotJson", "{\"apps\": [", false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FamilyTest, MissingFieldsFallBack)
{
    ASSERT_TRUE(applyTavoRegistry(QStringLiteral(
        R"({"apps":[{"id":"vastu","name":"Vastu","web":"vastu-plot","about":"Plots.",
        "about_t":{"hi":"प्लॉट"},"emoji":"🏠","windows":{"build":5}},{"id":"gita","name":7}]})")));
    const auto gita = tavoAppById(QStringLiteral("gita"));
    ASSERT_TRUE(gita);
    EXPECT_EQ(gita->web, "gita"); // no "web": the id
    EXPECT_EQ(gita->emoji, "");
    EXPECT_EQ(gita->about, "");
    EXPECT_EQ(gita->name, "7"); // values are read as text
    EXPECT_FALSE(gita->windows);
    const auto vastu = tavoAppById(QStringLiteral("vastu"));
    ASSERT_TRUE(vastu);
    EXPECT_EQ(vastu->web, "vastu-plot");
    ASSERT_TRUE(vastu->windows);
    EXPECT_EQ(vastu->windows->value("build", 0), 5);

    attachTavoFamily(nullptr, [] { return QStringLiteral("http://127.0.0.1:8765"); });
    EXPECT_EQ(webUrl(*vastu), "http://127.0.0.1:8765/static/vastu-plot/");
    EXPECT_EQ(tavoAbout(*vastu), "Plots.");
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    EXPECT_EQ(tavoAbout(*vastu), "प्लॉट");
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

TEST_F(FamilyTest, BuiltInListHoldsSixteenAppsWithThisProgramFirst)
{
    const auto &apps = builtInTavoApps();
    ASSERT_EQ(apps.size(), 16u);
    EXPECT_EQ(apps.front().id, "astro");
    EXPECT_EQ(apps.front().scheme, "derizadoz");
    EXPECT_EQ(apps.front().web, "derad-udi");
    const QStringList ids = idsOf(apps);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 16); // ids are unique
}

TEST_F(FamilyTest, UnforcedRefreshesShareOneRequestAndAForcedOneAsksAgain)
{
    FakeServer server;
    server.on("GET", "/static/tavo-apps.json", 200, registryWith({"astro", "vastu"}));
    server.delay("GET", "/static/tavo-apps.json", std::chrono::milliseconds(150));
    attachTavoFamily(nullptr, [&] { return server.baseUrl(); });
    TestEnvironment::pinClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 30), Qt::UTC));

    auto first = refreshTavoRegistry();
    auto second = refreshTavoRegistry(); // while the first is still running
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(second)));
    EXPECT_TRUE(awaitTask(refreshTavoRegistry())); // after it finished
    EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), 1);
    // The query changes each minute so no cache on the way answers with an old copy.
    EXPECT_EQ(server.lastRequest().param("t"),
              std::to_string(
                  QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch() / 60000));

    EXPECT_TRUE(awaitTask(refreshTavoRegistry(true)));
    EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), 2);
    TestEnvironment::pinClock({});
}

TEST_F(FamilyTest, StoredCopyIsReadOnceAndAFetchedOneIsKept)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    awaitTask(prefs->setString(QString::fromLatin1(kTavoRegistryKey),
                               QString::fromStdString(registryWith({"gita", "astro"}))));
    FakeServer server;
    const std::string fetched = registryWith({"astro", "vastu", "yoga"});
    server.on("GET", "/static/tavo-apps.json", 200, fetched);
    server.delay("GET", "/static/tavo-apps.json", std::chrono::milliseconds(300));
    attachTavoFamily(prefs.get(), [&] { return server.baseUrl(); });

    auto a = ensureTavoRegistry();
    auto b = ensureTavoRegistry();
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    EXPECT_EQ(idsOf(tavoApps()), (QStringList{"gita", "astro"})); // the stored copy at once
    ASSERT_TRUE(waitUntil([] { return tavoApps().size() == 3; }));
    EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), 1);
    ASSERT_TRUE(waitUntil([&] {
        auto reading = prefs->getString(QString::fromLatin1(kTavoRegistryKey));
        return awaitTask(std::move(reading)) == QString::fromStdString(fetched);
    }));
}

TEST_F(FamilyTest, NoStoredCopyAndNoNetworkLeaveTheBuiltInApps)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    FakeServer server;
    server.setReachable(false);
    attachTavoFamily(prefs.get(), [&] { return server.baseUrl(); });
    awaitTask(ensureTavoRegistry());
    EXPECT_FALSE(awaitTask(refreshTavoRegistry()));
    EXPECT_EQ(tavoApps().size(), 16u);
    EXPECT_EQ(idsOf(tavoApps()), idsOf(builtInTavoApps()));
}

TEST_F(FamilyTest, BadAnswersChangeNothing)
{
    FakeServer server;
    attachTavoFamily(nullptr, [&] { return server.baseUrl(); });
    server.on("GET", "/static/tavo-apps.json", 500, registryWith({"astro", "vastu"}));
    EXPECT_FALSE(awaitTask(refreshTavoRegistry(true)));
    server.on("GET", "/static/tavo-apps.json", FakeAnswer{.body = "{\"apps\":[\xff\xfe]}"});
    EXPECT_FALSE(awaitTask(refreshTavoRegistry(true)));
    EXPECT_EQ(tavoApps().size(), 16u);
    // A well-formed registry past its ceiling (1 MiB) is not read at all.
    Json padded = Json::parse(registryWith({"astro", "vastu"}));
    padded["apps"][1]["about"] = std::string(1 << 20, 'x');
    server.on("GET", "/static/tavo-apps.json", 200, padded.dump());
    EXPECT_FALSE(awaitTask(refreshTavoRegistry(true)));
    EXPECT_EQ(tavoApps().size(), 16u);
}

} // namespace
