#include "api/astro_service.h"

#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/prefs_store.h"

#include <QCoroSignal>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <array>
#include <cmath>
#include <exception>

namespace {

// Every language the server answers in (engineLang() picks one of them).
const QStringList &engineLangs()
{
    static const QStringList langs{QStringLiteral("en"), QStringLiteral("hi")};
    return langs;
}

QString joinKey(const QStringList &parts)
{
    return parts.join(QLatin1Char('|'));
}

QString number(qint64 value)
{
    return QString::number(value);
}

Query operator+(Query left, const Query &right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

const QString kAstro = QStringLiteral("/api/v1/astro");

// A reading's cache key with the profile's part; the key functions run after an answer
// arrives, when the service may be gone, so they hold the part, not the service.
QString keyed(const QString &part, const QString &key)
{
    return part.isEmpty() ? key : key + QStringLiteral("|p=") + part;
}

} // namespace

QString isoDay()
{
    constexpr qint64 kIndiaOffsetSeconds = 5 * 3600 + 30 * 60;
    return Clock::nowUtc().toUTC().addSecs(kIndiaOffsetSeconds).date().toString(Qt::ISODate);
}

QString isoDayAt(const Place &place)
{
    const QDateTime now = Clock::nowUtc().toUTC();
    if (!place.zone.isEmpty()) {
        const QTimeZone zone(place.zone.toUtf8());
        if (zone.isValid())
            return now.toTimeZone(zone).date().toString(Qt::ISODate);
    }
    if (place.isCoordinates() && place.tz)
        return now.addSecs(qint64(std::lround(*place.tz * 3600))).date().toString(Qt::ISODate);
    return isoDay();
}

ReadingCache::ReadingCache(PrefsStore &prefs) : _prefs(prefs), _prefsLife(prefs.lifetime()) {}

void ReadingCache::store(QString key, Json answer)
{
    if (_prefsLife.expired())
        return;
    _pending.emplace_back(std::move(key), std::move(answer));
    if (!_draining)
        _drain(); // runs on by itself; whenIdle() waits for it
}

QCoro::Task<> ReadingCache::_drain()
{
    QPointer self(this);
    _draining = true;
    while (!_pending.empty()) {
        auto [key, answer] = std::move(_pending.front());
        _pending.pop_front();
        auto applying = _apply(std::move(key), std::move(answer));
        co_await applying;
        if (!self)
            co_return;
        if (_prefsLife.expired())
            _pending.clear(); // nowhere to keep them any more
    }
    _draining = false;
    emit idle();
}

QCoro::Task<> ReadingCache::_apply(QString key, Json answer)
{
    QPointer self(this);
    const auto prefsLife = _prefsLife; // the store can close before a late resume
    if (prefsLife.expired())
        co_return;
    const QString indexKey = QString::fromLatin1(kIndexKey);
    const QString prefix = QString::fromLatin1(kEntryPrefix);
    try {
        auto reading = _prefs.getStringList(indexKey);
        QStringList index = (co_await reading).value_or(QStringList());
        if (!self || prefsLife.expired())
            co_return;
        index.removeAll(key);
        index.append(key);
        while (index.size() > kMaxEntries) {
            auto removing = _prefs.remove(prefix + index.takeFirst());
            co_await removing;
            if (!self || prefsLife.expired())
                co_return;
        }
        auto writing = _prefs.setString(
            prefix + key,
            QString::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace)));
        co_await writing;
        if (!self || prefsLife.expired())
            co_return;
        auto writingIndex = _prefs.setStringList(indexKey, index);
        co_await writingIndex;
    } catch (...) {
        // The caller already has its answer; this copy is simply not kept.
    }
}

