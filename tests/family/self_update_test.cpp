#include "family/self_update.h"
#include "family/update_script.h"
#include "family_support.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "screens/screen_support.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/widgets.h"
#include "toolkit/message_bar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace testing_widgets;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A signing key of the test's own, which the program is told to trust.
struct SigningKey
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    SigningKey()
    {
        EXPECT_EQ(sodium_init() < 0, false);
        crypto_sign_keypair(publicKey, secretKey);
    }
    QByteArray publicHex() const
    {
        return QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toHex();
    }
    QByteArray sign(const QByteArray &digest) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(digest.constData()),
                             digest.size(), secretKey);
        return signature;
    }
};

QByteArray sha256(const QByteArray &bytes)
{
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(digest.data()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    return digest;
}

// A registry release for this system.
Json release(qint64 build, const std::string &zip, const QByteArray &digest,
             const QByteArray &signature, qint64 size = 0)
{
    Json r = {{"build", build}, {"zip", zip}};
    if (size)
        r["size"] = size;
    if (!digest.isNull())
        r["sha256"] = digest.toHex().toStdString();
    if (!signature.isNull())
        r["signature"] = signature.toHex().toStdString();
    return r;
}

TavoApp selfWith(const std::optional<Json> &linuxRelease)
{
    TavoApp app = builtInTavoApps().front();
    app.linuxRelease = linuxRelease;
    return app;
}

// Every test: a temporary folder of its own (the update folder lives there), the test's key
// trusted, and install scripts recorded instead of started.
class SelfUpdate : public FamilyTest
{
protected:
    SelfUpdate()
        : _tmp("TMPDIR", _tmpDir.path().toUtf8()), _key("RADER_UPDATE_PUBLIC_KEY", key.publicHex()),
          _http("RADER_UPDATE_TEST_HTTP", QByteArray("1"))
    {
    }
    void SetUp() override
    {
        FamilyTest::SetUp();
        resetTavoUpdateRun();
        setTavoInstallHooks({.startDetached =
                                 [this](const QString &program, const QStringList &arguments) {
                                     started.push_back(program + ' ' + arguments.join(' '));
                                     return true;
                                 },
                             .exitNow = [this] { ++exits; }});
    }
    void TearDown() override
    {
        setTavoInstallHooks({});
        resetTavoUpdateRun();
        FamilyTest::TearDown();
    }
    // An offer of the given package bytes, signed by the test's key, served by the server.
    TavoUpdate offerOf(const QByteArray &package, const FakeServer &server,
                       const std::string &name = "astro-430000-linux.tar.gz")
    {
        const QByteArray digest = sha256(package);
        return TavoUpdate{.app = selfWith(std::nullopt),
                          .build = 430000,
                          .size = package.size(),
                          .url = server.baseUrl() + "/r/" + QString::fromStdString(name),
                          .sha256 = digest,
                          .signature = key.sign(digest)};
    }
    QString updateDir() const { return QDir(_tmpDir.path()).filePath("tavo_updates"); }

    SigningKey key;
    std::vector<QString> started;
    int exits = 0;

private:
    QTemporaryDir _tmpDir;
    EnvGuard _tmp;
    EnvGuard _key;
    EnvGuard _http;
};

// Offers: newer builds only, https only, and only with a well-formed digest and signature.
TEST_F(SelfUpdate, OffersOnlyNewerSignedHttpsReleases)
{
    const QByteArray digest = sha256("package");
    const QByteArray signature = key.sign(digest);
    const std::string https = "https://example.org/static/releases/astro/astro-430000.tar.gz";
    struct Case
    {
        const char *what;
        std::optional<Json> release;
        bool offered;
        bool android = false;
    };
    const std::vector<Case> cases = {
        {"newer, signed", release(430000, https, digest, signature, 77), true},
        {"equal build", release(kTavoBuild, https, digest, signature), false},
        {"older build", release(kTavoBuild - 1, https, digest, signature), false},
        {"empty zip", release(430000, "", digest, signature), false},
        {"no sha256", release(430000, https, QByteArray(), signature), false},
        {"no signature", release(430000, https, digest, QByteArray()), false},
        {"short signature", release(430000, https, digest, signature.left(63)), false},
        {"plain http elsewhere",
         release(430000, "http://example.org/astro-1.tar.gz", digest, signature), false},
        {"no release", std::nullopt, false},
        {"android", release(430000, https, digest, signature), false, true},
    };
    for (const auto &c : cases) {
        const auto offer = tavoOffer(selfWith(c.release), kTavoBuild, {}, c.android);
        EXPECT_EQ(offer.has_value(), c.offered) << c.what;
        if (offer && c.offered) {
            EXPECT_EQ(offer->build, 430000);
            EXPECT_EQ(offer->size, 77);
            EXPECT_EQ(offer->url, QString::fromStdString(https));
            EXPECT_EQ(offer->sha256, digest);
            EXPECT_EQ(offer->signature, signature);
            EXPECT_FALSE(offer->install);
        }
    }
    // A build is a whole number: 430000.9 offers 430000.
    Json fractional = release(430000, https, digest, signature);
    fractional["build"] = 430000.9;
    EXPECT_EQ(tavoOffer(selfWith(fractional), kTavoBuild, {}, false)->build, 430000);
    // A Windows release is not this system's.
    TavoApp windowsOnly = selfWith(std::nullopt);
    windowsOnly.windows = release(430000, https, digest, signature);
    EXPECT_FALSE(tavoOffer(windowsOnly, kTavoBuild, {}, false));
}

TEST_F(SelfUpdate, PlainHttpOnlyForLoopbackAndOnlyWhenATestAsks)
{
    EXPECT_TRUE(isTavoOfferUrl("http://127.0.0.1:8765/static/astro-1.tar.gz"));
    EXPECT_TRUE(isTavoOfferUrl("http://localhost/astro-1.tar.gz"));
    EXPECT_FALSE(isTavoOfferUrl("http://192.168.1.5/astro-1.tar.gz"));
    EXPECT_FALSE(isTavoOfferUrl("ftp://127.0.0.1/astro-1.tar.gz"));
    EnvGuard off("RADER_UPDATE_TEST_HTTP", std::nullopt);
    EXPECT_FALSE(isTavoOfferUrl("http://127.0.0.1:8765/static/astro-1.tar.gz"));
    EXPECT_TRUE(isTavoOfferUrl("https://127.0.0.1:8765/static/astro-1.tar.gz"));
}

TEST_F(SelfUpdate, PackageNamesThatCouldLeaveTheFolderAreRefused)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"https://x.org/r/astro-1.tar.gz", "astro-1.tar.gz"},
        {"https://x.org/r/astro%201.tar.gz?t=5", "astro 1.tar.gz"},
        {"https://x.org/r/", ""},
        {"https://x.org/r/..", ""},
        {"https://x.org/r/%2E%2E", ""},
        {"https://x.org/r/..%2F..%2Fbin%2Fsh", ""},
        {"https://x.org/r/a%5Cb.tar.gz", ""},
        {"https://x.org", ""},
    };
    for (const auto &[url, name] : cases)
        EXPECT_EQ(tavoPackageName(url), name) << url.toStdString();
}

