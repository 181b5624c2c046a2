#include "family/tavo_registry.h"

#include "family/content_packs.h"

#include "api/api.h"
#include "api/local_engine.h"
#include "family/content_packs.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/prefs_store.h"
#include "platform/reply_limit.h"
#include "platform/signal_wait.h"

#include <QApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kFetchLimitMs = 20000;
// Sixteen apps with a few translations each are some tens of kilobytes.
constexpr qint64 kRegistryMaxBytes = qint64(1) << 20;

TavoApp builtIn(const char *id, const char *name, const char *emoji, const char *scheme,
                const char *package, const char *web, const char *about)
{
    return TavoApp{.id = QString::fromUtf8(id),
                   .name = QString::fromUtf8(name),
                   .emoji = QString::fromUtf8(emoji),
                   .scheme = QString::fromUtf8(scheme),
                   .package = QString::fromUtf8(package),
                   .web = QString::fromUtf8(web),
                   .about = QString::fromUtf8(about),
                   .aboutByLanguage = {},
                   .android = std::nullopt,
                   .windows = std::nullopt,
                   .linuxRelease = std::nullopt};
}

// The registry's module state: one per process, touched on the UI thread only.
class RegistryState : public QObject
{
    Q_OBJECT
public:
    std::optional<std::vector<TavoApp>> current;
    bool loaded = false;
    bool loading = false;
    int fetching = 0;
    std::optional<bool> fetchResult;
    PrefsStore *prefs = nullptr;
    std::function<QString()> baseUrl;
    QPointer<QNetworkAccessManager> network;

signals:
    void loadDone();
    void fetchDone(bool accepted);
};

RegistryState &state()
{
    static RegistryState registry;
    return registry;
}

QNetworkAccessManager &network()
{
    auto &s = state();
    if (!s.network) // parented to the application, so it goes before Qt does
        s.network = new QNetworkAccessManager(qApp);
    return *s.network;
}

QCoro::Task<> loadStoredRegistry()
{
    auto &s = state();
    if (PrefsStore *prefs = s.prefs) {
        try {
            auto reading = prefs->getString(QString::fromLatin1(kTavoRegistryKey));
            const auto stored = co_await reading;
            if (stored)
                applyTavoRegistry(*stored); // a copy that no longer decodes is ignored
        } catch (const std::exception &) {
            // An unreadable store leaves the built-in list; the fetch below may still help.
        }
    }
    s.loaded = true;
    s.loading = false;
    emit s.loadDone();
    refreshTavoRegistry();
    if (s.prefs)
        refreshTavoContent(TavoContentSource{
            .baseUrl = tavoServerUrl(), .prefs = s.prefs, .dir = tavoContentDir()});
}

QCoro::Task<bool> fetchRegistry()
{
    auto &s = state();
    const qint64 minutes = Clock::nowUtc().toMSecsSinceEpoch() / 60000;
    QNetworkRequest request(
        QUrl(tavoServerUrl() + QStringLiteral("/static/tavo-apps.json?t=%1").arg(minutes)));
    request.setTransferTimeout(kFetchLimitMs);
    QNetworkReply *reply = network().get(request);
    QTimer::singleShot(kFetchLimitMs, reply, &QNetworkReply::abort);
    limitReplySize(reply, kRegistryMaxBytes);
    co_await reply;
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isReplyTooLarge(reply) || reply->error() != QNetworkReply::NoError || status != 200)
        co_return false;
    const QByteArray body = reply->readAll();
    if (!isStrictUtf8(body))
        co_return false;
    const QString text = QString::fromUtf8(body);
    if (!applyTavoRegistry(text))
        co_return false;
    if (PrefsStore *prefs = s.prefs) {
        try {
            auto storing = prefs->setString(QString::fromLatin1(kTavoRegistryKey), text);
            co_await storing;
        } catch (const std::exception &) {
            // Not kept for the next start; this run already has the list.
        }
    }
    co_return true;
}

} // namespace

TavoApp TavoApp::fromJson(const Json &item)
{
    if (!item.is_object())
        throw std::invalid_argument("registry item is not an object");
    const JsonView view(item);
    TavoApp app;
    app.id = view.text("id");
    app.name = view.text("name");
    app.emoji = view.text("emoji");
    app.scheme = view.text("scheme");
    app.package = view.text("package");
    app.web = view.has("web") ? view.text("web") : app.id;
    app.about = view.text("about");
    const JsonView translated = view["about_t"];
    if (translated.isObject())
        for (const auto &key : translated.keys())
            app.aboutByLanguage.insert(QString::fromStdString(key), translated.text(key));
    if (item.contains("android") && item.at("android").is_object())
        app.android = item.at("android");
    if (item.contains("windows") && item.at("windows").is_object())
        app.windows = item.at("windows");
    if (item.contains("linux") && item.at("linux").is_object())
        app.linuxRelease = item.at("linux");
    return app;
}