QCoro::Task<std::optional<Json>> ReadingCache::load(QString key)
{
    if (_prefsLife.expired())
        co_return std::nullopt; // the app has closed: there is no store to read
    try {
        auto reading = _prefs.getString(QString::fromLatin1(kEntryPrefix) + key);
        const auto text = co_await reading;
        if (!text)
            co_return std::nullopt;
        // A damaged copy nested past what an answer may be is no copy.
        const auto guard = [](int depth, Json::parse_event_t, Json &) {
            if (depth > kMaxAnswerDepth)
                throw std::length_error("nested too deep");
            return true;
        };
        Json value = Json::parse(text->toStdString(), guard, false);
        if (!value.is_object())
            co_return std::nullopt;
        co_return value;
    } catch (...) {
        co_return std::nullopt; // an unreadable store has no copy
    }
}

QCoro::Task<> ReadingCache::whenIdle()
{
    if (_draining)
        co_await qCoro(this, &ReadingCache::idle);
}

QString ActionKeys::keyFor(const QString &action)
{
    const QDateTime now = Clock::nowUtc();
    auto held = _held.find(action);
    if (held == _held.end() || held->lastTry.secsTo(now) > kHoldSeconds)
        held = _held.insert(action, Held{QUuid::createUuid().toString(QUuid::WithoutBraces), now});
    held->lastTry = now;
    return held->key;
}

void ActionKeys::settle(const QString &action)
{
    _held.remove(action);
}

AstroService::AstroService(Api &api, PrefsStore &prefs)
    : _api(api), _prefs(prefs), _cache(std::make_shared<ReadingCache>(prefs))
{
}

QCoro::Task<Reading> AstroService::_cached(QString key, QCoro::Task<Api::Decoded> fetch)
{
    return _cached([key](const QString &) { return key; }, std::move(fetch), QString());
}

QCoro::Task<Reading> AstroService::_cached(KeyFor keyFor, QCoro::Task<Api::Decoded> fetch,
                                           QString lang)
{
    const auto cache = _cache; // the cache outlives this call even if the service does not
    const QString key = keyFor(lang);
    std::exception_ptr serverError;
    try {
        Api::Decoded answer = co_await std::move(fetch);
        if (answer.wasObject)
            cache->store(key, answer.data);
        co_return Reading{std::move(answer.data), false, lang};
    } catch (const ApiException &error) {
        if (error.status() < 500)
            throw; // a refusal or an expired sign-in is never hidden behind a copy
        serverError = std::current_exception();
    } catch (...) {
        // no answer at all: the copy below, or "could not reach"
    }
    auto loading = cache->load(key);
    auto copy = co_await loading;
    if (copy)
        co_return Reading{std::move(*copy), true, lang};
    // After a change of language the copy may exist only in the language it was saved in:
    // better that one, marked as such, than nothing.
    if (!lang.isEmpty()) {
        for (const QString &other : engineLangs()) {
            if (other == lang)
                continue;
            auto loadingOther = cache->load(keyFor(other));
            auto otherCopy = co_await loadingOther;
            if (otherCopy)
                co_return Reading{std::move(*otherCopy), true, lang, other};
        }
    }
    if (serverError)
        std::rethrow_exception(serverError);
    throw ApiException(0, QString::fromUtf8(kNoConnectionText));
}

void AstroService::_store(QString key, Json answer)
{
    _cache->store(std::move(key), std::move(answer));
}

QCoro::Task<std::optional<Json>> AstroService::_load(QString key)
{
    return _cache->load(std::move(key));
}

QCoro::Task<Json> AstroService::_postOnce(QString action, QString path, Json body)
{
    const auto keys = _keys; // the keys outlive this call even if the service does not
    const QString key = keys->keyFor(action);
    try {
        auto posting = _api.postJson(std::move(path), std::move(body),
                                     {{QByteArrayLiteral("Idempotency-Key"), key.toLatin1()}});
        Json answer = co_await posting;
        keys->settle(action);
        co_return answer;
    } catch (const ApiException &error) {
        if (error.status() > 0 && error.status() < 500)
            keys->settle(action); // refused for good: trying again is a new action
        throw;
    }
    // Any other failure left no answer: a retry goes with the same key.
}