TEST_F(SelfUpdate, DownloadsThroughAPartFileTidiesOldPackagesAndReportsProgress)
{
    const QByteArray package = QByteArray(200000, 'p');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz",
              FakeAnswer{.body = package.toStdString(), .contentType = "application/gzip"});
    const QString dir = tavoUpdateDir();
    for (const char *name : {"astro-429000-linux.tar.gz", "astro-429000-linux.tar.gz.log",
                             "astro-430000-linux.tar.gz.part", "astro_apply.ps1", "notes.txt"})
        writeFile(QDir(dir).filePath(name), "old");
    std::vector<double> reports;
    const QString path = awaitTask(downloadTavoUpdate(
        offerOf(package, server), [&](double fraction) { reports.push_back(fraction); }));
    EXPECT_EQ(path, QDir(dir).filePath("astro-430000-linux.tar.gz"));
    EXPECT_EQ(fileBytes(path), package);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    QStringList left = QDir(dir).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"astro-430000-linux.tar.gz", "astro_apply.ps1", "notes.txt"}));
}

TEST_F(SelfUpdate, ACompletePackageIsReusedWithoutARequestAndAnotherSizeIsFetchedAgain)
{
    const QByteArray package = QByteArray(5000, 'q');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    const TavoUpdate offer = offerOf(package, server);
    const QString target = QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz");
    writeFile(target, package);
    EXPECT_EQ(awaitTask(downloadTavoUpdate(offer)), target);
    EXPECT_EQ(server.count("GET", "/r/astro-430000-linux.tar.gz"), 0);

    writeFile(target, package.left(4000)); // a different size: an old or broken copy
    EXPECT_EQ(awaitTask(downloadTavoUpdate(offer)), target);
    EXPECT_EQ(server.count("GET", "/r/astro-430000-linux.tar.gz"), 1);
    EXPECT_EQ(fileBytes(target), package);
}

