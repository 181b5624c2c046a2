#include "api/api.h"
#include "api/local_engine.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/widgets.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using testing_widgets::waitUntil;
using namespace std::chrono_literals;

const QString kFakeEngine = QStringLiteral(FAKE_ENGINE_PROGRAM);

// A loopback port with nothing listening on it.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

// Ended, or a zombie nobody reaps (an orphan in a container without an init): either way
// it no longer runs.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

std::string metaNaming(const std::string &name, const std::string &version)
{
    return R"({"engine": {"name": ")" + name + R"(", "version": ")" + version + R"("}})";
}

TEST(LocalEngine, MissingProgramLeavesTheRequestFailingAsUnreachable)
{
    const int port = closedPort();
    auto engine = std::make_unique<LocalEngine>(QStringLiteral("/nonexistent/rader-engine"), port);
    EXPECT_TRUE(awaitTask(engine->ensureRunning()).isEmpty());
    EXPECT_FALSE(engine->startedByUs());

    Api api(QStringLiteral("http://127.0.0.1:%1").arg(port));
    api.setLocalEngine(std::move(engine));
    EXPECT_THROW(awaitTask(api.get(QStringLiteral("/api/v1/astro/meta"))), TransportError);
}

struct FoundCase
{
    const char *name;
    FakeAnswer meta;
    bool usedAsItIs;
};

TEST(LocalEngine, EngineOnTheDefaultPortIsUsedOnlyWhenItIsOursOfThisVersion)
{
    const FakeAnswer html{200, "<html>Sign in to the Wi-Fi</html>", "text/html"};
    const FoundCase cases[] = {
        {"ours", {200, metaNaming("rader-engine", RADER_VERSION)}, true},
        {"another version", {200, metaNaming("rader-engine", "0.9.0+7")}, false},
        {"another program", {200, metaNaming("other-engine", RADER_VERSION)}, false},
        {"an older engine without its name", {200, R"({"cities": []})"}, false},
        {"not an engine at all", html, false},
        {"an error", {500, metaNaming("rader-engine", RADER_VERSION)}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer occupant;
        occupant.on("GET", "/api/v1/astro/meta", c.meta);
        LocalEngine engine(kFakeEngine, occupant.port());
        const QString url = awaitTask(engine.ensureRunning());
        EXPECT_EQ(engine.startedByUs(), !c.usedAsItIs);
        if (c.usedAsItIs) {
            EXPECT_EQ(url, occupant.baseUrl());
        } else {
            EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:")));
            EXPECT_NE(url, occupant.baseUrl());
        }
    }
}

TEST(LocalEngine, HungEngineOnTheDefaultPortCostsOnlyTheShortCheck)
{
    FakeServer hung;
    hung.on("GET", "/api/v1/astro/meta", 200, metaNaming("rader-engine", RADER_VERSION))
        .delay("GET", "/api/v1/astro/meta", 30s);
    LocalEngine engine(kFakeEngine, hung.port());
    QElapsedTimer clock;
    clock.start();
    const QString url = awaitTask(engine.ensureRunning());
    EXPECT_TRUE(engine.startedByUs());
    EXPECT_NE(url, hung.baseUrl());
    EXPECT_LT(clock.elapsed(), 5000); // the check gives up after 1.5 s; generous for the start
}

TEST(LocalEngine, CallersArrivingTogetherShareOneEngine)
{
    LocalEngine engine(kFakeEngine, closedPort());
    auto first = engine.ensureRunning();
    auto second = engine.ensureRunning();
    const QString a = awaitTask(std::move(first));
    const QString b = awaitTask(std::move(second));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
}

TEST(LocalEngine, ApiUsesTheEngineItStartedAndStartsAnotherWhenItDies)
{
    Api api(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    auto owned = std::make_unique<LocalEngine>(kFakeEngine, QUrl(api.baseUrl()).port());
    LocalEngine *engine = owned.get();
    api.setLocalEngine(std::move(owned));
    const QString defaultUrl = api.baseUrl();

    const Json meta = awaitTask(api.get(QStringLiteral("/api/v1/astro/meta")));
    EXPECT_EQ(meta["engine"]["name"], "rader-engine");
    EXPECT_NE(api.baseUrl(), defaultUrl); // the port the engine chose
    const qint64 pid = engine->processId();
    ASSERT_NE(pid, 0);

    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !engine->startedByUs(); }));
    const Json again = awaitTask(api.get(QStringLiteral("/api/v1/astro/meta")));
    EXPECT_EQ(again["engine"]["name"], "rader-engine");
    EXPECT_NE(engine->processId(), pid);
}

