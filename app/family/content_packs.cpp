#include "family/content_packs.h"

#include "api/api.h"
#include "app_context.h"
#include "family/content_fetch.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefs_store.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <memory>

namespace {

constexpr auto kVersionsKey = "tavo.content.versions";
constexpr auto kContentPath = "/static/app-content/astro/";
constexpr int kManifestLimitMs = 20000;
constexpr int kFileLimitMs = 90000;
// A manifest lists a handful of files; a data file is a few hundred kilobytes of JSON.
constexpr qint64 kManifestMaxBytes = 256 * 1024;
constexpr qint64 kFileMaxBytes = qint64(8) << 20;

// The one refresh of this run and the callers waiting for it.
class ContentRun : public QObject
{
    Q_OBJECT
public:
    std::optional<int> count;
signals:
    void finished(int count);
};
std::unique_ptr<ContentRun> &run()
{
    static std::unique_ptr<ContentRun> current;
    return current;
}

qint64 whole(const JsonView &value, std::string_view key)
{
    return qint64(value.number(key).value_or(0));
}

QCoro::Task<Json> _versions(PrefsStore &prefs)
{
    auto reading = prefs.getString(kVersionsKey);
    std::optional<QString> text;
    try {
        text = co_await reading;
    } catch (const PrefsError &) {
        // an unreadable store counts as nothing stored: files are fetched again
    }
    auto versions = Json::parse(text.value_or("").toStdString(), nullptr, false);
    co_return versions.is_object() ? versions : Json::object();
}

QCoro::Task<> _saveVersions(PrefsStore &prefs, const Json &versions)
{
    auto saving = prefs.setString(kVersionsKey, QString::fromStdString(versions.dump()));
    co_await saving;
}

// Writes beside the target and renames, so a reader never sees half a file.
bool writeAtomically(const QString &target, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    const QString part = target + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written)
        return false;
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    return QFile::rename(part, target);
}

QCoro::Task<int> _refresh(TavoContentSource source)
{
    QNetworkAccessManager client;
    const QString base = source.baseUrl + QLatin1String(kContentPath);
    const qint64 minutes = Clock::nowUtc().toSecsSinceEpoch() / 60;
    auto fetchingManifest =
        fetchOnce(client, QUrl(base + QStringLiteral("manifest.json?t=%1").arg(minutes)), {},
                  kManifestLimitMs, kManifestMaxBytes);
    const auto manifestAnswer = co_await fetchingManifest;
    if (!manifestAnswer || manifestAnswer->status != 200)
        co_return 0;
    const auto manifest = Json::parse(manifestAnswer->body.toStdString(), nullptr, false);
    if (!manifest.is_object())
        co_return 0;
    auto readingVersions = _versions(*source.prefs);
    Json versions = co_await readingVersions;

    int count = 0;
    for (const QString &name : tavoContentToFetch(manifest, versions, source.ownBuild)) {
        if (!isSafeContentName(name))
            continue;
        const JsonView entry = JsonView(manifest)["files"][name.toStdString()];
        // The answer may be no longer than the manifest says, nor than any data file.
        const qint64 bytes = whole(entry, "bytes");
        if (bytes <= 0 || bytes > kFileMaxBytes)
            continue;
        auto fetching = fetchOnce(client, QUrl(base + entry.text("path")), {}, kFileLimitMs, bytes);
        const auto file = co_await fetching;
        if (!file || file->status != 200)
            continue;
        if (file->body.size() != bytes)
            continue;
        // Only a whole, well-formed file is stored; its content is for the readers.
        if (!isStrictUtf8(file->body) || !Json::accept(file->body.toStdString()))
            continue;
        if (!writeAtomically(QDir(source.dir).filePath(name), file->body))
            continue;
        versions[name.toStdString()] = whole(entry, "v");
        auto saving = _saveVersions(*source.prefs, versions);
        co_await saving;
        ++count;
    }
    if (count > 0)
        tavoContentVersion().increment();
    co_return count;
}

QCoro::Task<> runAndAnnounce(TavoContentSource source, ContentRun *state)
{
    int count = 0;
    try {
        auto refreshing = _refresh(std::move(source));
        count = co_await refreshing;
    } catch (const std::exception &) {
        // everything here is silent: the next run tries again
    }
    state->count = count;
    emit state->finished(count);
}

} // namespace

QStringList tavoContentToFetch(const Json &manifest, const Json &versions, qint64 ownBuild)
{
    QStringList names;
    const JsonView files = JsonView(manifest)["files"];
    if (!files.isObject())
        return names;
    for (const auto &key : files.keys()) {
        const JsonView entry = files[key];
        if (!entry.isObject())
            continue;
        const qint64 v = whole(entry, "v");
        if (v > ownBuild && v > whole(JsonView(versions), key) &&
            ownBuild >= whole(entry, "min_build"))
            names << QString::fromStdString(key);
    }
    return names;
}

bool isSafeContentName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(u'/') ||
        name.startsWith(u'\\') || (name.size() > 1 && name.at(1) == u':'))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString &segment : name.split(separators))
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    return true;
}

QCoro::Task<int> refreshTavoContent(TavoContentSource source)
{
    auto &state = run();
    if (!state) {
        state = std::make_unique<ContentRun>();
        runAndAnnounce(std::move(source), state.get()); // runs on; callers wait for finished
    }
    if (state->count)
        co_return *state->count;
    const int count = co_await qCoro(state.get(), &ContentRun::finished);
    co_return count;
}

QCoro::Task<int> refreshTavoContent(AppContext &context)
{
    auto refreshing = refreshTavoContent(TavoContentSource{
        .baseUrl = context.api().baseUrl(), .prefs = &context.prefs, .dir = tavoContentDir()});
    co_return co_await refreshing;
}

void restartTavoContentRun()
{
    run().reset();
}

QString tavoContentDir()
{
    return QDir(Paths::appData()).filePath(QStringLiteral("tavo_content"));
}

std::optional<QByteArray> readTavoContent(const QString &dir, const QString &name)
{
    if (!isSafeContentName(name))
        return std::nullopt;
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void TavoContentVersion::increment()
{
    emit changed(++_value);
}

TavoContentVersion &tavoContentVersion()
{
    static TavoContentVersion counter;
    return counter;
}

#include "content_packs.moc"