QCoro::Task<Reading> AstroService::panchang(QString date, Place place)
{
    const QString lang = engineLang();
    const Query query =
        Query{{QStringLiteral("d"), date}} + place.query() + Query{{QStringLiteral("lang"), lang}};
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("panchang"), date, place.key(), l}));
        },
        _api.getDecoded(kAstro + QStringLiteral("/panchang"), _profiled(query)), lang);
}

QCoro::Task<Reading> AstroService::muhurta(QString activity, QString start, int days, QString city)
{
    return _cached(
        _profiled(joinKey({QStringLiteral("muhurta"), activity, start, number(days), city})),
        _api.getDecoded(kAstro + QStringLiteral("/muhurta"),
                        _profiled(Query{{QStringLiteral("activity"), activity},
                                        {QStringLiteral("start"), start},
                                        {QStringLiteral("days"), number(days)},
                                        {QStringLiteral("city"), city}})));
}

QCoro::Task<Reading> AstroService::medini(QString date, QString city)
{
    return _cached(_profiled(joinKey({QStringLiteral("medini"), date, city})),
                   _api.getDecoded(kAstro + QStringLiteral("/medini"),
                                   _profiled(Query{{QStringLiteral("d"), date},
                                                   {QStringLiteral("city"), city}})));
}

QCoro::Task<Reading> AstroService::mediniYear(int year, QString city)
{
    return _cached(
        _profiled(joinKey({QStringLiteral("medini_year"), number(year), city})),
        _api.getDecoded(kAstro + QStringLiteral("/medini/year"),
                        _profiled(Query{{QStringLiteral("year"), number(year)},
                                        {QStringLiteral("city"), city}})));
}

QCoro::Task<Reading> AstroService::horoscope(QString period, QString city, QString day)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("horoscope"), period, l, city, day}));
        },
        _api.getDecoded(kAstro + QStringLiteral("/horoscope"),
                        _profiled(Query{{QStringLiteral("period"), period},
                                        {QStringLiteral("lang"), lang},
                                        {QStringLiteral("city"), city}})),
        lang);
}

QCoro::Task<Reading> AstroService::kundli(Person person)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("kundli"), person.key(), l}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/kundli"), _profiled(person.body(lang))), lang);
}

QCoro::Task<Reading> AstroService::report(QString kind, Person person)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("report"), kind, person.key(), l, isoDay()}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/report/") + kind, _profiled(person.body(lang))),
        lang);
}

QCoro::Task<Reading> AstroService::deepReport(Person person)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, 
                joinKey({QStringLiteral("deep"), person.key(), person.name, isoDay(), l}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/deep-report"), _profiled(person.body(lang))),
        lang);
}

QCoro::Task<Reading> AstroService::remedies(Person person)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("remedies"), person.key(), person.name, l}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/remedies"), _profiled(person.body(lang))),
        lang);
}

