#include "store/person.h"

#include "platform/clock.h"
#include "platform/prefs_store.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>

#include <charconv>

namespace {

const QString kDelhi = QStringLiteral("Delhi");
const QString kNoon = QStringLiteral("12:00");
constexpr double kIndiaZone = 5.5;

// Absent and null read the same in stored objects.
const Json *present(const Json &map, const char *key)
{
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

double numberAt(const Json &map, const char *key)
{
    const Json *value = present(map, key);
    if (!value || !value->is_number())
        throw StoredFormError(std::string("\"") + key + "\" is not a number");
    return value->get<double>();
}

QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

QString dumpText(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// People are a list of objects holding one place object: a stored text nested much deeper is
// damaged, and reading it in full (printing or copying recurse once per level) could
// exhaust the stack at every start.
constexpr int kMaxStoredDepth = 32;

Json parseText(const QString &text)
{
    const auto guard = [](int depth, Json::parse_event_t, Json &) {
        if (depth > kMaxStoredDepth)
            throw StoredFormError("nested too deep");
        return true;
    };
    Json value = Json::parse(text.toStdString(), guard, false);
    if (value.is_discarded())
        throw StoredFormError("not JSON");
    return value;
}

} // namespace

// The date part of an ISO 8601 date, optionally followed by a time; none for anything else,
// including dates that do not exist (1990-02-30).
std::optional<QString> isoDatePart(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?)"
                       R"((?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (!QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
             .isValid())
        return std::nullopt;
    if (match.hasCaptured(4) && (match.captured(4).toInt() > 23 || match.captured(5).toInt() > 59 ||
                                 (match.hasCaptured(6) && match.captured(6).toInt() > 59)))
        return std::nullopt;
    return text.left(10);
}

QString shortestNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) // not 1e+21, inf or nan
        text += ".0";
    return QString::fromStdString(text);
}

Place Place::cityPlace(const QString &name)
{
    return Place{name, std::nullopt, std::nullopt, std::nullopt, name};
}

Place Place::coordinates(double lat, double lon, double tz, const QString &label)
{
    return Place{QString(), lat, lon, tz, label};
}

Place Place::atlasPlace(const QString &id, const QString &label, double lat, double lon,
                        const QString &zone)
{
    return Place{id, lat, lon, std::nullopt, label, zone};
}

Json Place::toJson() const
{
    if (!isCoordinates()) {
        Json out{{"city", city.toStdString()}};
        // A place from the atlas keeps what the picker showed and where it lies, so the record
        // reads the same offline and tells the place apart from others of its name.
        if (!label.isEmpty() && label != city)
            out["place"] = label.toStdString();
        if (lat && lon) {
            out["lat"] = *lat;
            out["lon"] = *lon;
        }
        if (!zone.isEmpty())
            out["zone"] = zone.toStdString();
        return out;
    }
    return requestJson();
}

Json Place::requestJson() const
{
    if (!isCoordinates())
        return Json{{"city", city.toStdString()}};
    return Json{{"lat", *lat},
                {"lon", *lon},
                {"tz", tz.value_or(kIndiaZone)},
                {"place", label.toStdString()}};
}

Place Place::fromJson(const Json &map)
{
    if (!map.is_object())
        throw StoredFormError("a place is not an object");
    if (const Json *id = present(map, "city"); id && !jsonText(*id).isEmpty()) {
        // A city: by name as earlier records hold it, or from the atlas with its label,
        // coordinates and zone.
        Place place = cityPlace(jsonText(*id));
        if (const Json *label = present(map, "place"); label && !jsonText(*label).isEmpty())
            place.label = jsonText(*label);
        if (present(map, "lat") && present(map, "lon")) {
            place.lat = numberAt(map, "lat");
            place.lon = numberAt(map, "lon");
        }
        place.zone = JsonView(map).text("zone");
        return place;
    }
    if (present(map, "lat") && present(map, "lon")) {
        const double lat = numberAt(map, "lat");
        const double lon = numberAt(map, "lon");
        const double tz = present(map, "tz") ? numberAt(map, "tz") : kIndiaZone;
        return coordinates(lat, lon, tz, JsonView(map).text("place"));
    }
    const Json *name = present(map, "city");
    return cityPlace(name ? jsonText(*name) : kDelhi);
}