const std::vector<TavoApp> &builtInTavoApps()
{
    static const std::vector<TavoApp> apps = {
        builtIn("astro", "Rader", "🌙", "derizadoz", "app.tavo.astro", "derad-udi",
                "Panchang, Kundli, matching, horoscopes and live consultations with astrologers."),
        builtIn("vastu", "Vastu Plot", "🏠", "tavovastu", "app.tavo.vastu", "vastu-plot",
                "Check a plot's facing and room placement by Vastu."),
        builtIn("numero", "Numero", "🔢", "tavonumero", "app.tavo.numero", "numero",
                "Your name, mobile and vehicle numbers read by numerology."),
        builtIn("vahan", "Vahan", "🚗", "tavovahan", "app.tavo.vahan", "vahan",
                "Lucky vehicle numbers and good days for a new vehicle."),
        builtIn("khata", "Khata", "📒", "tavokhata", "app.tavo.khata", "khata",
                "A simple daily ledger for a small business."),
        builtIn("naam", "Naam", "👶", "tavonaam", "app.tavo.naam", "naam",
                "Meaningful baby names by the birth star's letter."),
        builtIn("ratna", "Ratna", "💎", "tavoratna", "app.tavo.ratna", "ratna",
                "Gemstones for your sign and how to wear them."),
        builtIn("mantra", "Mantra", "🕉️", "tavomantra", "app.tavo.mantra", "mantra",
                "Mantras to chant with a mala counter."),
        builtIn("bhajan", "Bhajan", "🎵", "tavobhajan", "app.tavo.bhajan", "bhajan",
                "Devotional songs and aartis, also offline."),
        builtIn("gita", "Gita", "📖", "tavogita", "app.tavo.gita", "gita",
                "The Bhagavad Gita verse by verse with meanings."),
        builtIn("mandir", "Mandir", "🛕", "tavomandir", "app.tavo.mandir", "mandir",
                "Temple timings, darshan and festivals near you."),
        builtIn("vrat", "Vrat", "🪔", "tavovrat", "app.tavo.vrat", "vrat",
                "Fasting days with their stories and rules."),
        builtIn("yoga", "Yoga", "🧘", "tavoyoga", "app.tavo.yoga", "yoga",
                "Daily yoga and breathing routines."),
        builtIn("ayur", "Ayur", "🌿", "tavoayur", "app.tavo.ayur", "ayur",
                "Home remedies and your body type by Ayurveda."),
        builtIn("shubh", "Shubh", "💌", "tavoshubh", "app.tavo.shubh", "shubh",
                "Greeting cards for weddings and festivals in your language."),
        builtIn("sanskrit", "Sanskrit", "🪷", "tavosanskrit", "app.tavo.sanskrit", "sanskrit",
                "Learn Sanskrit words and verses step by step."),
    };
    return apps;
}

std::vector<TavoApp> tavoApps()
{
    const auto &current = state().current;
    return current ? *current : builtInTavoApps();
}

void setTavoApps(std::vector<TavoApp> apps)
{
    if (!apps.empty())
        state().current = std::move(apps);
}

std::optional<TavoApp> tavoAppById(const QString &id)
{
    for (auto &app : tavoApps())
        if (app.id == id)
            return app;
    return std::nullopt;
}

QString webUrl(const TavoApp &app)
{
    return tavoServerUrl() + QStringLiteral("/static/") + app.web + QLatin1Char('/');
}

QString tavoAbout(const TavoApp &app)
{
    const QString translated = app.aboutByLanguage.value(appLang());
    return translated.isEmpty() ? rt(app.about) : translated;
}

void TavoRegistryVersion::bump()
{
    emit changed(++_value);
}

TavoRegistryVersion &tavoRegistryVersion()
{
    static TavoRegistryVersion version;
    return version;
}

void attachTavoFamily(PrefsStore *prefs, std::function<QString()> baseUrl)
{
    state().prefs = prefs;
    state().baseUrl = std::move(baseUrl);
}

void detachTavoFamily()
{
    state().prefs = nullptr;
    state().baseUrl = nullptr;
}

PrefsStore *tavoPrefs()
{
    return state().prefs;
}

QString tavoServerUrl()
{
    const auto &source = state().baseUrl;
    return source ? source() : startupServerSetting().baseUrl;
}

QCoro::Task<> ensureTavoRegistry()
{
    auto &s = state();
    if (s.loaded)
        co_return;
    if (!s.loading) {
        s.loading = true;
        loadStoredRegistry(); // runs on by itself; it announces loadDone
    }
    if (s.loaded)
        co_return;
    NextEmission loaded(&s, &RegistryState::loadDone);
    co_await loaded;
}

QCoro::Task<bool> refreshTavoRegistry(bool force)
{
    auto &s = state();
    if (!force) {
        if (s.fetchResult)
            co_return *s.fetchResult;
        if (s.fetching > 0) {
            NextEmission fetched(&s, &RegistryState::fetchDone);
            co_await fetched;
            co_return s.fetchResult.value_or(false);
        }
    }
    ++s.fetching;
    bool accepted = false;
    try {
        auto fetching = fetchRegistry();
        accepted = co_await fetching;
    } catch (const std::exception &) {
        accepted = false; // a failed fetch leaves the list as it was
    }
    --s.fetching;
    s.fetchResult = accepted;
    emit s.fetchDone(accepted);
    co_return accepted;
}

bool applyTavoRegistry(const QString &text)
{
    std::vector<TavoApp> apps;
    try {
        const Json document = Json::parse(text.toStdString(), nullptr, true, false);
        if (!document.is_object() || !document.contains("apps") || !document["apps"].is_array())
            return false;
        for (const auto &item : document["apps"])
            apps.push_back(TavoApp::fromJson(item));
    } catch (const std::exception &) {
        return false;
    }
    if (apps.size() < 2)
        return false;
    const bool hasSelf = std::any_of(apps.begin(), apps.end(),
                                     [](const TavoApp &app) { return app.id == kTavoSelfId; });
    if (!hasSelf)
        apps.push_back(builtInTavoApps().front());
    setTavoApps(std::move(apps));
    tavoRegistryVersion().bump();
    return true;
}

void resetTavoRegistry()
{
    auto &s = state();
    s.current.reset();
    s.loaded = false;
    s.loading = false;
    s.fetching = 0;
    s.fetchResult.reset();
}

#include "tavo_registry.moc"