QCoro::Task<Reading> AstroService::varshaphal(Person person, int year)
{
    const QString lang = engineLang();
    Json body = _profiled(person.body(lang));
    body["year"] = year;
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, 
                joinKey({QStringLiteral("varshaphal"), person.key(), number(year), l}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/varshaphal"), std::move(body)), lang);
}

QCoro::Task<Reading> AstroService::milan(Person a, Person b)
{
    const QString lang = engineLang();
    return _cached(
        [=, part = _profile.key()](const QString &l) {
            return keyed(part, joinKey({QStringLiteral("milan"), a.key(), b.key(), l}));
        },
        _api.postDecoded(kAstro + QStringLiteral("/milan"),
                         _profiled(Json{{"a", a.body(lang)}, {"b", b.body(lang)}})),
        lang);
}

QCoro::Task<Reading> AstroService::meta()
{
    return _cached(QStringLiteral("meta"), _api.getDecoded(kAstro + QStringLiteral("/meta")));
}

QCoro::Task<std::vector<Place>> AstroService::places(QString typed)
{
    Query query; // built before the co_await: g++ 12 cannot take braced lists there
    query.emplace_back(QStringLiteral("q"), typed);
    query.emplace_back(QStringLiteral("lang"), appLang());
    const Json answer = co_await _api.get(kAstro + QStringLiteral("/places"), std::move(query));
    std::vector<Place> out;
    for (const auto &item : JsonView(answer).list("places")) {
        const auto lat = item.number("lat");
        const auto lon = item.number("lon");
        if (item.text("id").isEmpty() || !lat || !lon)
            continue; // a place the picker could not keep whole
        out.push_back(
            Place::atlasPlace(item.text("id"), item.text("label"), *lat, *lon, item.text("zone")));
    }
    co_return out;
}

QCoro::Task<Reading> AstroService::dasha(Person person, QString system, std::optional<int> maha,
                                         std::optional<int> antar)
{
    const QString lang = engineLang();
    Json body = _profiled(person.body(lang));
    body["system"] = utf8(system);
    if (_profile.dashaYear != CalcProfile().dashaYear)
        body["dasha_year"] = utf8(_profile.dashaYear);
    if (maha)
        body["maha"] = *maha;
    if (antar)
        body["antar"] = *antar;
    // The running periods move with the date; an opened branch does not, but keeping one
    // rule for both is simpler than telling them apart.
    const QString opened = (maha ? number(*maha) : QStringLiteral("-")) + QLatin1Char('.') +
                           (antar ? number(*antar) : QStringLiteral("-"));
    return _cached(_profiled(joinKey({QStringLiteral("dasha"), system, person.key(), opened,
                                      _profile.dashaYear, isoDay()})),
                   _api.postDecoded(kAstro + QStringLiteral("/dasha"), std::move(body)));
}

QCoro::Task<Reading> AstroService::strength(Person person)
{
    return _cached(_profiled(joinKey({QStringLiteral("strength"), person.key()})),
                   _api.postDecoded(kAstro + QStringLiteral("/strength"),
                                    _profiled(person.body(engineLang()))));
}

QString CalcProfile::key() const
{
    const CalcProfile standard;
    if (ayanamsa == standard.ayanamsa && node == standard.node && sunrise == standard.sunrise)
        return {};
    return ayanamsa + QLatin1Char('/') + node + QLatin1Char('/') + sunrise;
}

std::vector<std::pair<QString, QString>> CalcProfile::fields() const
{
    const CalcProfile standard;
    std::vector<std::pair<QString, QString>> out;
    if (ayanamsa != standard.ayanamsa)
        out.emplace_back(QStringLiteral("ayanamsa"), ayanamsa);
    if (node != standard.node)
        out.emplace_back(QStringLiteral("node"), node);
    if (sunrise != standard.sunrise)
        out.emplace_back(QStringLiteral("sunrise"), sunrise);
    return out;
}

QString CalcProfile::label() const
{
    const QString a = ayanamsa == u"raman"          ? t("Raman")
                      : ayanamsa == u"kp"           ? t("KP")
                      : ayanamsa == u"chitrapaksha" ? t("True Chitrapaksha")
                                                    : t("Lahiri");
    const QString n = node == u"true" ? t("true node") : t("mean node");
    const QString s = sunrise == u"limb" ? t("Sun's upper limb with refraction")
                                         : t("Sun's centre at the horizon");
    return a + QStringLiteral(" · ") + n + QStringLiteral(" · ") + s;
}

Query AstroService::_profiled(Query query) const
{
    for (auto &field : _profile.fields())
        query.push_back(std::move(field));
    return query;
}

Json AstroService::_profiled(Json body) const
{
    for (const auto &[name, value] : _profile.fields())
        body[utf8(name)] = utf8(value);
    return body;
}

QString AstroService::_profiled(const QString &key) const
{
    return keyed(_profile.key(), key);
}

namespace {

constexpr const char *kProfilePrefs[] = {"settings.profile.ayanamsa", "settings.profile.node",
                                         "settings.profile.sunrise", "settings.profile.dasha_year",
                                         "settings.chart_style"};

std::array<QString *, 5> profileFields(CalcProfile &p)
{
    return {&p.ayanamsa, &p.node, &p.sunrise, &p.dashaYear, &p.chartStyle};
}

} // namespace

QCoro::Task<> AstroService::setProfile(CalcProfile profile)
{
    _profile = profile;
    const std::weak_ptr<int> self = _life;
    const auto life = _prefs.lifetime();
    const auto fields = profileFields(profile);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (self.expired() || life.expired())
            co_return;
        auto saving = _prefs.setString(QString::fromLatin1(kProfilePrefs[i]), *fields[i]);
        co_await saving;
    }
}