QString Place::key() const
{
    if (!isCoordinates())
        return city;
    return fixed3(*lat) + QLatin1Char(',') + fixed3(*lon) + QLatin1Char(',') +
           shortestNumber(tz.value_or(kIndiaZone));
}

TextPairs Place::query() const
{
    if (!isCoordinates())
        return {{QStringLiteral("city"), city}};
    return {{QStringLiteral("lat"), shortestNumber(*lat)},
            {QStringLiteral("lon"), shortestNumber(*lon)},
            {QStringLiteral("tz"), shortestNumber(tz.value_or(kIndiaZone))},
            {QStringLiteral("place"), label}};
}

Json Person::toJson() const
{
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"dob", dob.toStdString()},
                {"tob", tob.toStdString()},
                {"place", place.toJson()}};
}

Person Person::fromJson(const Json &map)
{
    if (!map.is_object())
        throw StoredFormError("a person is not an object");
    const JsonView view(map);
    const Json *tob = present(map, "tob");
    const Json *place = present(map, "place");
    return Person{view.text("id"), view.text("name"), view.text("dob"),
                  tob ? jsonText(*tob) : kNoon, Place::fromJson(place ? *place : Json::object())};
}

QString Person::key() const
{
    return dob + QLatin1Char('|') + tob + QLatin1Char('|') + place.key();
}

TextPairs Person::query() const
{
    TextPairs items{
        {QStringLiteral("name"), name}, {QStringLiteral("dob"), dob}, {QStringLiteral("tob"), tob}};
    for (auto &item : place.query())
        items.push_back(std::move(item));
    return items;
}

Json Person::body(const QString &lang) const
{
    Json body{{"name", name.toStdString()},
              {"dob", dob.toStdString()},
              {"tob", tob.toStdString()},
              {"lang", lang.toStdString()}};
    const Json where = place.requestJson(); // items() only borrows its object
    for (const auto &[key, value] : where.items())
        body[key] = value;
    return body;
}

Person Person::copyWith(const QString &newName) const
{
    Person copy = *this;
    copy.name = newName;
    return copy;
}

People::People(PrefsStore &prefs, QObject *parent) : QObject(parent), _prefs(prefs) {}

std::optional<Person> People::byId(const QString &id) const
{
    for (const auto &person : _list)
        if (person.id == id)
            return person;
    return std::nullopt;
}

QString People::newId()
{
    qint64 micros = Clock::nowUtc().toMSecsSinceEpoch() * 1000;
    if (micros <= _lastIdMicros)
        micros = _lastIdMicros + 1;
    _lastIdMicros = micros;
    return QString::number(micros, 36);
}

std::vector<Person> People::parseList(const QString &text)
{
    const Json stored = parseText(text);
    if (!stored.is_array())
        throw StoredFormError("people are not a list");
    std::vector<Person> list;
    list.reserve(stored.size());
    for (const auto &item : stored)
        list.push_back(Person::fromJson(item));
    return list;
}

Place People::parsePlace(const QString &text)
{
    return Place::fromJson(parseText(text));
}

