#include "family/self_update.h"

#include "api/local_engine.h"
#include "app_context.h"
#include "family/tavo_profile.h"
#include "family/update_script.h"
#include "i18n/i18n.h"
#include "platform/package_signature.h"
#include "platform/paths.h"
#include "platform/prefs_store.h"
#include "platform/signal_wait.h"
#include "theme.h"
#include "toolkit/message_bar.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// The family's signing key; its private half never leaves the release machine.
constexpr char kBuiltInPublicKey[] =
    "6b4cec0631cdabc1a066c874af65430d0ad460c8a568f99db50cf977cd26795e";
// How long the download may wait for the answer, and then for each further byte.
constexpr int kStallMs = 30000;
int stallMs = kStallMs;
constexpr int kPendingDelayMs = 1500;
qint64 maxPackageBytes = kTavoMaxPackageBytes;

struct UpdateRun
{
    bool checkRan = false;
    bool checking = false;
    QMetaObject::Connection exitInstall;
    QString exitPackage;
    TavoUpdate exitUpdate;
    TavoInstallHooks hooks;
    std::shared_ptr<TavoDownload> download;
};

UpdateRun &run()
{
    static UpdateRun state;
    return state;
}

// This system's release in the registry.
const std::optional<Json> &platformRelease(const TavoApp &app)
{
#ifdef Q_OS_WIN
    return app.windows;
#else
    return app.linuxRelease;
#endif
}