QCoro::Task<> AstroService::loadProfile()
{
    CalcProfile loaded;
    const CalcProfile before = _profile;
    const std::weak_ptr<int> self = _life;
    const auto life = _prefs.lifetime();
    const auto fields = profileFields(loaded);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (self.expired() || life.expired())
            co_return;
        auto reading = _prefs.getString(QString::fromLatin1(kProfilePrefs[i]));
        if (const auto value = co_await reading; value && !value->isEmpty())
            *fields[i] = *value;
    }
    if (self.expired())
        co_return;
    // A choice made in Settings while the saved one was being read stays.
    if (_profile == before)
        _profile = loaded;
}

QCoro::Task<Json> AstroService::account()
{
    return _api.get(kAstro + QStringLiteral("/account"));
}

QCoro::Task<Json> AstroService::login(QString emailOrPhone, QString password)
{
    return _api.postJson(
        kAstro + QStringLiteral("/account/login"),
        Json{{"email_or_phone", utf8(emailOrPhone.trimmed())}, {"password", utf8(password)}});
}

QCoro::Task<Json> AstroService::logout()
{
    return _api.postJson(kAstro + QStringLiteral("/account/logout"), Json::object());
}

QCoro::Task<Json> AstroService::registerAccount(Json fields)
{
    return _api.postJson(kAstro + QStringLiteral("/account/register"), std::move(fields));
}

QCoro::Task<Json> AstroService::astrologers()
{
    return _api.get(kAstro + QStringLiteral("/astrologers"));
}

QCoro::Task<Json> AstroService::reports()
{
    return _api.get(kAstro + QStringLiteral("/reports"));
}

QCoro::Task<Json> AstroService::consults()
{
    return _api.get(kAstro + QStringLiteral("/consults"));
}

QCoro::Task<Json> AstroService::wallet()
{
    return _api.get(kAstro + QStringLiteral("/wallet"));
}

QCoro::Task<Json> AstroService::topup(double amount)
{
    // Whole rupees travel as a JSON integer, as the amount was typed.
    Json value = amount;
    if (std::isfinite(amount) && std::trunc(amount) == amount && std::fabs(amount) < 1e15)
        value = static_cast<std::int64_t>(amount);
    return _postOnce(QStringLiteral("topup|") + QString::fromStdString(value.dump()),
                     kAstro + QStringLiteral("/wallet/topup"), Json{{"amount", value}});
}

QCoro::Task<Json> AstroService::buyReport(qint64 reportId, Person person)
{
    return _postOnce(joinKey({QStringLiteral("buy"), number(reportId), person.key(), person.name}),
                     kAstro + QStringLiteral("/reports/") + number(reportId) +
                         QStringLiteral("/buy"),
                     person.body(engineLang()));
}

QCoro::Task<Json> AstroService::startConsult(qint64 astrologerId, std::optional<Person> seeker)
{
    Json body{{"astrologer_id", astrologerId}};
    QString action = joinKey({QStringLiteral("start"), number(astrologerId)});
    if (seeker) {
        action = joinKey({action, seeker->key(), seeker->name});
        Json details{
            {"name", utf8(seeker->name)}, {"dob", utf8(seeker->dob)}, {"tob", utf8(seeker->tob)}};
        const Json where = seeker->place.requestJson(); // items() only borrows its object
        for (const auto &[key, value] : where.items())
            details[key] = value;
        body["seeker"] = std::move(details);
    }
    return _postOnce(action, kAstro + QStringLiteral("/consults/start"), std::move(body));
}

