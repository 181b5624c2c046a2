#include "ui/city_list.h"

#include "api/astro_service.h"
#include "platform/json_view.h"
#include "store/person.h"

#include <algorithm>

const QStringList &CityList::builtIn()
{
    static const QStringList names = {
        QStringLiteral("Ahmedabad"), QStringLiteral("Amritsar"),   QStringLiteral("Bengaluru"),
        QStringLiteral("Bhopal"),    QStringLiteral("Chandigarh"), QStringLiteral("Chennai"),
        QStringLiteral("Delhi"),     QStringLiteral("Gurugram"),   QStringLiteral("Guwahati"),
        QStringLiteral("Haridwar"),  QStringLiteral("Hyderabad"),  QStringLiteral("Jaipur"),
        QStringLiteral("Kanpur"),    QStringLiteral("Kolkata"),    QStringLiteral("Lucknow"),
        QStringLiteral("Mumbai"),    QStringLiteral("Nagpur"),     QStringLiteral("Pataudi"),
        QStringLiteral("Patna"),     QStringLiteral("Pune"),       QStringLiteral("Surat"),
        QStringLiteral("Tirupati"),  QStringLiteral("Ujjain"),     QStringLiteral("Varanasi"),
    };
    return names;
}

void CityList::setNames(const QStringList &names)
{
    if (names == _names)
        return;
    _names = names;
    emit changed();
}

void CityList::remember(const Place &place)
{
    if (place.isCoordinates() || place.city.isEmpty())
        return;
    std::erase_if(_known, [&](const Place &p) { return p.city == place.city; });
    _known.insert(_known.begin(), place);
    constexpr std::size_t kMaxKnown = 200; // a run's worth of choices and answers
    if (_known.size() > kMaxKnown)
        _known.resize(kMaxKnown);
}

QString CityList::shownName(const QString &city) const
{
    for (const Place &place : _known)
        if (place.city == city && !place.label.isEmpty())
            return place.label;
    return city;
}

void CityList::setSearch(QObject *owner, Search search)
{
    _searchOwner = owner;
    _search = std::move(search);
}

void CityList::reset()
{
    _known.clear();
    _searchOwner = nullptr;
    _search = nullptr;
}

namespace {

// True when a word of `text` begins with `typed` (case and accents aside).
bool wordBegins(const QString &text, const QString &typed)
{
    const auto fold = [](const QString &s) {
        QString out;
        for (const QChar c : s.normalized(QString::NormalizationForm_D))
            if (c.category() != QChar::Mark_NonSpacing)
                out += c.toLower();
        return out;
    };
    const QString hay = fold(text);
    const QString needle = fold(typed);
    for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + 1))
        if (at == 0 || !hay.at(at - 1).isLetterOrNumber())
            return true;
    return false;
}

} // namespace

std::vector<Place> CityList::searchOffline(const QString &typed) const
{
    const QString wanted = typed.trimmed();
    std::vector<Place> out;
    if (wanted.isEmpty())
        return out;
    const auto add = [&](const Place &place) {
        const QString shown = place.label.isEmpty() ? place.city : place.label;
        if (int(out.size()) < kMaxMatches && wordBegins(shown, wanted) &&
            std::none_of(out.begin(), out.end(),
                         [&](const Place &p) { return p.city == place.city; }))
            out.push_back(place);
    };
    for (const Place &place : _known)
        add(place);
    for (const QString &name : _names)
        add(Place::cityPlace(name));
    return out;
}

QCoro::Task<std::vector<Place>> CityList::search(QString typed)
{
    if (typed.trimmed().isEmpty())
        co_return {};
    if (_search && _searchOwner) {
        try {
            auto found = co_await _search(typed.trimmed());
            // Kept newest first, so the answer is there to search offline later.
            for (auto place = found.rbegin(); place != found.rend(); ++place)
                remember(*place);
            co_return found;
        } catch (...) {
            // No engine or a failed answer: the places this run has must do.
        }
    }
    co_return searchOffline(typed);
}

CityList &cities()
{
    static CityList list;
    return list;
}

QCoro::Task<> loadCities(AstroService &service)
{
    QStringList names;
    try {
        const Reading meta = co_await service.meta();
        for (const auto &city : JsonView(meta.data).list("cities"))
            names << city.text();
    } catch (...) {
        co_return; // offline with no saved copy, or a server error: the current list stays
    }
    if (!names.isEmpty())
        cities().setNames(names);
}

void connectPlaces(QObject *owner, AstroService &service, People &people)
{
    cities().setSearch(owner, [&service](QString typed) { return service.places(typed); });
    const auto rememberPeople = [&people] {
        for (const Person &person : people.list())
            cities().remember(person.place);
    };
    QObject::connect(&people, &People::changed, owner, rememberPeople);
    rememberPeople();
}
