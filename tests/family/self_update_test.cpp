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
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // A signature of the release statement, as scripts/tavo-release makes it.
    QByteArray signRelease(qint64 build, const QByteArray &digest, const char *system = "linux",
                           const char *app = "astro") const
    {
        return sign(tavoReleaseStatement(app, system, build, digest));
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
                          .signature = key.signRelease(430000, digest)};
    }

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
    const QByteArray signature = key.signRelease(430000, digest);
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

// The signature vouches for one app, system, build and digest: a signed package of an older
// (or the same) build, one relabelled as another build, one for another system or app, and a
// signature of the bare digest are all refused, as offers and at the install step.
TEST_F(SelfUpdate, OnlyAStatementOfThisReleaseAndANewerBuildCounts)
{
    const QByteArray digest = sha256("package");
    const std::string https = "https://example.org/static/releases/astro/astro.tar.gz";
    struct Case
    {
        const char *what;
        qint64 build; // what the registry says
        QByteArray signature;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"this release", 430000, key.signRelease(430000, digest), true},
        {"an older signed build", kTavoBuild - 500, key.signRelease(kTavoBuild - 500, digest),
         false},
        {"the running build, signed", kTavoBuild, key.signRelease(kTavoBuild, digest), false},
        {"an older build relabelled as newer", 430000, key.signRelease(kTavoBuild - 500, digest),
         false},
        {"another system's release", 430000, key.signRelease(430000, digest, "windows"), false},
        {"another app's release", 430000, key.signRelease(430000, digest, "linux", "vastu"), false},
        {"the bare digest signed", 430000, key.sign(digest), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            tavoOffer(selfWith(release(c.build, https, digest, c.signature)), kTavoBuild, {}, false)
                .has_value(),
            c.offered)
            << c.what;

    // The install step checks again: a package already on disk is not installed when its
    // build is not newer, even with a good signature.
    const QString package = QDir(tavoUpdateDir()).filePath("astro-old-linux.tar.gz");
    writeFile(package, "package");
    TavoUpdate older{.app = selfWith(std::nullopt),
                     .build = kTavoBuild - 500,
                     .sha256 = digest,
                     .signature = key.signRelease(kTavoBuild - 500, digest)};
    EXPECT_FALSE(applyTavoUpdate(package, older, true));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(QFileInfo::exists(package));
}

// Packages wait in a folder of the user's alone: mode 0700 and the user's own. One that is
// open to others, or a link, is replaced (with what was planted in it); one that belongs to
// another user, or sits in a folder others may change, is refused and nothing downloads.
TEST_F(SelfUpdate, TheUpdateFolderIsPrivateOrNotUsed)
{
    const QString dir = tavoUpdateDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_FALSE(dir.startsWith(QDir::tempPath() + "/tavo_updates"));
    const auto modeOf = [](const QString &path) {
        struct stat st = {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st;
    };
    EXPECT_EQ(modeOf(dir).st_mode & 07777, 0700u);
    EXPECT_EQ(modeOf(dir).st_uid, ::getuid());

    // Open to everyone, with a package planted in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    writeFile(QDir(dir).filePath("astro-430000-linux.tar.gz"), "planted");
    EXPECT_EQ(tavoUpdateDir(), dir);
    EXPECT_EQ(modeOf(dir).st_mode & 07777, 0700u);
    EXPECT_TRUE(
        QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // A link to a folder someone else fills.
    QTemporaryDir elsewhere;
    writeFile(QDir(elsewhere.path()).filePath("astro-430000-linux.tar.gz"), "planted");
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir));
    EXPECT_EQ(tavoUpdateDir(), dir);
    EXPECT_FALSE(QFileInfo(dir).isSymLink());
    EXPECT_EQ(modeOf(dir).st_mode & 07777, 0700u);
    EXPECT_EQ(fileBytes(QDir(elsewhere.path()).filePath("astro-430000-linux.tar.gz")), "planted");

    // A folder above that others may write to (and is not sticky like /tmp).
    const QString parent = QFileInfo(dir).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0777), 0);
    EXPECT_EQ(tavoUpdateDir(), "");
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0700), 0);
    EXPECT_EQ(tavoUpdateDir(), dir);

    // Another user's folder: only root can make one here.
    if (::getuid() != 0)
        GTEST_SKIP() << "making another user's folder needs root";
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
    EXPECT_EQ(tavoUpdateDir(), "");
    EXPECT_TRUE(QFileInfo::exists(dir)); // not ours to remove
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, "package");
    try {
        awaitTask(downloadTavoUpdate(offerOf("package", server)));
        ADD_FAILURE() << "downloaded into another user's folder";
    } catch (const TavoUpdateError &error) {
        EXPECT_STREQ(error.what(), "no private update folder");
    }
    EXPECT_EQ(server.count("GET", "/r/astro-430000-linux.tar.gz"), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), ::getuid(), ::getgid()), 0);
}

