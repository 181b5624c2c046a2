// The whole update on Linux with the real programs: a bundle of a higher build is published,
// signed, through the engine; an installed copy of this build downloads it, installs it when
// it ends, and its folder then runs the new build.
#include "family/build_number.h"
#include "family/self_update.h"
#include "platform/prefs_store.h"
#include "support/test_app.h"
#include "support/widgets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_widgets;

namespace {

using namespace std::chrono_literals;

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs a command to its end; its output on failure.
QString run(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(240000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// The processes running the given executable, however they were started.
std::vector<qint64> processesOf(const QString &exe)
{
    std::vector<qint64> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFile::symLinkTarget("/proc/" + entry + "/exe") == exe)
            found.push_back(pid);
    }
    return found;
}

class UpdateEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_root.isValid());
        root = QDir(_root.path());
        for (const char *dir : {"installed", "home", "tmp", "data", "check"})
            ASSERT_TRUE(root.mkpath(dir));
        // An installed copy of this build, which the update may overwrite.
        int code = 0;
        const QString bundle = QStringLiteral(RADER_BUILD_DIR "/bundle");
        const QString copied =
            run("cp", {"-a", bundle + "/starhost", bundle + "/data", root.filePath("installed")},
                &code);
        ASSERT_EQ(code, 0) << copied.toStdString();
        // A signing key of the test's own, outside the repository like the family's.
        key = root.filePath("release-key.pem");
        const QString made =
            run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}, &code);
        ASSERT_EQ(code, 0) << made.toStdString();
        port = freePort();
    }
    void TearDown() override
    {
        if (_engine.state() != QProcess::NotRunning) {
            _engine.terminate();
            _engine.waitForFinished(10000);
        }
        for (const qint64 pid : processesOf(root.filePath("installed/starhost")))
            ::kill(pid_t(pid), SIGKILL);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // Publishes the next bundle through the release script; the public key it signed with.
    QByteArray publish()
    {
        int code = 0;
        const QString out = run("bash",
                                {QStringLiteral(RADER_SOURCE_DIR "/scripts/tavo-release"),
                                 "--bundle", QStringLiteral(RADER_NEXT_BUNDLE), "--build",
                                 QString::number(RADER_NEXT_TAVO_BUILD), "--data",
                                 root.filePath("data"), "--base-url", baseUrl(), "--key", key},
                                &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        const auto signedBy = QRegularExpression("signed by ([0-9a-f]{64})").match(out);
        return signedBy.hasMatch() ? signedBy.captured(1).toLatin1() : QByteArray();
    }

    void startEngine()
    {
        _engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _engine.start(QStringLiteral(RADER_BUILD_DIR "/bundle/rader-engine"),
                      {"--port", QString::number(port), "--data", root.filePath("data")});
        httplib::Client client("127.0.0.1", port);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto answer = client.Get("/static/tavo-apps.json");
                return answer && answer->status == 200;
            },
            60s));
    }

    QProcessEnvironment programEnvironment(const QByteArray &publicKey) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = root.filePath("home");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("TMPDIR", root.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.insert("RADER_SERVER_URL", baseUrl());
        env.insert("RADER_UPDATE_TEST_HTTP", "1"); // the engine here speaks plain http
        env.insert("RADER_UPDATE_PUBLIC_KEY", QString::fromLatin1(publicKey));
        return env;
    }

    std::optional<QString> storedText(const char *key) const
    {
        const QString path = prefsPath();
        return path.isEmpty() ? std::nullopt : PrefsDb(path).getString(QString::fromLatin1(key));
    }
    std::optional<qint64> storedNumber(const char *key) const
    {
        const QString path = prefsPath();
        return path.isEmpty() ? std::nullopt : PrefsDb(path).getInt(QString::fromLatin1(key));
    }
    QString prefsPath() const
    {
        QDirIterator found(root.filePath("home"), {"prefs.sqlite"}, QDir::Files,
                           QDirIterator::Subdirectories);
        return found.hasNext() ? found.next() : QString();
    }

    QDir root;
    QString key;
    int port = 0;

private:
    QTemporaryDir _root;
    QProcess _engine;
};

