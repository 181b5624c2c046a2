#pragma once

#include "api/api.h"
#include "store/person.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class PrefsStore;

// Today's date in India (UTC + 5:30) as YYYY-MM-DD, from the app's clock, whatever the
// computer's time zone.
QString isoDay();
// Today's date at a place as YYYY-MM-DD, from the app's clock: by the place's time zone when
// it has one (a place from the atlas, or coordinates with their offset), else India's.
QString isoDayAt(const Place &place);

// The result of a cached call: the answer, and whether it is the copy saved on this device.
struct Reading
{
    Json data;
    bool offline = false;
    // The server language the request carried; empty when the answer does not depend on it.
    QString lang = {};
    // The language of a saved copy shown in place of one in `lang`; empty when it is `lang`.
    QString copyLang = {};
};

// The last answer of every reading, kept in the preferences store:
//   "astro.cache." + key   the answer's JSON text
//   "astro.cache.index"    the keys with a copy, least recently stored first, at most 60
// A key that leaves the index has its copy deleted. Stores run one at a time in the order
// they were started, so two readings fetched at once both end up in the index.
class ReadingCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 60;
    static constexpr const char *kIndexKey = "astro.cache.index";
    static constexpr const char *kEntryPrefix = "astro.cache.";

    explicit ReadingCache(PrefsStore &prefs);

    // Queued; failures of the store end that store silently.
    void store(QString key, Json answer);
    // None when absent, unreadable or not a JSON object.
    QCoro::Task<std::optional<Json>> load(QString key);
    // Resolves once every store started so far has been applied.
    QCoro::Task<> whenIdle();

signals:
    void idle();

private:
    QCoro::Task<> _drain();
    QCoro::Task<> _apply(QString key, Json answer);

    PrefsStore &_prefs;
    // The cache can outlive the store (a reading finishing as the app closes); nothing
    // reaches the store once it has gone.
    std::weak_ptr<void> _prefsLife;
    std::deque<std::pair<QString, Json>> _pending;
    bool _draining = false;
};

// The Idempotency-Key of each user action that moves money or starts a consultation. A
// retry of the same action (the same operation and inputs) sends the same key, so the
// server carries the action out once even when its first answer never arrived. A definite
// answer (done, or refused with a status below 500) ends the action; so do kHoldSeconds
// without a try, after which the same inputs make a new action.
class ActionKeys
{
public:
    static constexpr int kHoldSeconds = 600;

    // The action's key: the one of its last try, or a new random one.
    QString keyFor(const QString &action);
    void settle(const QString &action);

private:
    struct Held
    {
        QString key;
        QDateTime lastTry;
    };
    QHash<QString, Held> _held;
};

// How the numbers are computed, as chosen in Settings: the ayanamsa, the lunar node and the
// sunrise rule go with every reading; the dasha year with the dasha tree. The built-in choice (Lahiri, mean node, the Sun's centre, 365.25
// days) is sent as nothing and keeps the keys saved copies had before, so the engine's own
// options apply; any other choice goes with the request and into its cache key, so a saved
// copy never shows another profile's numbers.
struct CalcProfile
{
    QString ayanamsa = QStringLiteral("lahiri"); // lahiri, raman, kp, chitrapaksha
    QString node = QStringLiteral("mean");       // mean, true
    QString sunrise = QStringLiteral("centre");  // centre, limb
    QString dashaYear = QStringLiteral("365.25"); // 365.25, 360
    // How charts are drawn (south, north, east): on screen and in PDFs, so it goes only with
    // PDF requests and never into a reading's key.
    QString chartStyle = QStringLiteral("south");

    // The part of the cache key for the readings; empty for the built-in choice.
    QString key() const;
    // The request fields that differ from the built-in choice.
    std::vector<std::pair<QString, QString>> fields() const;
    // "Lahiri · mean node · Sun's centre at the horizon", in the app's language.
    QString label() const;
    bool operator==(const CalcProfile &) const = default;
};

// The app's whole vocabulary of server calls. Readings return a Reading and keep their last
// answer for offline use; account, wallet and consultation calls are never cached.
// Cache keys are parts joined by "|": the operation, its inputs, and where the answer
// depends on them the server language and the Indian date.
class AstroService
{
public:
    AstroService(Api &api, PrefsStore &prefs);

    Api &api() const { return _api; }
    ReadingCache &cache() const { return *_cache; }

