#include "api/api.h"
#include "api/local_engine.h"
#include "app_context.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using testing_widgets::waitUntil;
using namespace std::chrono_literals;

const QString kFakeEngine = QStringLiteral(FAKE_ENGINE_PROGRAM);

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
    auto engine = std::make_unique<LocalEngine>(QStringLiteral("/nonexistent/rader-engine"));
    EXPECT_TRUE(awaitTask(engine->ensureRunning()).isEmpty());
    EXPECT_FALSE(engine->startedByUs());

    Api api{QString()};
    api.setLocalEngine(std::move(engine));
    EXPECT_THROW(awaitTask(api.get(QStringLiteral("/api/v1/astro/meta"))), TransportError);
}

// Whatever listens on the well-known port could be any local program passing for our
// engine: with nothing configured it is never asked, however well it names itself.
TEST(LocalEngine, WithNothingConfiguredOnlyTheEngineTheAppStartsIsUsed)
{
    std::unique_ptr<FakeServer> occupant;
    try {
        occupant = std::make_unique<FakeServer>(8765);
    } catch (const std::exception &) {
        GTEST_SKIP() << "port 8765 is taken on this machine";
    }
    occupant->on("GET", "/api/v1/astro/meta", 200, metaNaming("rader-engine", RADER_VERSION));
    const EnvGuard unset("RADER_SERVER_URL", std::nullopt);
    QFile::remove(settingsPath());
    forgetStartupServerSetting();
    QTemporaryDir data;
    const EnvGuard home("HOME", data.path().toUtf8()); // the engine's data folder
    TestEnvironment env;
    const auto prefs = env.makePrefs();
    MemorySecretStore secrets;
    {
        AppContext context(*prefs, secrets);
        const Json meta = awaitTask(context.api().get(QStringLiteral("/api/v1/astro/meta")));
        EXPECT_EQ(meta["engine"]["name"], "rader-engine");
        ASSERT_TRUE(context.api().localEngine());
        EXPECT_TRUE(context.api().localEngine()->startedByUs());
        EXPECT_NE(QUrl(context.api().baseUrl()).port(), 8765);
    }
    EXPECT_EQ(occupant->count("GET", "/api/v1/astro/meta"), 0);
    EXPECT_TRUE(occupant->requests().empty());
}

TEST(LocalEngine, HeldEngineStartsOnlyOnceReleased)
{
    LocalEngine engine(kFakeEngine);
    engine.hold();
    auto running = engine.ensureRunning();
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.startedByUs()); // unheld, the process starts inside the call
    engine.release();
    EXPECT_TRUE(awaitTask(std::move(running)).startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(engine.startedByUs());
}

TEST(LocalEngine, CallersArrivingTogetherShareOneEngine)
{
    LocalEngine engine(kFakeEngine);
    auto first = engine.ensureRunning();
    auto second = engine.ensureRunning();
    const QString a = awaitTask(std::move(first));
    const QString b = awaitTask(std::move(second));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
    // Asked again later, the running engine answers: no second process, the same address.
    const qint64 pid = engine.processId();
    EXPECT_EQ(awaitTask(engine.ensureRunning()), a);
    EXPECT_EQ(awaitTask(engine.ensureRunning()), a);
    EXPECT_EQ(engine.processId(), pid);
}

TEST(LocalEngine, ApiUsesTheEngineItStartedAndStartsAnotherWhenItDies)
{
    Api api{QString()};
    auto owned = std::make_unique<LocalEngine>(kFakeEngine);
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
    auto engine = std::make_unique<LocalEngine>(kFakeEngine);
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
        app.start(QStringLiteral(ENGINE_PARENT_PROGRAM), {kFakeEngine});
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
    Api api{QString()};
    api.setLocalEngine(std::make_unique<LocalEngine>(program));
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
    EXPECT_EQ(setting.baseUrl, ""); // the engine's port is known once it runs
    EXPECT_TRUE(setting.isDefault);

    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_url": "https://astro.example/"})");
    file.close();
    setting = serverSetting();
    EXPECT_EQ(setting.baseUrl, "https://astro.example");
    EXPECT_FALSE(setting.isDefault);

    {
        const EnvGuard set("RADER_SERVER_URL", "https://10.0.0.2:9000/");
        EXPECT_EQ(serverSetting().baseUrl, "https://10.0.0.2:9000");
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

struct AddressCase
{
    const char *url;
    bool refused;
};

// The password and the session cookie go only where nobody on the way can read them.
TEST(ServerSetting, PlainHttpIsRefusedExceptToThisMachine)
{
    const AddressCase cases[] = {
        {"http://10.0.0.2:9000", true},    {"http://astro.example/", true},
        {"HTTP://Astro.Example", true},    {"http://127.0.0.1.example", true},
        {"ftp://astro.example", true},     {"astro.example", true},
        {"https://astro.example", false},  {"HTTPS://10.0.0.2:9000", false},
        {"http://127.0.0.1:8765", false},  {"http://127.0.0.2:80", false},
        {"http://localhost:8765/", false}, {"http://[::1]:8765", false},
    };
    const EnvGuard unset("RADER_SERVER_URL", std::nullopt);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        {
            const EnvGuard set("RADER_SERVER_URL", c.url);
            EXPECT_EQ(serverSetting().refused, c.refused);
            EXPECT_FALSE(serverSetting().isDefault);
        }
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"server_url": ")" + QByteArray(c.url) + R"("})");
        file.close();
        EXPECT_EQ(serverSetting().refused, c.refused);
    }
    QFile::remove(settingsPath());
}

TEST(ServerSetting, RefusedServerIsNeverContactedAndRequestsSayWhy)
{
    const EnvGuard set("RADER_SERVER_URL", "http://astro.example");
    forgetStartupServerSetting();
    TestEnvironment env;
    const auto prefs = env.makePrefs();
    MemorySecretStore secrets;
    AppContext context(*prefs, secrets);
    // The family's own fetches read the address here: they get none.
    EXPECT_EQ(context.api().baseUrl(), "");
    EXPECT_FALSE(context.api().localEngine());
    try {
        awaitTask(context.api().get(QStringLiteral("/api/v1/astro/meta")));
        ADD_FAILURE() << "the request was sent";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status(), 0);
        EXPECT_EQ(error.message(), refusedServerText());
    }
}

} // namespace
