#include "family/tavo_profile.h"

#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/prefs_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

struct ProfileState
{
    bool syncing = false;
    std::optional<TavoLinkIn> initialLink;
    std::function<bool(const QUrl &)> opener;
};

ProfileState &state()
{
    static ProfileState profile;
    return profile;
}

// Observes the application's life cycle for the whole run and syncs on each return to the
// foreground.
class ProfileWatch : public QObject
{
public:
    ProfileWatch(TavoProfileApply apply, QObject *parent)
        : QObject(parent), _apply(std::move(apply))
    {
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState now) {
                    if (now == Qt::ApplicationActive && _was != Qt::ApplicationActive)
                        syncTavoProfile(_apply);
                    _was = now;
                });
    }

private:
    TavoProfileApply _apply;
    Qt::ApplicationState _was = QGuiApplication::applicationState();
};

// A value as text: texts as they are, numbers and flags in their JSON form. Lists and
// objects are left out: no app writes them, and a hostile nesting stays unread.
std::optional<QString> valueText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    if (value.is_null())
        return QString();
    return std::nullopt;
}

} // namespace

QString tavoProfilePath()
{
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("APPDATA");
#else
    // $XDG_CONFIG_HOME, else ~/.config; tests get Qt's private test folder instead.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("TAVO/profile.json"));
}

const QStringList &tavoProfileKeys()
{
    static const QStringList keys = {
        QStringLiteral("name"),     QStringLiteral("dob"),     QStringLiteral("mobile"),
        QStringLiteral("business"), QStringLiteral("vehicle"), QStringLiteral("plot_l"),
        QStringLiteral("plot_b"),   QStringLiteral("bearing"), QStringLiteral("facing")};
    return keys;
}

TavoProfile loadTavoProfile()
{
    const QString path = tavoProfilePath();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kTavoProfileMaxBytes)
        return {};
    const QByteArray bytes = file.read(kTavoProfileMaxBytes + 1);
    if (bytes.size() > kTavoProfileMaxBytes)
        return {};
    TavoProfile profile;
    try {
        const Json document = Json::parse(bytes.toStdString(), nullptr, true, false);
        if (!document.is_object())
            return {};
        for (const auto &[key, value] : document.items())
            if (const auto text = valueText(value))
                profile.insert(QString::fromStdString(key), *text);
    } catch (const std::exception &) {
        return {}; // not JSON: as if there were no profile
    }
    return profile;
}

QCoro::Task<int> shareTavoProfile(TavoProfile details)
{
    Json document = Json::object();
    for (const QString &key : tavoProfileKeys()) {
        const QString value = details.value(key).trimmed();
        if (!value.isEmpty())
            document[key.toStdString()] = value.toStdString();
    }
    document["_at"] = std::to_string(Clock::nowUtc().toMSecsSinceEpoch());
    document["_by"] = kTavoSelfId;
    const int others = int(tavoApps().size()) - 1;
    const QString path = tavoProfilePath();
    if (path.isEmpty())
        co_return others;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return 0;
    // Written whole to a side file and renamed, so a reader never sees half a profile.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        co_return 0;
#ifndef Q_OS_WIN
    // A mobile number and a date of birth: only the user may read them. Set on the side
    // file before a byte is written, and over any looser mode an earlier file had.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        co_return 0;
#endif
    file.write(QByteArray::fromStdString(document.dump()));
    if (!file.commit())
        co_return 0;
    co_return others;
}

QCoro::Task<> syncTavoProfile(TavoProfileApply apply)
{
    auto &s = state();
    if (s.syncing) // the running sync already reads the newest file
        co_return;
    const TavoProfile profile = loadTavoProfile();
    if (profile.isEmpty() || profile.value(QStringLiteral("_by")) == QLatin1String(kTavoSelfId))
        co_return;
    bool isNumber = false;
    qint64 at = profile.value(QStringLiteral("_at")).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        at = 0;
    PrefsStore *prefs = tavoPrefs();
    if (!prefs)
        co_return;
    s.syncing = true;
    try {
        const auto life = prefs->lifetime();
        auto reading = prefs->getInt(QString::fromLatin1(kTavoProfileSeenKey));
        const qint64 seen = (co_await reading).value_or(0);
        if (seen < at && !life.expired()) {
            if (apply)
                apply(profile);
            auto storing = prefs->setInt(QString::fromLatin1(kTavoProfileSeenKey), at);
            co_await storing;
        }
    } catch (const std::exception &) {
        // The store failed: the next return to the foreground tries again.
    }
    s.syncing = false;
}

void watchTavoProfile(TavoProfileApply apply, QObject *owner)
{
    syncTavoProfile(apply);
    new ProfileWatch(std::move(apply), owner);
}

QCoro::Task<TavoLinkIn> initialTavoLink()
{
    co_return state().initialLink.value_or(TavoLinkIn());
}

void setInitialTavoLink(TavoLinkIn link)
{
    state().initialLink = std::move(link);
}

QCoro::Task<QSet<QString>> installedTavoApps()
{
    auto loading = ensureTavoRegistry();
    co_await loading;
    // Siblings cannot be detected on a desktop: every app of the family counts as present.
    QSet<QString> ids;
    for (const auto &app : tavoApps())
        ids.insert(app.id);
    co_return ids;
}

bool openTavoApp(const TavoApp &app)
{
    QUrl url(webUrl(app));
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("do"), QStringLiteral("home"));
    query.addQueryItem(QStringLiteral("from"), QString::fromLatin1(kTavoSelfId));
    url.setQuery(query);
    if (const auto &opener = state().opener)
        return opener(url);
    return Launcher::openUrl(url);
}

void setTavoUrlOpener(std::function<bool(const QUrl &)> opener)
{
    state().opener = std::move(opener);
}

QStringList tavoDeviceAbis()
{
#ifdef Q_OS_WIN
    return {};
#else
    return {QSysInfo::currentCpuArchitecture()};
#endif
}

QString tavoFieldName(const QString &key)
{
    static const QMap<QString, const char *> labels = {
        {QStringLiteral("name"), "Name"},
        {QStringLiteral("dob"), "Date of birth"},
        {QStringLiteral("mobile"), "Mobile"},
        {QStringLiteral("business"), "Business"},
        {QStringLiteral("vehicle"), "Vehicle no."},
        {QStringLiteral("plot_l"), "Plot length (ft)"},
        {QStringLiteral("plot_b"), "Plot breadth (ft)"},
        {QStringLiteral("bearing"), "Bearing (°)"},
        {QStringLiteral("facing"), "Facing"},
    };
    const auto found = labels.constFind(key);
    return rt(found == labels.constEnd() ? key : QString::fromUtf8(found.value()));
}

std::function<TavoProfile()> &tavoProfileOf()
{
    static std::function<TavoProfile()> details = [] { return TavoProfile(); };
    return details;
}