QCoro::Task<> People::load()
{
    QPointer self(this);
    const QString peopleKey = QString::fromLatin1(kPeopleKey);
    // Both reads are queued at once, ahead of any save made while they run.
    auto readingPeople = _prefs.getString(peopleKey);
    auto readingPlace = _prefs.getString(QString::fromLatin1(kPanchangPlaceKey));
    std::optional<QString> text;
    bool readable = true;
    try {
        text = co_await readingPeople;
    } catch (...) {
        readable = false;
    }
    if (!self)
        co_return;
    std::optional<std::vector<Person>> stored;
    if (readable) {
        try {
            stored = parseList(text.value_or(QStringLiteral("[]")));
        } catch (...) {
            // kept aside below
        }
    }
    const bool addedEarly = !_list.empty();
    if (stored) {
        _merge(std::move(*stored));
    } else {
        _unreadable = true;
        _keptAsideKey = QString::fromLatin1(kKeptAsidePrefix) + newId();
        bool keptAside = false;
        try {
            if (text) {
                // Queued before any later save, so the text is safe before it is replaced.
                auto keeping = _prefs.setString(_keptAsideKey, *text);
                co_await keeping;
                keptAside = true;
            } else if (!addedEarly) {
                // The row could not even be read: move it aside as it is. An early save has
                // already replaced it when people were added before the load.
                auto moving = _prefs.rename(peopleKey, _keptAsideKey);
                keptAside = co_await moving;
            }
        } catch (...) {
            // not kept aside: handled below
        }
        if (!self)
            co_return;
        if (!keptAside) {
            _keptAsideKey.clear();
            _holdPeopleWrites = !addedEarly; // never replace a list that was not kept
        }
    }
    try {
        const auto place = co_await readingPlace;
        if (!self)
            co_return;
        if (place && !_placeChanged)
            _panchangPlace = parsePlace(*place);
    } catch (...) {
        // The place keeps its value (at start-up Delhi). The store's fault is not the
        // user's to see.
    }
    if (!self)
        co_return;
    _loaded = true;
    if (_unreadable)
        emit storedListUnreadable();
    emit changed();
    // What was saved before the load holds only the early people, and a damaged list that
    // is now kept aside is replaced at once: the next start reads a good list and does not
    // tell the user, or keep another copy, again.
    if ((stored && addedEarly) || (_unreadable && !_holdPeopleWrites)) {
        auto saving = _save();
        co_await saving;
    }
}

void People::_merge(std::vector<Person> stored)
{
    for (auto &person : _list) {
        const auto found = std::find_if(stored.begin(), stored.end(),
                                        [&](const Person &p) { return p.id == person.id; });
        if (found != stored.end())
            *found = std::move(person);
        else
            stored.push_back(std::move(person));
    }
    _list = std::move(stored);
}

QCoro::Task<> People::_save()
{
    Json list = Json::array();
    for (const auto &person : _list)
        list.push_back(person.toJson());
    // Both writes are queued now, in order, so the last save queued holds every change.
    std::optional<QCoro::Task<>> people;
    if (!_holdPeopleWrites)
        people = _prefs.setString(QString::fromLatin1(kPeopleKey), dumpText(list));
    auto place =
        _prefs.setString(QString::fromLatin1(kPanchangPlaceKey), dumpText(_panchangPlace.toJson()));
    try {
        if (people)
            co_await *people;
    } catch (...) {
        // kept in memory for this run
    }
    try {
        co_await place;
    } catch (...) {
        // as above
    }
}

QCoro::Task<> People::put(Person person)
{
    const auto found = std::find_if(_list.begin(), _list.end(),
                                    [&](const Person &p) { return p.id == person.id; });
    if (found != _list.end())
        *found = std::move(person);
    else
        _list.push_back(std::move(person));
    emit changed();
    auto saving = _save();
    co_await saving;
}

QCoro::Task<> People::remove(QString id)
{
    std::erase_if(_list, [&](const Person &p) { return p.id == id; });
    emit changed();
    auto saving = _save();
    co_await saving;
}

QCoro::Task<> People::setPanchangPlace(Place place)
{
    if (!_loaded)
        _placeChanged = true;
    _panchangPlace = std::move(place);
    emit changed();
    auto saving = _save();
    co_await saving;
}

QCoro::Task<> People::applyTavoProfile(QMap<QString, QString> profile)
{
    const QString name = profile.value(QStringLiteral("name")).trimmed();
    const auto dob = isoDatePart(profile.value(QStringLiteral("dob")).trimmed());
    if (!dob)
        co_return;
    if (_list.empty()) {
        auto adding = put(Person{newId(), name, *dob, kNoon, _panchangPlace});
        co_await adding;
        co_return;
    }
    const Person &first = _list.front();
    if (first.dob == *dob && first.name.isEmpty() && !name.isEmpty()) {
        auto naming = put(first.copyWith(name));
        co_await naming;
    }
}