// A link planted where the download writes is not written through.
TEST_F(SelfUpdate, ALinkAtThePartFileIsNotFollowed)
{
    const QByteArray package = QByteArray(5000, 'l');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("victim");
    const QString part = QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz.part");
    ASSERT_TRUE(QFile::link(victim, part)); // dangling: a tidy-up that lists files misses it
    const QString path = awaitTask(downloadTavoUpdate(offerOf(package, server)));
    EXPECT_EQ(fileBytes(path), package);
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_FALSE(QFileInfo(part).isSymLink());
}

// An answer past the ceiling ends the download, whether the release announced no size or
// one past the ceiling (then there is no offer at all).
TEST_F(SelfUpdate, APackageHasACeilingEvenWithoutAnAnnouncedSize)
{
    setTavoMaxPackageBytes(20000);
    const QByteArray package = QByteArray(50000, 'c');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    TavoUpdate unsized = offerOf(package, server);
    unsized.size = 0;
    try {
        awaitTask(downloadTavoUpdate(unsized));
        ADD_FAILURE() << "no failure";
    } catch (const TavoUpdateError &error) {
        EXPECT_STREQ(error.what(), "larger than allowed");
    }
    EXPECT_TRUE(QDir(tavoUpdateDir()).entryList(QDir::Files).isEmpty());
    const QByteArray digest = sha256(package);
    EXPECT_FALSE(tavoOffer(selfWith(release(430000, "https://x.org/r/astro.tar.gz", digest,
                                            key.signRelease(430000, digest), 50000)),
                           kTavoBuild, {}, false));
    EXPECT_TRUE(tavoOffer(selfWith(release(430000, "https://x.org/r/astro.tar.gz", digest,
                                           key.signRelease(430000, digest), 20000)),
                          kTavoBuild, {}, false));
    setTavoMaxPackageBytes(kTavoMaxPackageBytes);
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

// "Update" pressed while the quiet download runs: one request, both callers get the package
// and the second one sees the progress.
TEST_F(SelfUpdate, ASecondCallerJoinsTheRunningDownload)
{
    const QByteArray package = QByteArray(200000, 'j');
    FakeServer server;
    server.on("GET", "/r/astro-430000-linux.tar.gz", 200, package.toStdString());
    server.delay("GET", "/r/astro-430000-linux.tar.gz", std::chrono::milliseconds(300));
    const TavoUpdate offer = offerOf(package, server);
    std::vector<double> reports;
    auto quiet = downloadTavoUpdate(offer);
    auto pressed = downloadTavoUpdate(offer, [&](double fraction) { reports.push_back(fraction); });
    const QString first = awaitTask(std::move(quiet));
    const QString second = awaitTask(std::move(pressed));
    const QString target = QDir(tavoUpdateDir()).filePath("astro-430000-linux.tar.gz");
    EXPECT_EQ(first, target);
    EXPECT_EQ(second, target);
    EXPECT_EQ(fileBytes(target), package);
    EXPECT_EQ(server.count("GET", "/r/astro-430000-linux.tar.gz"), 1);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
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
    QByteArray wrongSignature = key.signRelease(430000, digest);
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
        {"one flipped byte", flipped, digest, key.signRelease(430000, digest)},
        {"wrong signature", package, digest, wrongSignature},
        {"signed by another key", package, digest, other.signRelease(430000, digest)},
        {"digest of the tampered file, signed by another key", flipped, sha256(flipped),
         other.signRelease(430000, sha256(flipped))},
        {"missing signature", package, digest, QByteArray()},
        {"plain http", package, digest, key.signRelease(430000, digest),
         "astro-430000-linux.tar.gz", false},
        {"a path in the name", package, digest, key.signRelease(430000, digest),
         "..%2Fastro-430000-linux.tar.gz"},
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
    auto *bar = MessageBar::of(app.shell());
    EXPECT_EQ(bar->text(), "Update downloaded — it installs when you close the app.");
    // Time passes: any timer of the bar runs out now. The offer stays until acted on.
    for (auto *timer : bar->findChildren<QTimer *>())
        if (timer->isActive())
            timer->start(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bar->text(), "Update downloaded — it installs when you close the app.");
    EXPECT_TRUE(bar->isVisible());
    QPushButton *restart = nullptr;
    for (auto *button : bar->findChildren<QPushButton *>())
        if (button->text() == "Restart now" && button->isVisible())
            restart = button;
    ASSERT_TRUE(restart);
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
        {"untried", recordFor(430000, path, key.signRelease(430000, digest)), std::nullopt, package,
         true, true},
        {"tried once", recordFor(430000, path, key.signRelease(430000, digest)), 430000, package,
         false, true},
        {"tried an older one", recordFor(430000, path, key.signRelease(430000, digest)), 429900,
         package, true, true},
        {"not newer", recordFor(kTavoBuild, path, key.signRelease(kTavoBuild, digest)),
         std::nullopt, package, false, false},
        {"file gone", recordFor(430000, path + "x", key.signRelease(430000, digest)), std::nullopt,
         package, false, false},
        {"changed on disk", recordFor(430000, path, key.signRelease(430000, digest)), std::nullopt,
         package + "!", false, false},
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
    const QString script =
        tavoApplyScript("C:\\Users\\O'Brien\\Rader", "C:\\Users\\O'Brien\\Rader\\starhost.exe",
                        4242, true, "C:\\Temp\\tavo_updates\\unpacked_astro",
                        "C:\\Temp\\tavo_updates\\astro-430000.zip", "00ff");
    const QString expected =
        "$zip = 'C:\\Temp\\tavo_updates\\astro-430000.zip'; $work = "
        "'C:\\Temp\\tavo_updates\\unpacked_astro'; $dest = 'C:\\Users\\O''Brien\\Rader'; $exe = "
        "'C:\\Users\\O''Brien\\Rader\\starhost.exe'; $sha256 = '00ff'\r\n"
        "Wait-Process -Id 4242 -Timeout 120 -ErrorAction SilentlyContinue\r\n"
        "Start-Sleep -Milliseconds 700\r\n"
        "try {\r\n"
        "  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }\r\n"
        "  [void][IO.Directory]::CreateDirectory($work)\r\n"
        "  $copy = Join-Path $work 'package.zip'; $files = Join-Path $work 'files'\r\n"
        "  Copy-Item -LiteralPath $zip -Destination $copy -Force -ErrorAction Stop\r\n"
        "  if ((Get-FileHash -LiteralPath $copy -Algorithm SHA256).Hash -ne $sha256) { throw "
        "\"package changed\" }\r\n"
        "  Expand-Archive -LiteralPath $copy -DestinationPath $files -Force -ErrorAction Stop\r\n"
        "  $src = Get-ChildItem -LiteralPath $files -Directory | Select-Object -First 1\r\n"
        "  if (-not $src) { throw \"empty update\" }\r\n"
        "  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null\r\n"
        "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }\r\n"
        "  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force\r\n"
        "} catch { Add-Content -LiteralPath ($zip + \".log\") -Value (\"\" + (Get-Date) + \" \" + "
        "$_) }\r\n"
        "Start-Process -FilePath $exe\r\n";
    EXPECT_EQ(script, expected);
    const QString quiet = tavoApplyScript("d", "e", 1, false, "w", "z", "00");
    EXPECT_FALSE(quiet.contains("Start-Process"));
    EXPECT_TRUE(quiet.endsWith("$_) }\r\n"));
    EXPECT_FALSE(quiet.contains(QRegularExpression("[^\r]\n")));
}

TEST(UpdateScript, WindowsScriptFileHasAByteOrderMarkAndPowerShellArguments)
{
    const auto script =
        tavoInstallScript(TavoScriptKind::PowerShell, "/tmp/tavo_updates/astro-430000.zip",
                          sha256("p"), "/opt/Rader", "/opt/Rader/starhost.exe", 7, true);
    EXPECT_TRUE(script.bytes.startsWith("\xEF\xBB\xBF$zip = "));
    EXPECT_TRUE(script.bytes.contains("$sha256 = '" + sha256("p").toHex() + "'"));
    EXPECT_TRUE(script.path.endsWith("astro_apply.ps1"));
    EXPECT_EQ(script.program, "powershell.exe");
    EXPECT_EQ(script.arguments, QStringList({"-NoProfile", "-ExecutionPolicy", "Bypass",
                                             "-WindowStyle", "Hidden", "-File", script.path}));
}

// The Linux script, run for real on a small package: it waits for the process, copies the
// package's top folder over the bundle, removes the package and relaunches; a broken package,
// or one replaced after the program checked it, leaves the bundle alone, logs one line (never
// through a link planted as the log) and still relaunches.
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
    const auto run = [&](const QString &pkg, const QByteArray &digest) {
        const auto script = tavoInstallScript(TavoScriptKind::Posix, pkg, digest,
                                              dir.filePath("bundle"), exe, pid, true);
        writeFile(script.path, script.bytes);
        EXPECT_EQ(script.program, "/bin/sh");
        EXPECT_EQ(QProcess::execute(script.program, script.arguments), 0);
    };
    run(package, sha256(fileBytes(package)));
    EXPECT_EQ(fileBytes(dir.filePath("bundle/data/app.so")), "new app");
    EXPECT_EQ(fileBytes(dir.filePath("bundle/keep.txt")), "mine");
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("updates/unpacked_astro")));
    EXPECT_TRUE(waitUntil(
        [&] { return fileBytes(dir.filePath("bundle/relaunched.txt")) == "relaunched\n"; }));

    const QString broken = dir.filePath("updates/astro-430001-linux.tar.gz");
    writeFile(broken, "not a tar file");
    run(broken, sha256("not a tar file"));
    EXPECT_EQ(fileBytes(dir.filePath("bundle/data/app.so")), "new app");
    const QList<QByteArray> log = fileBytes(broken + ".log").trimmed().split('\n');
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().contains("cannot unpack")) << log.front().toStdString();
    EXPECT_TRUE(QFileInfo::exists(broken)); // kept for a look
    EXPECT_TRUE(waitUntil([&] {
        return fileBytes(dir.filePath("bundle/relaunched.txt")) == "relaunched\nrelaunched\n";
    }));

    // Checked, then swapped for another (well-formed) package while the script waited.
    const QString swapped = dir.filePath("updates/astro-430002-linux.tar.gz");
    writeFile(dir.filePath("build/astro-430000/data/app.so"), "someone else's app");
    ASSERT_EQ(
        QProcess::execute("tar", {"-czf", swapped, "-C", dir.filePath("build"), "astro-430000"}),
        0);
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(QFile::link(victim, swapped + ".log")); // a link planted as the log
    run(swapped, sha256("the package the program checked"));
    EXPECT_EQ(fileBytes(dir.filePath("bundle/data/app.so")), "new app");
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_FALSE(QFileInfo(swapped + ".log").isSymLink());
    EXPECT_TRUE(fileBytes(swapped + ".log").contains("package changed"));
}

} // namespace