QCoro::Task<Json> AstroService::consult(qint64 consultId, qint64 after)
{
    return _api.get(kAstro + QStringLiteral("/consults/") + number(consultId),
                    {{QStringLiteral("after"), number(after)}});
}

QCoro::Task<Json> AstroService::send(qint64 consultId, QString text, qint64 after)
{
    return _api.postJson(kAstro + QStringLiteral("/consults/") + number(consultId) +
                             QStringLiteral("/message"),
                         Json{{"text", utf8(text)}, {"after", after}});
}

QCoro::Task<Json> AstroService::endConsult(qint64 consultId)
{
    return _api.postJson(kAstro + QStringLiteral("/consults/") + number(consultId) +
                             QStringLiteral("/end"),
                         Json::object());
}

QCoro::Task<Json> AstroService::rate(qint64 consultId, int rating, QString review)
{
    return _api.postJson(kAstro + QStringLiteral("/consults/") + number(consultId) +
                             QStringLiteral("/rate"),
                         Json{{"rating", rating}, {"review", utf8(review)}});
}

QCoro::Task<Json> AstroService::pro()
{
    return _api.get(kAstro + QStringLiteral("/pro"));
}

QCoro::Task<Json> AstroService::proOnline(bool online)
{
    return _api.postJson(kAstro + QStringLiteral("/pro/online"), Json{{"online", online}});
}

QCoro::Task<Json> AstroService::proProfile(Json fields)
{
    return _api.postJson(kAstro + QStringLiteral("/pro/profile"), std::move(fields));
}

QCoro::Task<Json> AstroService::proConsult(qint64 consultId, qint64 after)
{
    return _api.get(kAstro + QStringLiteral("/pro/consults/") + number(consultId),
                    {{QStringLiteral("after"), number(after)}});
}

QCoro::Task<Json> AstroService::proSend(qint64 consultId, QString text, qint64 after)
{
    return _api.postJson(kAstro + QStringLiteral("/pro/consults/") + number(consultId) +
                             QStringLiteral("/message"),
                         Json{{"text", utf8(text)}, {"after", after}});
}

QCoro::Task<Json> AstroService::proEnd(qint64 consultId)
{
    return _api.postJson(kAstro + QStringLiteral("/pro/consults/") + number(consultId) +
                             QStringLiteral("/end"),
                         Json::object());
}

QString AstroService::pdfUrl(const QString &kind, const Person &person,
                             std::optional<int> year) const
{
    Query query = person.query() + Query{{QStringLiteral("lang"), engineLang()}};
    if (year)
        query.emplace_back(QStringLiteral("year"), number(*year));
    // Part of the URL, so a PDF in another style is never taken for this one.
    if (_profile.chartStyle != CalcProfile().chartStyle)
        query.emplace_back(QStringLiteral("chart_style"), _profile.chartStyle);
    return _api._uri(kAstro + QStringLiteral("/pdf/") + kind, _profiled(query))
        .toString(QUrl::FullyEncoded);
}

QString AstroService::styledPdfUrl(const QString &url) const
{
    if (_profile.chartStyle == CalcProfile().chartStyle)
        return url;
    QUrl styled(url);
    QUrlQuery query(styled);
    query.removeAllQueryItems(QStringLiteral("chart_style"));
    query.addQueryItem(QStringLiteral("chart_style"), _profile.chartStyle);
    styled.setQuery(query);
    return styled.toString(QUrl::FullyEncoded);
}

QCoro::Task<QByteArray> AstroService::pdf(QString url)
{
    auto fetching = _api.getBytes(url);
    const Download download = co_await fetching;
    if (!download.contentType.contains(QLatin1String("pdf"), Qt::CaseInsensitive))
        throw ApiException(401, QStringLiteral("Please sign in to your Rader account."));
    co_return download.bytes;
}