qint64 wholeNumber(const JsonView &view, std::string_view key)
{
    return static_cast<qint64>(view.number(key).value_or(0)); // truncated, like the registry
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (run().hooks.startDetached)
        return run().hooks.startDetached(program, arguments);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

void exitNow()
{
    // The install about to run must not be started a second time by the exit handler.
    QObject::disconnect(run().exitInstall);
    run().exitInstall = {};
    if (run().hooks.exitNow)
        run().hooks.exitNow();
    else
        QCoreApplication::exit(0);
}

QString readyRecord(const QString &package, const TavoUpdate &update)
{
    const Json record = {{"build", update.build},
                         {"path", package.toStdString()},
                         {"sha256", update.sha256.toHex().toStdString()},
                         {"signature", update.signature.toHex().toStdString()}};
    return QString::fromStdString(record.dump());
}

// The family signed this very release: this app, this system, this build, this digest.
bool signedRelease(const TavoUpdate &update)
{
    return PackageSignature::verifySignature(tavoReleaseStatement(update.app.id,
                                                                  QString::fromLatin1(kTavoSystem),
                                                                  update.build, update.sha256),
                                             update.signature, tavoUpdatePublicKey());
}

// Only a newer build is ever installed: an older signed package is no update.
bool verifies(const QString &path, const TavoUpdate &update)
{
    return update.build > kTavoBuild && signedRelease(update) &&
           PackageSignature::fileMatches(path, update.sha256);
}

// Old packages, their ".part" leftovers and logs go; the script stays.
void tidyUpdateDir(const QString &dir, const QString &keep)
{
    const QString prefix = QString::fromLatin1(kTavoSelfId) + QLatin1Char('-');
    for (const QFileInfo &file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (name.startsWith(prefix) && name != keep && !name.endsWith(QStringLiteral(".ps1")))
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace

namespace {
QCoro::Task<> checkOnce(AppContext &context, QWidget *control);
} // namespace

void TavoUpdateCount::set(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

TavoUpdateCount &tavoUpdateCount()
{
    static TavoUpdateCount count;
    return count;
}

QByteArray tavoUpdatePublicKey()
{
    const auto parsed = [](const QString &text) {
        return PackageSignature::fromStrictHex(text.trimmed(), PackageSignature::kPublicKeyBytes);
    };
    if (const auto fromEnvironment = parsed(qEnvironmentVariable("RADER_UPDATE_PUBLIC_KEY")))
        return *fromEnvironment;
    QFile file(settingsPath());
    if (file.open(QIODevice::ReadOnly)) {
        const auto settings = Json::parse(file.readAll().toStdString(), nullptr, false);
        if (const auto fromSettings = parsed(JsonView(settings).text("update_public_key")))
            return *fromSettings;
    }
    return *parsed(QString::fromLatin1(kBuiltInPublicKey));
}

bool isTavoOfferUrl(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QStringLiteral("https"))
        return true;
    const bool loopback =
        address.host() == QStringLiteral("localhost") || QHostAddress(address.host()).isLoopback();
    return address.scheme() == QStringLiteral("http") && loopback &&
           qEnvironmentVariable("RADER_UPDATE_TEST_HTTP") == QStringLiteral("1");
}

std::optional<TavoUpdate> tavoOffer(const TavoApp &app, qint64 currentBuild,
                                    const QStringList &abis, bool android, bool install)
{
    Q_UNUSED(abis); // only Android releases are per processor
    if (android)
        return std::nullopt;
    const auto &release = platformRelease(app);
    if (!release)
        return std::nullopt;
    const JsonView view(*release);
    const qint64 build = wholeNumber(view, "build");
    const QString url = view.text("zip");
    if (currentBuild >= build || url.isEmpty() || !isTavoOfferUrl(url))
        return std::nullopt;
    // A release that cannot be checked is never offered.
    const auto sha256 =
        PackageSignature::fromStrictHex(view.text("sha256"), PackageSignature::kDigestBytes);
    const auto signature =
        PackageSignature::fromStrictHex(view.text("signature"), PackageSignature::kSignatureBytes);
    if (!sha256 || !signature)
        return std::nullopt;
    TavoUpdate offer{.app = app,
                     .build = build,
                     .size = wholeNumber(view, "size"),
                     .url = url,
                     .install = install,
                     .sha256 = *sha256,
                     .signature = *signature};
    if (offer.size < 0 || offer.size > maxPackageBytes || !signedRelease(offer))
        return std::nullopt;
    return offer;
}

QByteArray tavoReleaseStatement(const QString &appId, const QString &system, qint64 build,
                                const QByteArray &sha256)
{
    return QStringLiteral("TAVO release\napp: %1\nsystem: %2\nbuild: %3\nsha256: %4\n")
        .arg(appId, system, QString::number(build), QString::fromLatin1(sha256.toHex()))
        .toUtf8();
}

QCoro::Task<std::optional<TavoUpdate>> tavoSelfUpdate(bool force)
{
    auto loading = ensureTavoRegistry();
    co_await loading;
    auto refreshing = refreshTavoRegistry(force);
    co_await refreshing;
    const auto self = tavoAppById(QString::fromLatin1(kTavoSelfId));
    if (!self)
        co_return std::nullopt;
    co_return tavoOffer(*self, kTavoBuild, tavoDeviceAbis(), false);
}

QCoro::Task<std::vector<TavoUpdate>> tavoOtherUpdates()
{
    co_return std::vector<TavoUpdate>();
}

QString tavoUpdateDir()
{
    const QString cache = Paths::cache();
    if (cache.isEmpty())
        return {};
    return Paths::privateFolder(QDir(cache).filePath(QStringLiteral("tavo_updates")));
}

QString tavoPackageName(const QString &url)
{
    // The last segment as sent, then decoded: "%2F" must not smuggle a folder in.
    const QString path = QUrl(url).path(QUrl::FullyEncoded);
    const QString name = QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8());
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return name;
}

namespace {

QCoro::Task<QString> fetchPackage(TavoUpdate update, std::function<void(double)> progress)
{
    const QString dir = tavoUpdateDir();
    if (dir.isEmpty())
        throw TavoUpdateError("no private update folder");
    const QString name = tavoPackageName(update.url);
    if (name.isEmpty())
        throw TavoUpdateError("refused package name");
    if (update.size < 0 || update.size > maxPackageBytes)
        throw TavoUpdateError("larger than allowed");
    // An unknown size still has a ceiling.
    const qint64 limit = update.size > 0 ? update.size : maxPackageBytes;
    tidyUpdateDir(dir, name);
    const QString target = QDir(dir).filePath(name);
    const QFileInfo existing(target);
    if (existing.exists() && (update.size == 0 || existing.size() == update.size)) {
        if (verifies(target, update))
            co_return target;
        QFile::remove(target); // not the signed package: fetch it again
    }

    const QString partPath = target + QStringLiteral(".part");
    // A leftover goes, or a link in its place (the link itself, not what it points to); the
    // new file is then made afresh, so nothing planted there is ever written through.
    QFile::remove(partPath);
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw TavoUpdateError("cannot write " + partPath.toStdString());
    // Deleted from the event loop: the reply's own signal resumes this coroutine.
    const std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> client(
        new QNetworkAccessManager, [](QNetworkAccessManager *c) { c->deleteLater(); });
    QNetworkRequest request{QUrl(update.url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Aborts when no byte arrives for this long: before the answer and between chunks.
    request.setTransferTimeout(stallMs);
    QNetworkReply *reply = client->get(request);

    qint64 bytes = 0;
    bool writeFailed = false;
    const auto drain = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (writeFailed || (status.isValid() && status.toInt() != 200))
            return;
        const QByteArray chunk = reply->readAll();
        if (part.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
            return;
        }
        bytes += chunk.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (bytes > limit || (length.isValid() && length.toLongLong() > limit)) {
            reply->abort(); // more than announced, or than any package: never one of ours
            return;
        }
        const qint64 total = length.isValid() ? length.toLongLong() : update.size;
        if (total > 0 && progress)
            progress(std::min(1.0, double(bytes) / double(total)));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    co_await reply;
    drain();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    part.close();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        throw TavoUpdateError("HTTP " + std::to_string(status.toInt()));
    if (writeFailed)
        throw TavoUpdateError("cannot write " + partPath.toStdString());
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (bytes > limit || (length.isValid() && length.toLongLong() > limit)) {
        QFile::remove(partPath);
        throw TavoUpdateError(update.size > 0 ? "larger than announced" : "larger than allowed");
    }
    if (reply->error() != QNetworkReply::NoError || !status.isValid())
        throw TavoUpdateError(reply->errorString().toStdString());
    if (update.size > 0 && bytes != update.size)
        throw TavoUpdateError("incomplete download");
    if (!verifies(partPath, update)) {
        QFile::remove(partPath);
        throw TavoUpdateError("package does not verify");
    }
    QFile::remove(target);
    if (!QFile::rename(partPath, target))
        throw TavoUpdateError("cannot store " + target.toStdString());
    co_return target;
}

QCoro::Task<> runDownload(std::shared_ptr<TavoDownload> job, TavoUpdate update)
{
    try {
        auto fetching = fetchPackage(std::move(update),
                                     [job](double fraction) { emit job->progressed(fraction); });
        job->path = co_await fetching;
    } catch (const std::exception &error) {
        job->error = error.what();
    }
    if (job->path.isEmpty() && job->error.empty())
        job->error = "download failed";
    job->done = true;
    if (run().download == job)
        run().download.reset();
    emit job->finished();
}

} // namespace

QCoro::Task<QString> downloadTavoUpdate(TavoUpdate update, std::function<void(double)> progress)
{
    std::shared_ptr<TavoDownload> job = run().download;
    if (!job || job->url != update.url || job->sha256 != update.sha256) {
        job = std::make_shared<TavoDownload>();
        job->url = update.url;
        job->sha256 = update.sha256;
        run().download = job;
        runDownload(job, std::move(update)); // runs on by itself; it announces finished
    }
    QMetaObject::Connection reports;
    if (progress)
        reports = QObject::connect(job.get(), &TavoDownload::progressed, job.get(), progress);
    if (!job->done) {
        NextEmission finished(job.get(), &TavoDownload::finished);
        co_await finished;
    }
    QObject::disconnect(reports);
    if (!job->error.empty())
        throw TavoUpdateError(job->error);
    // A copy: QCoro moves from a non-const lvalue given to co_return, and every caller that
    // joined this download reads the same path.
    co_return QString(job->path);
}

bool applyTavoUpdate(const QString &package, const TavoUpdate &update, bool relaunch)
{
    // The last check before anything runs: the file may have changed since it was fetched.
    if (!verifies(package, update)) {
        QFile::remove(package);
        return false;
    }
    const QString exe = QCoreApplication::applicationFilePath();
    const TavoInstallScript script =
        tavoInstallScript(kTavoScriptKind, package, update.sha256, QFileInfo(exe).absolutePath(),
                          exe, QCoreApplication::applicationPid(), relaunch);
    QSaveFile file(script.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.bytes) != script.bytes.size() ||
        !file.commit())
        return false;
    if (PrefsStore *prefs = tavoPrefs()) {
        auto storing = prefs->setInt(QString::fromLatin1(kTavoUpdateTriedKey), update.build);
        prefs->flush(); // the program may end right after this
    }
    if (!startDetached(script.program, script.arguments))
        return false;
    if (relaunch)
        exitNow();
    return true;
}

void installTavoUpdateOnExit(const QString &package, const TavoUpdate &update)
{
    QObject::disconnect(run().exitInstall);
    run().exitPackage = package;
    run().exitUpdate = update;
    run().exitInstall =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), runTavoExitInstall);
}

void runTavoExitInstall()
{
    if (!run().exitInstall)
        return;
    QObject::disconnect(run().exitInstall);
    run().exitInstall = {};
    applyTavoUpdate(run().exitPackage, run().exitUpdate, false); // a failure cannot be shown:
                                                                 // the app is ending
}

QCoro::Task<bool> applyPendingTavoUpdate(QWidget *control, PrefsStore &prefs)
{
    QPointer<QWidget> shown(control);
    const std::weak_ptr<void> storeAlive = prefs.lifetime();
    auto reading = prefs.getString(QString::fromLatin1(kTavoUpdateReadyKey));
    const auto text = co_await reading;
    const Json record =
        Json::parse(text.value_or(QStringLiteral("{}")).toStdString(), nullptr, false);
    if (!record.is_object() || storeAlive.expired())
        co_return false;
    const JsonView view(record);
    TavoUpdate update{
        .app = tavoAppById(QString::fromLatin1(kTavoSelfId)).value_or(TavoApp()),
        .build = wholeNumber(view, "build"),
        .sha256 = PackageSignature::fromStrictHex(view.text("sha256"), 32).value_or(QByteArray()),
        .signature =
            PackageSignature::fromStrictHex(view.text("signature"), 64).value_or(QByteArray())};
    const QString path = view.text("path");
    // Only a package in the private update folder (an older version kept them elsewhere).
    const QString dir = tavoUpdateDir();
    const bool ours = !path.isEmpty() && !dir.isEmpty() &&
                      QFileInfo(path).absolutePath() == QFileInfo(dir).absoluteFilePath();
    if (update.build > kTavoBuild && ours && QFileInfo::exists(path)) {
        auto askingTried = prefs.getInt(QString::fromLatin1(kTavoUpdateTriedKey));
        const auto tried = co_await askingTried;
        if (tried == update.build)
            co_return false; // tried once already: the check offers it again instead
        if (shown)
            showMessage(shown, rt(QStringLiteral("Updating to the new version…")));
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(kPendingDelayMs);
        co_await pause;
        if (applyTavoUpdate(path, update, true))
            co_return true;
    }
    if (!storeAlive.expired()) {
        auto removing = prefs.remove(QString::fromLatin1(kTavoUpdateReadyKey));
        co_await removing;
    }
    co_return false;
}

QCoro::Task<> tavoCheckForUpdates(AppContext &context, QWidget *control)
{
    if (run().checkRan) {
        if (run().checking) {
            NextEmission finished(&tavoUpdateCount(), &TavoUpdateCount::checkFinished);
            co_await finished;
        }
        co_return;
    }
    run().checkRan = true;
    run().checking = true;
    try {
        auto checking = checkOnce(context, control);
        co_await checking;
    } catch (const std::exception &) {
        // silent, like every failure of the start-up check
    }
    run().checking = false;
    emit tavoUpdateCount().checkFinished();
}

namespace {

QCoro::Task<> checkOnce(AppContext &context, QWidget *control)
{
    QPointer<QWidget> shown(control);
    if (!shown)
        co_return;
    auto pending = applyPendingTavoUpdate(control, context.prefs);
    if (co_await pending)
        co_return;
    auto asking = tavoSelfUpdate(false);
    const auto update = co_await asking;
    auto askingOthers = tavoOtherUpdates();
    const auto others = co_await askingOthers;
    int count = update ? 1 : 0;
    for (const auto &offer : others)
        count += offer.install ? 0 : 1;
    tavoUpdateCount().set(count);
    if (!update || !shown)
        co_return;
    QString package;
    try {
        auto downloading = downloadTavoUpdate(*update);
        package = co_await downloading;
    } catch (const std::exception &) {
        co_return; // the start-up check fails silently; the current version keeps running
    }
    if (PrefsStore *prefs = tavoPrefs()) {
        auto storing = prefs->setString(QString::fromLatin1(kTavoUpdateReadyKey),
                                        readyRecord(package, *update));
        co_await storing;
    }
    installTavoUpdateOnExit(package, *update);
    if (!shown)
        co_return;
    // Stays until the user acts on it: a restart offer that vanishes is easily missed.
    if (MessageBar *bar = MessageBar::of(shown))
        bar->showPersistent(
            rt(QStringLiteral("Update downloaded — it installs when you close the app.")),
            rt(QStringLiteral("Restart now")),
            [package, offer = *update] { applyTavoUpdate(package, offer, true); });
}

} // namespace

TavoUpdateDialog::TavoUpdateDialog(QWidget *anchor, const TavoApp &app)
    : HudDialog(anchor, app.emoji + QLatin1Char(' ') + app.name, 400),
      _text(new QLabel(rt(QStringLiteral("Downloading…")), this)), _bar(new QProgressBar(this))
{
    _text->setFont(Theme::font(Theme::TextRole::Body));
    QPalette palette = _text->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().onSurface);
    _text->setPalette(palette);
    _bar->setRange(0, 0); // runs without a value until the first report
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    body()->addWidget(_text);
    body()->addWidget(_bar);
}