TEST_F(SelfUpdate, FailedDownloadsLeaveNoPackage)
{
    const QByteArray package = QByteArray(5000, 'r');
    struct Case
    {
        const char *what;
        int status;
        QByteArray body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"short of size", 200, package.left(4990), "incomplete download"},
        {"longer than size", 200, package + QByteArray(100000, 'x'), "larger than announced"},
        {"not found", 404, R"({"detail": "Not found"})", "HTTP 404"},
    };
    for (const auto &c : cases) {
        FakeServer server;
        server.on("GET", "/r/astro-430000-linux.tar.gz", c.status, c.body.toStdString());
        try {
            awaitTask(downloadTavoUpdate(offerOf(package, server)));
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const TavoUpdateError &error) {
            EXPECT_EQ(error.what(), c.error) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz")))
            << c.what;
    }
}

TEST_F(SelfUpdate, AStalledDownloadFails)
{
    const QByteArray package = QByteArray(5000, 's');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    server.delay("GET", "/r/astro-430000-linux.tar.gz", std::chrono::milliseconds(3000));
    setTavoDownloadStallMs(300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_THROW(awaitTask(downloadTavoUpdate(offerOf(package, server))), TavoUpdateError);
    setTavoDownloadStallMs(30000);
    EXPECT_LT(waited.elapsed(), 2500); // gave up before the answer came
    EXPECT_FALSE(QFileInfo::exists(QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz")));
}

// The tamper matrix, through the start-up check as a user's program runs it: the registry
// offers a release that is wrong in one way. None may be installed: no script starts, the
// program does not end, nothing is recorded as ready, no package stays.
TEST_F(SelfUpdate, TamperedReleasesAreNeverInstalled)
{
    const QByteArray package = QByteArray(40000, 't');
    const QByteArray digest = sha256(package);
    QByteArray flipped = package;
    flipped[1234] = char(flipped[1234] ^ 0x01);
    const SigningKey other;
    QByteArray wrongSignature = key.sign(digest);
    wrongSignature[10] = char(wrongSignature[10] ^ 0x40);
    struct Case
    {
        const char *what;
        QByteArray served;
        QByteArray digest;
        QByteArray signature;
        std::string name = "astro-430000-linux.tar.gz";
        bool plainHttpAllowed = true;
    };
    const std::vector<Case> cases = {
        {"one flipped byte", flipped, digest, key.sign(digest)},
        {"wrong signature", package, digest, wrongSignature},
        {"signed by another key", package, digest, other.sign(digest)},
        {"digest of the tampered file, signed by another key", flipped, sha256(flipped),
         other.sign(sha256(flipped))},
        {"missing signature", package, digest, QByteArray()},
        {"plain http", package, digest, key.sign(digest), "astro-430000-linux.tar.gz", false},
        {"a path in the name", package, digest, key.sign(digest), "..%2Fastro-430000-linux.tar.gz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        resetTavoRegistry();
        resetTavoUpdateRun();
        FakeServer server;
        const std::string path = "/r/" + c.name;
        server.on("GET", "/r/astro-430000-linux.tar.gz", 200, c.served.toStdString());
        server.on("GET", "/r/../astro-430000-linux.tar.gz", 200, c.served.toStdString());
        Json registry = Json::parse(registryWith({"astro", "vastu"}));
        registry["apps"][0]["linux"] = release(430000, server.baseUrl().toStdString() + path,
                                               c.digest, c.signature, package.size());
        server.on("GET", "/static/tavo-apps.json", 200, registry.dump());
        ServerUrl url(server.baseUrl());
        EnvGuard http("RADER_UPDATE_TEST_HTTP",
                      c.plainHttpAllowed ? std::optional<QByteArray>("1") : std::nullopt);
        TestApp app;
        auto *control = app.shell();
        awaitTask(tavoCheckForUpdates(app.context(), control));
        app.prefs().flush();
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(exits, 0);
        EXPECT_FALSE(awaitTask(app.prefs().getString(kTavoUpdateReadyKey)));
        EXPECT_TRUE(QDir(tavoUpdateDir()).entryList(QDir::Files).isEmpty())
            << QDir(tavoUpdateDir()).entryList(QDir::Files).join(", ").toStdString();
        EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), 1); // the check did run
    }
}

// The same check with a good release downloads it, records it and waits for the exit.
TEST_F(SelfUpdate, AGoodReleaseIsDownloadedRecordedAndInstalledAtExit)
{
    const QByteArray package = QByteArray(40000, 'g');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    const TavoUpdate offer = offerOf(package, server);
    Json registry = Json::parse(registryWith({"astro", "vastu"}));
    registry["apps"][0]["linux"] =
        release(430000, offer.url.toStdString(), offer.sha256, offer.signature, package.size());
    server.on("GET", "/static/tavo-apps.json", 200, registry.dump());
    ServerUrl url(server.baseUrl());
    TestApp app;
    awaitTask(tavoCheckForUpdates(app.context(), app.shell()));
    EXPECT_EQ(tavoUpdateCount().value(), 1);
    const auto ready = awaitTask(app.prefs().getString(kTavoUpdateReadyKey));
    ASSERT_TRUE(ready);
    const Json stored = Json::parse(ready->toStdString());
    const JsonView record(stored);
    EXPECT_EQ(record.number("build"), 430000);
    const QString package_path = record.text("path");
    EXPECT_EQ(fileBytes(package_path), package);
    EXPECT_EQ(MessageBar::of(app.shell())->text(),
              "Update downloaded — it installs when you close the app.");
    EXPECT_TRUE(started.empty());
    awaitTask(tavoCheckForUpdates(app.context(), app.shell())); // once per run
    EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), 1);
    EXPECT_EQ(server.count("GET", "/r/astro-430000-linux.tar.gz"), 1);

    runTavoExitInstall(); // what closing the app runs
    app.prefs().flush();
    ASSERT_EQ(started.size(), 1u);
    const QString script = QDir(tavoUpdateDir()).filePath("astro_apply.sh");
    EXPECT_EQ(started.front(), "/bin/sh " + script);
    EXPECT_FALSE(fileBytes(script).contains("\"$exe\" </dev/null")); // no relaunch at exit
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(awaitTask(app.prefs().getInt(kTavoUpdateTriedKey)), 430000);
    runTavoExitInstall(); // once only
    EXPECT_EQ(started.size(), 1u);
}

