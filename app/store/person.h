#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class PrefsStore;

// Text pairs in order, as sent in a query.
using TextPairs = std::vector<std::pair<QString, QString>>;

// A stored place or person that cannot be read back.
class StoredFormError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The date part (YYYY-MM-DD) of an ISO 8601 date, optionally followed by a time; none for
// anything else, including dates that do not exist (1990-02-30).
std::optional<QString> isoDatePart(const QString &text);

// A number's shortest decimal form that reads back as the same number, ".0" after a whole
// number: 5 -> "5.0", 5.5 -> "5.5", 77.209 -> "77.209".
QString shortestNumber(double value);

// A birth or Panchang place: a named city, or latitude, longitude and zone with a label.
// A city is a name the engine resolves ("Delhi", as earlier records hold it) or the engine
// atlas's stable id, which then keeps the label the picker showed ("Almora, Uttarakhand,
// India"), the coordinates and the IANA zone. A coordinate place has lat and lon and no city.
struct Place
{
    QString city;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> tz;
    QString label;
    QString zone; // IANA name, for a place from the atlas

    static Place cityPlace(const QString &name);
    static Place coordinates(double lat, double lon, double tz, const QString &label);
    static Place atlasPlace(const QString &id, const QString &label, double lat, double lon,
                            const QString &zone);

    bool isCoordinates() const { return city.isEmpty() && lat.has_value() && lon.has_value(); }
    // The stored form: {"lat", "lon", "tz", "place"}, or {"city"} with, for a place from the
    // atlas, "place", "lat", "lon" and "zone".
    Json toJson() const;
    // The fields a request carries: {"lat", "lon", "tz", "place"} or {"city"}, never both.
    Json requestJson() const;
    // Throws StoredFormError when "lat" or "lon" is there but not a number.
    static Place fromJson(const Json &map);
    // "28.614,77.209,5.5" or the city: places a few metres apart share saved readings.
    QString key() const;
    TextPairs query() const;

    bool operator==(const Place &) const = default;
};

// One person's birth details.
struct Person
{
    QString id;
    QString name;
    QString dob; // YYYY-MM-DD
    QString tob; // HH:MM, 24-hour clock
    Place place;

    Json toJson() const;
    // Throws StoredFormError for a value that is not an object or holds a bad place.
    static Person fromJson(const Json &map);
    QString key() const; // dob|tob|place key
    TextPairs query() const;
    Json body(const QString &lang) const;
    Person copyWith(const QString &newName) const;

    bool operator==(const Person &) const = default;
};

// The people kept on this device and the Panchang place. Every change announces itself
// first and is saved after, so screens never wait for the disk.
class People : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kPeopleKey = "astro.people";
    static constexpr const char *kPanchangPlaceKey = "astro.panchang_place";
    // A stored list that cannot be read is kept under this prefix and a new id, never
    // overwritten, before anything replaces it.
    static constexpr const char *kKeptAsidePrefix = "astro.people.unreadable.";

    explicit People(PrefsStore &prefs, QObject *parent = nullptr);

    const std::vector<Person> &list() const { return _list; }
    const Place &panchangPlace() const { return _panchangPlace; }
    std::optional<Person> byId(const QString &id) const;
    // Microseconds since 1970 in base 36, from the app's clock; never the same twice in one
    // store, even within one millisecond or with the clock pinned.
    QString newId();

    // Reads the stored list and place; people added or changed before it finishes are kept
    // over what was stored.
    QCoro::Task<> load();
    // Where an unreadable stored list was kept this run; empty when there was none.
    const QString &keptAsideKey() const { return _keptAsideKey; }
    bool storedListWasUnreadable() const { return _unreadable; }
    QCoro::Task<> put(Person person);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> setPanchangPlace(Place place);
    // Takes in the name and birth date a sibling app shared (string map with "name", "dob").
    QCoro::Task<> applyTavoProfile(QMap<QString, QString> profile);

    // The stored texts read back; throw StoredFormError for anything unreadable.
    static std::vector<Person> parseList(const QString &text);
    static Place parsePlace(const QString &text);

signals:
    void changed();
    // Once, when the stored list could not be read: the shell tells the user.
    void storedListUnreadable();

private:
    QCoro::Task<> _save();
    void _merge(std::vector<Person> stored);

    PrefsStore &_prefs;
    std::vector<Person> _list;
    Place _panchangPlace = Place::cityPlace(QStringLiteral("Delhi"));
    qint64 _lastIdMicros = 0;
    bool _loaded = false;
    bool _placeChanged = false; // before the load: the user's choice wins over the stored one
    bool _unreadable = false;
    // The store could not be read at all, so the list there was not kept aside either: it is
    // not replaced during this run.
    bool _holdPeopleWrites = false;
    QString _keptAsideKey;
};
