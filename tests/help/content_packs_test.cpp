// Content packs: which files a manifest brings, the checks a file must pass, and the
// published sample changing the help the user sees.
#include "family/content_packs.h"
#include "family/help_page.h"
#include "platform/prefs_store.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kBuild = 429567;

struct FetchCase
{
    const char *name;
    const char *manifest;
    const char *versions;
    QStringList expected;
};

class ContentToFetch : public testing::TestWithParam<FetchCase>
{
};

TEST_P(ContentToFetch, FollowsVersionsAndMinimumBuild)
{
    const auto &c = GetParam();
    EXPECT_EQ(tavoContentToFetch(Json::parse(c.manifest), Json::parse(c.versions), kBuild),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ContentToFetch,
    testing::Values(
        FetchCase{
            "equal to own build", R"({"files": {"a.json": {"v": 429567, "bytes": 2}}})", "{}", {}},
        FetchCase{"one above own build",
                  R"({"files": {"a.json": {"v": 429568, "bytes": 2}}})",
                  "{}",
                  {"a.json"}},
        FetchCase{"min_build above own build",
                  R"({"files": {"a.json": {"v": 500000, "min_build": 429568, "bytes": 2}}})",
                  "{}",
                  {}},
        FetchCase{"min_build equal to own build",
                  R"({"files": {"a.json": {"v": 500000, "min_build": 429567, "bytes": 2}}})",
                  "{}",
                  {"a.json"}},
        FetchCase{"already stored",
                  R"({"files": {"a.json": {"v": 500000}}})",
                  R"({"a.json": 500000})",
                  {}},
        FetchCase{"newer than stored",
                  R"({"files": {"a.json": {"v": 500001}}})",
                  R"({"a.json": 500000})",
                  {"a.json"}},
        FetchCase{"no version counts as 0", R"({"files": {"a.json": {"bytes": 2}}})", "{}", {}},
        FetchCase{"manifest order, entries that are not objects skipped",
                  R"({"files": {"z/b.json": {"v": 500000}, "x": 5, "a.json": {"v": 500000}}})",
                  "{}",
                  {"z/b.json", "a.json"}},
        FetchCase{"files not an object", R"({"files": [{"v": 500000}]})", "{}", {}}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ContentNames, StayInsideTheContentFolder)
{
    for (const char *safe : {"a.json", "help/topics.json", "cities/in/north.json", "a..b.json"})
        EXPECT_TRUE(isSafeContentName(QString::fromUtf8(safe))) << safe;
    for (const char *unsafe :
         {"", "/etc/passwd", "\\evil.json", "C:\\x.json", "../x.json", "a/../../x.json",
          "a/./x.json", "a//x.json", "a\\..\\x.json", "a/", "."})
        EXPECT_FALSE(isSafeContentName(QString::fromUtf8(unsafe))) << unsafe;
}

class ContentRefresh : public testing::Test
{
protected:
    ContentRefresh() { restartTavoContentRun(); }
    ~ContentRefresh() override { restartTavoContentRun(); }

    TavoContentSource source() { return {server.baseUrl(), prefs.get(), dir.path(), kBuild}; }
    Json versions()
    {
        const auto text = awaitTask(prefs->getString("tavo.content.versions"));
        return Json::parse(text.value_or("{}").toStdString());
    }
    QByteArray stored(const QString &name)
    {
        return readTavoContent(dir.path(), name).value_or("<none>");
    }

    FakeServer server;
    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    QTemporaryDir dir;
};

TEST_F(ContentRefresh, StoresOnlyWholeValidFilesAndTheirVersions)
{
    const std::string good = R"({"cities": ["Pune"]})";
    const std::string invalid = R"({"cities": [)";
    server.on(
        "GET", "/static/app-content/astro/manifest.json", 200,
        Json{
            {"files",
             {{"data/good.json", {{"path", "good-v2.json"}, {"v", 430000}, {"bytes", good.size()}}},
              {"short.json", {{"path", "short.json"}, {"v", 430000}, {"bytes", good.size() + 1}}},
              {"invalid.json",
               {{"path", "invalid.json"}, {"v", 430000}, {"bytes", invalid.size()}}},
              {"missing.json", {{"path", "missing.json"}, {"v", 430000}, {"bytes", 2}}},
              {"../escape.json",
               {{"path", "good-v2.json"}, {"v", 430000}, {"bytes", good.size()}}}}}}
            .dump());
    server.on("GET", "/static/app-content/astro/good-v2.json", 200, good);
    server.on("GET", "/static/app-content/astro/short.json", 200, good);
    server.on("GET", "/static/app-content/astro/invalid.json", 200, invalid);
    // An earlier copy of short.json stays, with its version.
    awaitTask(prefs->setString("tavo.content.versions", R"({"short.json": 429999})"));
    QDir(dir.path()).mkpath(".");
    QFile earlier(dir.filePath("short.json"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("{\"old\": 1}");
    earlier.close();
    // A ".part" left by a failed write is replaced.
    QDir(dir.path()).mkpath("data");
    QFile leftover(dir.filePath("data/good.json.part"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half");
    leftover.close();

    QSignalSpy announced(&tavoContentVersion(), &TavoContentVersion::changed);
    const int before = tavoContentVersion().value();
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 1);

    EXPECT_EQ(stored("data/good.json"), QByteArray::fromStdString(good));
    EXPECT_FALSE(QFile::exists(dir.filePath("data/good.json.part")));
    EXPECT_EQ(stored("short.json"), "{\"old\": 1}");
    EXPECT_EQ(stored("invalid.json"), "<none>");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../escape.json")));
    EXPECT_EQ(versions(), Json::parse(R"({"short.json": 429999, "data/good.json": 430000})"));
    EXPECT_EQ(tavoContentVersion().value(), before + 1);
    EXPECT_EQ(announced.count(), 1);

    const auto manifestRequest = server.requests().front();
    EXPECT_EQ(manifestRequest.path, "/static/app-content/astro/manifest.json");
    EXPECT_TRUE(manifestRequest.hasParam("t"));
    EXPECT_FALSE(manifestRequest.hasHeader("cookie"));
    // The unsafe name is never requested, even though its path is fine.
    EXPECT_EQ(server.count("GET", "/static/app-content/astro/good-v2.json"), 1);
}

TEST_F(ContentRefresh, RunsOncePerRunAndSharesItsResult)
{
    const std::string body = R"([1, 2])";
    server.on(
        "GET", "/static/app-content/astro/manifest.json", 200,
        Json{{"files", {{"n.json", {{"path", "n.json"}, {"v", 430000}, {"bytes", body.size()}}}}}}
            .dump());
    server.on("GET", "/static/app-content/astro/n.json", 200, body);
    auto first = refreshTavoContent(source());
    auto second = refreshTavoContent(source()); // while the first is still running
    EXPECT_EQ(awaitTask(std::move(first)), 1);
    EXPECT_EQ(awaitTask(std::move(second)), 1);
    const auto requests = server.requests().size();
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 1);
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(requests, 2u);
}

TEST_F(ContentRefresh, ABadManifestStoresNothing)
{
    const char *manifests[] = {"not json", "[1]", R"({"files": "x"})"};
    for (const char *manifest : manifests) {
        restartTavoContentRun();
        server.on("GET", "/static/app-content/astro/manifest.json", 200, manifest);
        EXPECT_EQ(awaitTask(refreshTavoContent(source())), 0) << manifest;
    }
    restartTavoContentRun();
    server.on("GET", "/static/app-content/astro/manifest.json", 500, "{}");
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 0);
    server.setReachable(false);
    restartTavoContentRun();
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 0);
    EXPECT_EQ(versions(), Json::object());
}

// Sizes have ceilings: a manifest past 256 KiB is not read, a file declared past 8 MiB is
// never asked for, and an answer longer than its declared size is cut off.
TEST_F(ContentRefresh, AnswersPastTheirCeilingStoreNothing)
{
    const std::string body = R"([1, 2])";
    Json manifest = {
        {"files",
         {{"n.json", {{"path", "n.json"}, {"v", 430000}, {"bytes", body.size()}}},
          {"big.json", {{"path", "big.json"}, {"v", 430000}, {"bytes", (8 << 20) + 1}}},
          {"long.json", {{"path", "long.json"}, {"v", 430000}, {"bytes", 2}}}}}};
    server.on("GET", "/static/app-content/astro/n.json", 200, body);
    server.on("GET", "/static/app-content/astro/big.json", 200, body);
    server.on("GET", "/static/app-content/astro/long.json", 200, std::string(100000, ' ') + "[]");
    Json padded = manifest;
    padded["note"] = std::string(256 * 1024, 'x');
    server.on("GET", "/static/app-content/astro/manifest.json", 200, padded.dump());
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 0);
    EXPECT_EQ(server.count("GET", "/static/app-content/astro/n.json"), 0);

    restartTavoContentRun();
    server.on("GET", "/static/app-content/astro/manifest.json", 200, manifest.dump());
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 1);
    EXPECT_EQ(stored("n.json"), QByteArray::fromStdString(body));
    EXPECT_EQ(server.count("GET", "/static/app-content/astro/big.json"), 0);
    EXPECT_EQ(stored("long.json"), "<none>");
}