    QCoro::Task<Reading> panchang(QString date, Place place);
    QCoro::Task<Reading> muhurta(QString activity, QString start, int days, QString city);
    QCoro::Task<Reading> medini(QString date, QString city);
    QCoro::Task<Reading> mediniYear(int year, QString city);
    // The forecast for "today" at the city's place; `day` is that date, so that a saved copy
    // is never shown for another day or city.
    QCoro::Task<Reading> horoscope(QString period, QString city, QString day);
    QCoro::Task<Reading> kundli(Person person);
    QCoro::Task<Reading> report(QString kind, Person person);
    QCoro::Task<Reading> deepReport(Person person);
    QCoro::Task<Reading> remedies(Person person);
    QCoro::Task<Reading> varshaphal(Person person, int year);
    QCoro::Task<Reading> milan(Person a, Person b);
    QCoro::Task<Reading> meta();
    // The engine atlas's best matches for what the user typed, state and country in the app's
    // language; never cached (offline, pickers search the places they already have).
    QCoro::Task<std::vector<Place>> places(QString typed);
    // The dasha tree ("vimshottari" or "yogini") with the first-level period `maha` and its
    // sub-period `antar` opened; the running ones when absent.
    QCoro::Task<Reading> dasha(Person person, QString system, std::optional<int> maha = {},
                               std::optional<int> antar = {});
    QCoro::Task<Reading> strength(Person person);

    const CalcProfile &profile() const { return _profile; }
    // Takes effect for the next request; saved under "settings.profile.*".
    QCoro::Task<> setProfile(CalcProfile profile);
    // The saved choice, at start-up.
    QCoro::Task<> loadProfile();

    QCoro::Task<Json> account();
    QCoro::Task<Json> login(QString emailOrPhone, QString password);
    // Ends the session on the server, so the token is worthless from then on.
    QCoro::Task<Json> logout();
    QCoro::Task<Json> registerAccount(Json fields); // "register" is a C++ keyword
    QCoro::Task<Json> astrologers();
    QCoro::Task<Json> reports();
    QCoro::Task<Json> consults();
    QCoro::Task<Json> wallet();
    QCoro::Task<Json> topup(double amount);
    QCoro::Task<Json> buyReport(qint64 reportId, Person person);
    QCoro::Task<Json> startConsult(qint64 astrologerId, std::optional<Person> seeker);
    QCoro::Task<Json> consult(qint64 consultId, qint64 after);
    QCoro::Task<Json> send(qint64 consultId, QString text, qint64 after);
    QCoro::Task<Json> endConsult(qint64 consultId);
    QCoro::Task<Json> rate(qint64 consultId, int rating, QString review);
    QCoro::Task<Json> pro();
    QCoro::Task<Json> proOnline(bool online);
    QCoro::Task<Json> proProfile(Json fields);
    QCoro::Task<Json> proConsult(qint64 consultId, qint64 after);
    QCoro::Task<Json> proSend(qint64 consultId, QString text, qint64 after);
    QCoro::Task<Json> proEnd(qint64 consultId);

    // The full URL of a PDF report; no request is made.
    QString pdfUrl(const QString &kind, const Person &person,
                   std::optional<int> year = std::nullopt) const;
    // Another PDF link (a bought report's) with the chosen chart style.
    QString styledPdfUrl(const QString &url) const;
    // The PDF's bytes; a page instead of a PDF means the report needs a signed-in account.
    QCoro::Task<QByteArray> pdf(QString url);

    // Server first; on a server error (>= 500) or no connection, the saved copy, and with
    // none in `lang` the copy saved in another server language.
    // An answer that was not a JSON object is shown (as {}) but never saved over a copy.
    using KeyFor = std::function<QString(const QString &lang)>;
    QCoro::Task<Reading> _cached(KeyFor keyFor, QCoro::Task<Api::Decoded> fetch, QString lang);
    QCoro::Task<Reading> _cached(QString key, QCoro::Task<Api::Decoded> fetch);
    void _store(QString key, Json answer);
    // A POST that acts once however often it is retried: see ActionKeys.
    QCoro::Task<Json> _postOnce(QString action, QString path, Json body);
    QCoro::Task<std::optional<Json>> _load(QString key);

    // The profile's fields added to a query or a body, and its part added to a cache key.
    Query _profiled(Query query) const;
    Json _profiled(Json body) const;
    QString _profiled(const QString &key) const;

private:
    Api &_api;
    PrefsStore &_prefs;
    CalcProfile _profile;
    std::shared_ptr<ReadingCache> _cache;
    std::shared_ptr<ActionKeys> _keys = std::make_shared<ActionKeys>();
    // Expires with the service: a profile read or save still running then touches nothing.
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};