// The progress dialog and the restart offer as a user sees them, for review: nothing cut off
// in English, Hindi or Tamil (the longest of the catalog's scripts here).
TEST(UpdatePictures, ProgressDialogAndRestartOffer)
{
    const auto keep = [](const QString &path, const QString &name) {
        if (QDir().mkpath(QStringLiteral("/work/shots/update"))) {
            const QString copy = QStringLiteral("/work/shots/update/") + name + ".png";
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
    };
    for (const char *lang : {"en", "hi", "ta"}) {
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
        const QString suffix = QString::fromLatin1(lang);
        keep(renderToPng(app.window(), "update_progress_" + suffix), "update_progress_" + suffix);
        dialog->accept();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        auto *bar = MessageBar::of(app.shell());
        ASSERT_TRUE(bar);
        bar->showPersistent(
            rt(QStringLiteral("Update downloaded — it installs when you close the app.")),
            rt(QStringLiteral("Restart now")), [] {});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        for (auto *label : bar->findChildren<QLabel *>())
            EXPECT_GE(label->width(), std::min(label->sizeHint().width(), bar->width() / 2))
                << lang;
        for (auto *button : bar->findChildren<QPushButton *>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << lang;
        keep(renderToPng(app.window(), "update_restart_" + suffix), "update_restart_" + suffix);
    }
}