void TavoUpdateDialog::setProgress(double fraction)
{
    const int percent = qRound(fraction * 100);
    _text->setText(rt(QStringLiteral("Downloading…")) + QStringLiteral("  ") +
                   QString::number(percent) + QLatin1Char('%'));
    _bar->setRange(0, 1000);
    _bar->setValue(qRound(fraction * 1000));
}

QString TavoUpdateDialog::text() const
{
    return _text->text();
}

QCoro::Task<bool> runTavoUpdate(AppContext &, QWidget *anchor, TavoUpdate update)
{
    if (!update.isSelf() || !anchor)
        co_return false;
    QPointer<QWidget> shown(anchor);
    QPointer<TavoUpdateDialog> dialog(new TavoUpdateDialog(anchor, update.app));
    dialog->open();
    QString package;
    try {
        auto downloading = downloadTavoUpdate(update, [dialog](double fraction) {
            if (dialog)
                dialog->setProgress(fraction);
        });
        package = co_await downloading;
    } catch (const std::exception &) {
    }
    if (dialog)
        dialog->accept();
    if (!package.isEmpty() && applyTavoUpdate(package, update, true))
        co_return true;
    if (shown)
        showMessage(shown,
                    rt(QStringLiteral("Could not download — check your internet connection.")));
    co_return false;
}

QString tavoBuildDate(qint64 build)
{
    const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs((build + 330) * 60).date().toString(QStringLiteral("dd-MM-yyyy"));
}

void setTavoInstallHooks(TavoInstallHooks hooks)
{
    run().hooks = std::move(hooks);
}

void setTavoDownloadStallMs(int ms)
{
    stallMs = ms;
}

void setTavoMaxPackageBytes(qint64 bytes)
{
    maxPackageBytes = bytes;
}

void resetTavoUpdateRun()
{
    QObject::disconnect(run().exitInstall);
    run().exitInstall = {};
    run().checkRan = false;
    run().checking = false;
    run().download.reset();
    tavoUpdateCount().set(0);
}