// At start: an untried ready build is applied once, with relaunch; a tried one is left for
// the check to offer again; one that is not newer, or whose file is gone, is forgotten; a
// package changed since its download is deleted, never run.
TEST_F(SelfUpdate, ReadyBuildsAtStart)
{
    const QByteArray package = QByteArray(3000, 'k');
    const QString path = QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz");
    const QByteArray digest = sha256(package);
    const auto recordFor = [&](qint64 build, const QString &file, const QByteArray &signature) {
        return QString::fromStdString(Json{{"build", build},
                                           {"path", file.toStdString()},
                                           {"sha256", digest.toHex().toStdString()},
                                           {"signature", signature.toHex().toStdString()}}
                                          .dump());
    };
    struct Case
    {
        const char *what;
        QString ready;
        std::optional<qint64> tried;
        QByteArray onDisk;
        bool applies;
        bool keyKept;
    };
    const std::vector<Case> cases = {
        {"untried", recordFor(430000, path, key.sign(digest)), std::nullopt, package, true, true},
        {"tried once", recordFor(430000, path, key.sign(digest)), 430000, package, false, true},
        {"tried an older one", recordFor(430000, path, key.sign(digest)), 429900, package, true,
         true},
        {"not newer", recordFor(kTavoBuild, path, key.sign(digest)), std::nullopt, package, false,
         false},
        {"file gone", recordFor(430000, path + "x", key.sign(digest)), std::nullopt, package, false,
         false},
        {"changed on disk", recordFor(430000, path, key.sign(digest)), std::nullopt, package + "!",
         false, false},
        {"bad JSON", "{build", std::nullopt, package, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        exits = 0;
        TestApp app;
        PrefsStore &prefs = app.prefs();
        awaitTask(tavoCheckForUpdates(app.context(), app.shell())); // the app's own, first
        writeFile(path, c.onDisk);
        awaitTask(prefs.setString(kTavoUpdateReadyKey, c.ready));
        if (c.tried)
            awaitTask(prefs.setInt(kTavoUpdateTriedKey, *c.tried));
        else
            awaitTask(prefs.remove(kTavoUpdateTriedKey));
        EXPECT_EQ(awaitTask(applyPendingTavoUpdate(app.shell(), prefs)), c.applies);
        prefs.flush();
        EXPECT_EQ(started.size(), c.applies ? 1u : 0u);
        EXPECT_EQ(exits, c.applies ? 1 : 0);
        EXPECT_EQ(awaitTask(prefs.getString(kTavoUpdateReadyKey)).has_value(), c.keyKept);
        if (c.applies) {
            EXPECT_EQ(awaitTask(prefs.getInt(kTavoUpdateTriedKey)), 430000);
            EXPECT_TRUE(fileBytes(QDir(tavoUpdateDir()).filePath("astro_apply.sh"))
                            .contains("\"$exe\" </dev/null")); // relaunched
        }
        if (QByteArray(c.what) == "changed on disk") {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
}

TEST_F(SelfUpdate, TheProgressDialogCountsUpAndAFailedDownloadSaysSo)
{
    const QByteArray package = QByteArray(1 << 20, 'd');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    server.delay("GET", "/r/astro-430000-linux.tar.gz", std::chrono::milliseconds(300));
    TestApp app;
    TavoUpdate offer = offerOf(package, server);
    auto running = runTavoUpdate(app.context(), app.shell(), offer);
    ASSERT_TRUE(
        waitUntil([&] { return app.window()->findChild<TavoUpdateDialog *>() != nullptr; }));
    auto *dialog = app.window()->findChild<TavoUpdateDialog *>();
    EXPECT_EQ(dialog->title(), "🌙 Rader");
    EXPECT_EQ(dialog->text(), "Downloading…");
    EXPECT_EQ(dialog->findChild<QProgressBar *>()->maximum(), 0); // no value yet
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_FALSE(dialog->isFinished());
    dialog->setProgress(0.427);
    EXPECT_EQ(dialog->text(), "Downloading…  43%");
    EXPECT_EQ(dialog->findChild<QProgressBar *>()->value(), 427);
    EXPECT_TRUE(awaitTask(std::move(running)));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(waitUntil([&] { return !app.window()->findChild<TavoUpdateDialog *>(); }));

    offer.url = server.baseUrl() + "/r/missing-astro.tar.gz";
    EXPECT_FALSE(awaitTask(runTavoUpdate(app.context(), app.shell(), offer)));
    EXPECT_EQ(MessageBar::of(app.shell())->text(),
              "Could not download — check your internet connection.");
    TavoUpdate sibling = offer;
    sibling.app.id = "vastu";
    EXPECT_FALSE(awaitTask(runTavoUpdate(app.context(), app.shell(), sibling)));
    EXPECT_EQ(started.size(), 1u);
}

TEST(UpdateScript, PowerShellTextIsExactWithApostrophesDoubled)
{
    const QString script = tavoApplyScript(
        "C:\\Users\\O'Brien\\Rader", "C:\\Users\\O'Brien\\Rader\\starhost.exe", 4242, true,
        "C:\\Temp\\tavo_updates\\unpacked_astro", "C:\\Temp\\tavo_updates\\astro-430000.zip");
    const QString expected =
        "$zip = 'C:\\Temp\\tavo_updates\\astro-430000.zip'; $work = "
        "'C:\\Temp\\tavo_updates\\unpacked_astro'; $dest = 'C:\\Users\\O''Brien\\Rader'; $exe = "
        "'C:\\Users\\O''Brien\\Rader\\starhost.exe'\r\n"
        "Wait-Process -Id 4242 -Timeout 120 -ErrorAction SilentlyContinue\r\n"
        "Start-Sleep -Milliseconds 700\r\n"
        "try {\r\n"
        "  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }\r\n"
        "  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop\r\n"
        "  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1\r\n"
        "  if (-not $src) { throw \"empty update\" }\r\n"
        "  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null\r\n"
        "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }\r\n"
        "  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force\r\n"
        "} catch { Add-Content -LiteralPath ($zip + \".log\") -Value (\"\" + (Get-Date) + \" \" + "
        "$_) }\r\n"
        "Start-Process -FilePath $exe\r\n";
    EXPECT_EQ(script, expected);
    const QString quiet = tavoApplyScript("d", "e", 1, false, "w", "z");
    EXPECT_FALSE(quiet.contains("Start-Process"));
    EXPECT_TRUE(quiet.endsWith("$_) }\r\n"));
    EXPECT_FALSE(quiet.contains(QRegularExpression("[^\r]\n")));
}

TEST(UpdateScript, WindowsScriptFileHasAByteOrderMarkAndPowerShellArguments)
{
    const auto script =
        tavoInstallScript(TavoScriptKind::PowerShell, "/tmp/tavo_updates/astro-430000.zip",
                          "/opt/Rader", "/opt/Rader/starhost.exe", 7, true);
    EXPECT_TRUE(script.bytes.startsWith("\xEF\xBB\xBF$zip = "));
    EXPECT_TRUE(script.path.endsWith("astro_apply.ps1"));
    EXPECT_EQ(script.program, "powershell.exe");
    EXPECT_EQ(script.arguments, QStringList({"-NoProfile", "-ExecutionPolicy", "Bypass",
                                             "-WindowStyle", "Hidden", "-File", script.path}));
}

// The Linux script, run for real on a small package: it waits for the process, copies the
// package's top folder over the bundle, removes the package and relaunches; a broken package
// leaves the bundle alone, logs one line and still relaunches.
TEST(UpdateScript, ShellScriptInstallsOverTheBundleAndRelaunches)
{
    QTemporaryDir root;
    const QDir dir(root.path() + "/it's here"); // an apostrophe in every path
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bundle/data")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("build/astro-430000/data")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("updates")));
    writeFile(dir.filePath("bundle/data/app.so"), "old app");
    writeFile(dir.filePath("bundle/keep.txt"), "mine");
    writeFile(dir.filePath("build/astro-430000/data/app.so"), "new app");
    const QString exe = dir.filePath("bundle/starhost");
    writeFile(exe, "#!/bin/sh\necho relaunched >> \"$(dirname \"$0\")/relaunched.txt\"\n");
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    const QString package = dir.filePath("updates/astro-430000-linux.tar.gz");
    ASSERT_EQ(
        QProcess::execute("tar", {"-czf", package, "-C", dir.filePath("build"), "astro-430000"}),
        0);

    QProcess ended; // a process that has ended and been reaped
    ended.start("sh", {"-c", "echo $$"});
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 pid = ended.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    const auto run = [&](const QString &pkg) {
        const auto script =
            tavoInstallScript(TavoScriptKind::Posix, pkg, dir.filePath("bundle"), exe, pid, true);
        writeFile(script.path, script.bytes);
        EXPECT_EQ(script.program, "/bin/sh");
        EXPECT_EQ(QProcess::execute(script.program, script.arguments), 0);
    };
    run(package);
    EXPECT_EQ(fileBytes(dir.filePath("bundle/data/app.so")), "new app");
    EXPECT_EQ(fileBytes(dir.filePath("bundle/keep.txt")), "mine");
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("updates/unpacked_astro")));
    EXPECT_TRUE(waitUntil(
        [&] { return fileBytes(dir.filePath("bundle/relaunched.txt")) == "relaunched\n"; }));

    const QString broken = dir.filePath("updates/astro-430001-linux.tar.gz");
    writeFile(broken, "not a tar file");
    run(broken);
    EXPECT_EQ(fileBytes(dir.filePath("bundle/data/app.so")), "new app");
    const QList<QByteArray> log = fileBytes(broken + ".log").trimmed().split('\n');
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().contains("cannot unpack")) << log.front().toStdString();
    EXPECT_TRUE(QFileInfo::exists(broken)); // kept for a look
    EXPECT_TRUE(waitUntil([&] {
        return fileBytes(dir.filePath("bundle/relaunched.txt")) == "relaunched\nrelaunched\n";
    }));
}

} // namespace

// The progress dialog as a user sees it, for review: nothing cut off in either language.
TEST(UpdatePictures, ProgressDialog)
{
    for (const char *lang : {"en", "hi"}) {
        TestApp app;
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        auto *dialog = new TavoUpdateDialog(app.shell(), builtInTavoApps().front());
        dialog->open();
        dialog->setProgress(0.43);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        for (auto *label : dialog->findChildren<QLabel *>())
            EXPECT_LE(label->sizeHint().width(), dialog->panel()->width()) << lang;
        EXPECT_GT(dialog->findChild<QProgressBar *>()->width(), dialog->panel()->width() / 2);
        const QString name = QStringLiteral("update_progress_%1").arg(QString::fromLatin1(lang));
        const QString path = renderToPng(app.window(), name);
        if (QDir().mkpath(QStringLiteral("/work/shots/selfupdate"))) {
            const QString copy = QStringLiteral("/work/shots/selfupdate/") + name + ".png";
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
        dialog->accept();
    }
}
