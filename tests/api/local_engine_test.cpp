#include "api/api.h"
#include "api/local_engine.h"
#include "support/await.h"
#include "support/fake_server.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// A loopback port with nothing listening on it.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

TEST(LocalEngine, MissingProgramLeavesTheRequestFailingAsUnreachable)
{
    const int port = closedPort();
    auto engine = std::make_unique<LocalEngine>(QStringLiteral("/nonexistent/rader-engine"), port);
    EXPECT_FALSE(awaitTask(engine->ensureRunning()));
    EXPECT_FALSE(engine->startedByUs());

    Api api(QStringLiteral("http://127.0.0.1:%1").arg(port));
    api.setLocalEngine(std::move(engine));
    EXPECT_THROW(awaitTask(api.get(QStringLiteral("/api/v1/astro/meta"))), TransportError);
}

TEST(LocalEngine, SomethingAlreadyAnsweringIsUsedAsItIs)
{
    FakeServer server;
    LocalEngine engine(QStringLiteral("/nonexistent/rader-engine"), server.port());
    EXPECT_TRUE(awaitTask(engine.ensureRunning()));
    EXPECT_FALSE(engine.startedByUs());
}

TEST(LocalEngine, BundledProgramSitsBesideTheDataFolder)
{
    const QString program = LocalEngine::bundledProgram();
    EXPECT_TRUE(program.endsWith(QStringLiteral("/rader-engine")));
    EXPECT_TRUE(QFile::exists(QFileInfo(program).dir().filePath(QStringLiteral("data"))));
}

TEST(ServerSetting, EnvironmentThenSettingsFileThenTheLocalEngine)
{
    const QByteArray saved = qgetenv("RADER_SERVER_URL");
    QFile::remove(settingsPath());
    qunsetenv("RADER_SERVER_URL");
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

    qputenv("RADER_SERVER_URL", "http://10.0.0.2:9000/");
    EXPECT_EQ(serverSetting().baseUrl, "http://10.0.0.2:9000");

    QFile::remove(settingsPath());
    if (saved.isNull())
        qunsetenv("RADER_SERVER_URL");
    else
        qputenv("RADER_SERVER_URL", saved);
}

} // namespace
