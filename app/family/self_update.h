#pragma once

#include "family/build_number.h"
#include "family/tavo_registry.h"
#include "toolkit/hud_dialog.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class AppContext;
class PrefsStore;
class QLabel;
class QProgressBar;

// The program updates itself from the family registry: a newer build of its own platform's
// release is downloaded quietly, checked against the family's signing key, and installed by
// a small script once the program ends (at "Restart now", at exit, or at the next start).

// An update offer for one app of the family. The package must hash to sha256, and signature
// must be the family key's Ed25519 signature over tavoReleaseStatement of the app, this
// system, the build and the digest, before it is installed; the build must be newer than the
// running one.
struct TavoUpdate
{
    TavoApp app;
    qint64 build = 0;
    qint64 size = 0;
    QString url;
    bool install = false;
    QByteArray sha256;    // 32 bytes
    QByteArray signature; // 64 bytes

    bool isSelf() const { return app.id == kTavoSelfId; }
};

// A failed download or install step; the message is for logs, never shown as is.
class TavoUpdateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// This system's name in the registry and in signed release statements.
#ifdef Q_OS_WIN
inline constexpr char kTavoSystem[] = "windows";
#else
inline constexpr char kTavoSystem[] = "linux";
#endif
// No package is larger, whatever its release announces (or when it announces no size).
inline constexpr qint64 kTavoMaxPackageBytes = qint64(512) << 20;

// What the family signs for one release, byte for byte (scripts/tavo-release writes the
// same): "TAVO release\napp: <id>\nsystem: <linux|windows>\nbuild: <n>\nsha256: <hex>\n",
// the digest in lower-case hex. A signature thus never vouches for another build, app or
// system's package.
QByteArray tavoReleaseStatement(const QString &appId, const QString &system, qint64 build,
                                const QByteArray &sha256);

inline constexpr char kTavoUpdateReadyKey[] = "tavo.update.ready";
inline constexpr char kTavoUpdateTriedKey[] = "tavo.update.tried";

// One download of a package, shared by every caller while it runs: the quiet download of
// the start-up check and the apps page's "Update" fetch it once, never side by side.
class TavoDownload : public QObject
{
    Q_OBJECT
public:
    QString url;
    QByteArray sha256;
    bool done = false;
    QString path;      // when done without error
    std::string error; // when done with one

signals:
    void progressed(double fraction);
    void finished();
};

// The number of offers the last check found; the title-bar button badges it.
class TavoUpdateCount : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }
    void set(int value);

signals:
    void changed(int value);
    // The start-up check has ended.
    void checkFinished();

private:
    int _value = 0;
};
TavoUpdateCount &tavoUpdateCount();

// The start-up check, started by a control after its first frame; runs at most once per run
// (a call while it runs completes with it). Messages go to the control's window while it is
// shown.
QCoro::Task<> tavoCheckForUpdates(AppContext &context, QWidget *control);
QCoro::Task<std::optional<TavoUpdate>> tavoSelfUpdate(bool force = false);
// This program offers no updates of its sibling apps.
QCoro::Task<std::vector<TavoUpdate>> tavoOtherUpdates();
// The offer of the app's release for this system when it is newer than currentBuild, comes
// from an https address, is not larger than a package may be, and carries a digest and a
// valid signature of its statement. No Android offers.
std::optional<TavoUpdate> tavoOffer(const TavoApp &app, qint64 currentBuild,
                                    const QStringList &abis, bool android, bool install = false);
// Downloads the program's own update with a progress dialog and installs it, restarting
// the program; false (with a message) when it could not be downloaded.
QCoro::Task<bool> runTavoUpdate(AppContext &context, QWidget *anchor, TavoUpdate update);
// The build's date in Indian Standard Time, DD-MM-YYYY.
QString tavoBuildDate(qint64 build);

// The family's Ed25519 public key (32 bytes): RADER_UPDATE_PUBLIC_KEY, else
// "update_public_key" in settings.json, else the built-in key; each as 64 hex digits.
QByteArray tavoUpdatePublicKey();
// Whether an offer may come from this address: https only. A test may allow plain http to a
// loopback address by setting RADER_UPDATE_TEST_HTTP=1; other hosts stay refused.
bool isTavoOfferUrl(const QString &url);

// The steps of the check, public for their tests.
// The update folder: tavo_updates in the user's cache folder, private to the user (see
// Paths::privateFolder); empty when it cannot be made private, and then nothing downloads.
QString tavoUpdateDir();
// The package's file name from its address; empty when refused (".", "..", a slash or a
// backslash in it, nothing at all).
QString tavoPackageName(const QString &url);
// Downloads the package into the update folder (reusing a complete one that verifies) and
// returns its path; progress gets fractions 0…1. A call while the same package downloads
// joins that download. Throws TavoUpdateError: "HTTP <status>", "incomplete download",
// "larger than announced", "larger than allowed", "package does not verify", and transport
// failures. A package that does not verify is deleted.
QCoro::Task<QString> downloadTavoUpdate(TavoUpdate update,
                                        std::function<void(double)> progress = {});
// Installs a ready package left by an earlier run, once per build: true when the install
// started (the program is then ending).
QCoro::Task<bool> applyPendingTavoUpdate(QWidget *control, PrefsStore &prefs);
// Writes and starts the install script for a package that verifies; a package that does not
// is deleted and false returned. With relaunch the program then ends.
bool applyTavoUpdate(const QString &package, const TavoUpdate &update, bool relaunch);
// Installs the package when the app exits (replacing an earlier registration).
void installTavoUpdateOnExit(const QString &package, const TavoUpdate &update);
// Runs the install registered for the exit, once; the app's aboutToQuit calls it.
void runTavoExitInstall();

// How an install is started and how the program ends for it. Tests replace them; an empty
// member restores the real one.
struct TavoInstallHooks
{
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    std::function<void()> exitNow;
};
void setTavoInstallHooks(TavoInstallHooks hooks);
// How long a download may wait for its answer and then for each further byte (30 s; tests
// shorten it).
void setTavoDownloadStallMs(int ms);
// The ceiling of a package's size (kTavoMaxPackageBytes; tests lower it).
void setTavoMaxPackageBytes(qint64 bytes);
// Back to the state of a fresh start: the check may run again, no exit install (tests).
void resetTavoUpdateRun();

// The modal progress of runTavoUpdate: neither a tap outside nor Escape closes it.
class TavoUpdateDialog : public HudDialog
{
    Q_OBJECT
public:
    TavoUpdateDialog(QWidget *anchor, const TavoApp &app);
    // A fraction 0…1; the bar runs without a value until the first report.
    void setProgress(double fraction);
    QString text() const;

protected:
    void dismiss() override {}

private:
    QLabel *_text;
    QProgressBar *_bar;
};