TEST_F(UpdateEndToEnd, ANewerBuildIsDownloadedInstalledAtExitAndRunsNext)
{
    ASSERT_GT(RADER_NEXT_TAVO_BUILD, kTavoBuild);
    const QByteArray publicKey = publish();
    ASSERT_EQ(publicKey.size(), 64);
    const QString package =
        root.filePath(QStringLiteral("data/static/releases/astro/astro-%1-linux.tar.gz")
                          .arg(RADER_NEXT_TAVO_BUILD));
    ASSERT_TRUE(QFile::exists(package));
    int code = 0;
    run("tar", {"-xzf", package, "-C", root.filePath("check")}, &code);
    ASSERT_EQ(code, 0);
    const QString newApp =
        root.filePath(QStringLiteral("check/astro-%1/data/app.so").arg(RADER_NEXT_TAVO_BUILD));
    const QString installedApp = root.filePath("installed/data/app.so");
    const QByteArray newHash = sha256Of(newApp);
    ASSERT_FALSE(newHash.isEmpty());
    ASSERT_NE(sha256Of(installedApp), newHash);
    startEngine();

    // The old build runs, finds the offer and downloads the package quietly.
    QProcess old;
    old.setProcessEnvironment(programEnvironment(publicKey));
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(root.filePath("installed/starhost"));
    ASSERT_TRUE(waitUntil([&] { return storedText(kTavoUpdateReadyKey).has_value(); }, 120s));
    const QString downloaded =
        root.filePath(QStringLiteral("home/cache/TAVO/Rader/tavo_updates/astro-%1-linux.tar.gz")
                          .arg(RADER_NEXT_TAVO_BUILD));
    EXPECT_EQ(sha256Of(downloaded), sha256Of(package));
    EXPECT_EQ(sha256Of(installedApp),
              sha256Of(QStringLiteral(RADER_BUILD_DIR "/bundle/data/app.so")));

    // Ending it (as a session's log-out does) installs the update.
    old.terminate();
    ASSERT_TRUE(old.waitForFinished(60000));
    EXPECT_EQ(old.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(old.exitCode(), 0);
    EXPECT_EQ(storedNumber(kTavoUpdateTriedKey), RADER_NEXT_TAVO_BUILD);
    ASSERT_TRUE(waitUntil([&] { return sha256Of(installedApp) == newHash; }, 60s))
        << "log: " << run("cat", {downloaded + ".log"}).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(downloaded); }, 10s)); // tidied away
    EXPECT_FALSE(QFile::exists(downloaded + ".log"));
    EXPECT_EQ(sha256Of(root.filePath("installed/starhost")),
              sha256Of(root.filePath(
                  QStringLiteral("check/astro-%1/starhost").arg(RADER_NEXT_TAVO_BUILD))));

    // Started again, the folder runs the new build: it is not older than the ready build, so
    // it forgets the record (the old build would keep it, as a build it already tried).
    QProcess next;
    next.setProcessEnvironment(programEnvironment(publicKey));
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(root.filePath("installed/starhost"));
    EXPECT_TRUE(waitUntil([&] { return !storedText(kTavoUpdateReadyKey).has_value(); }, 120s));
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(sha256Of(installedApp), newHash); // nothing installed a second time
}

// A program that ended without its exit handler (killed) applies the ready build at its
// next start, and the script starts the program again: the new build.
TEST_F(UpdateEndToEnd, AReadyBuildIsAppliedAtTheNextStartAndTheProgramRelaunched)
{
    const QByteArray publicKey = publish();
    ASSERT_EQ(publicKey.size(), 64);
    startEngine();
    const QString installedApp = root.filePath("installed/data/app.so");
    const QString exe = root.filePath("installed/starhost");
    {
        QProcess old;
        old.setProcessEnvironment(programEnvironment(publicKey));
        old.setProcessChannelMode(QProcess::ForwardedChannels);
        old.start(exe);
        ASSERT_TRUE(waitUntil([&] { return storedText(kTavoUpdateReadyKey).has_value(); }, 120s));
        old.kill();
        ASSERT_TRUE(old.waitForFinished(30000));
    }
    EXPECT_FALSE(storedNumber(kTavoUpdateTriedKey));
    const QByteArray oldHash = sha256Of(installedApp);

    QProcess again;
    again.setProcessEnvironment(programEnvironment(publicKey));
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(exe);
    // It applies the update and ends by itself, for the script to relaunch it.
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return sha256Of(installedApp) != oldHash; }, 60s));
    // The relaunched program is the new build: it forgets the ready record.
    ASSERT_TRUE(waitUntil([&] { return !processesOf(exe).empty(); }, 30s));
    EXPECT_TRUE(waitUntil([&] { return !storedText(kTavoUpdateReadyKey).has_value(); }, 120s));
    EXPECT_FALSE(processesOf(exe).empty());
}

} // namespace