QByteArray sample(const QString &name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/engine/content/astro/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// The sample pack as the engine publishes it brings a topic the built-in help lacks.
TEST_F(ContentRefresh, APublishedHelpPackChangesTheHelpShownOffline)
{
    server.on("GET", "/static/app-content/astro/manifest.json", 200,
              sample("manifest.json").toStdString());
    server.on("GET", "/static/app-content/astro/help/topics.json", 200,
              sample("help/topics.json").toStdString());

    const auto titles = [&] {
        TavoHelpPage page(HelpClient(kUnreachableServer, *prefs, dir.path()));
        awaitTask(page.load());
        QStringList shown;
        for (const auto &topic : page.shownTopics())
            shown << JsonView(topic).text("title");
        return shown;
    };
    EXPECT_FALSE(titles().contains("What's new: festival dates for 2027"));
    TavoHelpPage open(HelpClient(kUnreachableServer, *prefs, dir.path())); // offline, built-in
    awaitTask(open.load());
    ASSERT_TRUE(open.isOffline());
    EXPECT_EQ(awaitTask(refreshTavoContent(source())), 1);
    EXPECT_EQ(titles().first(), "What's new: festival dates for 2027");
    // The open page takes the new pack too.
    EXPECT_TRUE(testing_widgets::waitUntil([&] {
        return !open.topics().empty() && JsonView(open.topics().front()).text("id") == "whats-new";
    }));
}

} // namespace