TEST(LocalEngine, ClosingTheAppDoesNotWaitForTheEngineYetItEnds)
{
    // The worst engine: deaf to its input closing and to SIGTERM.
    const EnvGuard deaf("FAKE_ENGINE_IGNORE_STDIN", "1");
    const EnvGuard stubborn("FAKE_ENGINE_IGNORE_TERM", "1");
    auto engine = std::make_unique<LocalEngine>(kFakeEngine, closedPort());
    ASSERT_FALSE(awaitTask(engine->ensureRunning()).isEmpty());
    const qint64 pid = engine->processId();

    QElapsedTimer clock;
    clock.start();
    engine.reset();
    EXPECT_LT(clock.elapsed(), 1000); // it used to wait up to 4 s here
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 10s));
}

struct KilledCase
{
    const char *name;
    bool engineHonoursStdin;
};

// The app killed outright (as by the task manager or a crash): its engine must not stay.
TEST(LocalEngine, EngineEndsWhenTheAppIsKilled)
{
    const KilledCase cases[] = {{"engine exits when its input closes", true},
                                {"engine ignores its input: the kernel ends it", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EnvGuard deaf("FAKE_ENGINE_IGNORE_STDIN",
                            c.engineHonoursStdin ? std::nullopt : std::optional<QByteArray>("1"));
        QProcess app;
        app.start(QStringLiteral(ENGINE_PARENT_PROGRAM),
                  {kFakeEngine, QString::number(closedPort())});
        ASSERT_TRUE(waitUntil([&] { return app.canReadLine(); }, 15s));
        const QList<QByteArray> words = app.readLine().trimmed().split(' ');
        ASSERT_EQ(words.size(), 2);
        const qint64 pid = words[1].toLongLong();
        ASSERT_NE(pid, 0);
        ASSERT_FALSE(processGone(pid));

        app.kill();
        ASSERT_TRUE(app.waitForFinished(5000));
        EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 10s));
        if (!processGone(pid))
            ::kill(pid_t(pid), SIGKILL); // leave nothing behind for the next test
    }
}

// The real engine, once it reads --port 0 and --exit-with-stdin and names itself in meta.
TEST(LocalEngine, BundledEngineStartsOnAFreePortAndAnswersAsOurs)
{
    const QString program = LocalEngine::bundledProgram();
    QProcess help;
    help.start(program, {QStringLiteral("--help")});
    if (!help.waitForFinished(5000) || !help.readAllStandardOutput().contains("--exit-with-stdin"))
        GTEST_SKIP() << "this rader-engine has no --exit-with-stdin yet";
    QTemporaryDir data;
    const EnvGuard home("HOME", data.path().toUtf8()); // keeps its data folder out of the user's
    Api api(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    api.setLocalEngine(std::make_unique<LocalEngine>(program, QUrl(api.baseUrl()).port()));
    const Json meta = awaitTask(api.get(QStringLiteral("/api/v1/astro/meta")));
    EXPECT_EQ(meta["engine"]["name"], "rader-engine");
    EXPECT_EQ(meta["engine"]["version"], RADER_VERSION);
}

TEST(LocalEngine, BundledProgramSitsBesideTheDataFolder)
{
    const QString program = LocalEngine::bundledProgram();
    EXPECT_TRUE(program.endsWith(QStringLiteral("/rader-engine")));
    EXPECT_TRUE(QFile::exists(QFileInfo(program).dir().filePath(QStringLiteral("data"))));
}

TEST(ServerSetting, EnvironmentThenSettingsFileThenTheLocalEngine)
{
    const EnvGuard unset("RADER_SERVER_URL", std::nullopt);
    QFile::remove(settingsPath());
    ServerSetting setting = serverSetting();
    EXPECT_EQ(setting.baseUrl, "http://127.0.0.1:8765");
    EXPECT_TRUE(setting.isDefault);

    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_url": "https://astro.example/"})");
    file.close();
    setting = serverSetting();
    EXPECT_EQ(setting.baseUrl, "https://astro.example");
    EXPECT_FALSE(setting.isDefault);

    {
        const EnvGuard set("RADER_SERVER_URL", "http://10.0.0.2:9000/");
        EXPECT_EQ(serverSetting().baseUrl, "http://10.0.0.2:9000");
    }
    QFile::remove(settingsPath());
}

TEST(ServerSetting, StartupReadsTheSettingsFileOnceBeforeTheWindow)
{
    const EnvGuard unset("RADER_SERVER_URL", std::nullopt);
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_url": "https://first.example"})");
    file.close();
    awaitTask(loadServerSetting());
    ASSERT_TRUE(QFile::remove(settingsPath()));
    // Building the shell asks again: the answer comes from memory, not from the disk.
    EXPECT_EQ(startupServerSetting().baseUrl, "https://first.example");
    forgetStartupServerSetting();
    EXPECT_TRUE(startupServerSetting().isDefault);
}

} // namespace
