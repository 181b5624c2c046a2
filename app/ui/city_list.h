#pragma once

#include "store/person.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class AstroService;
class People;

// The places every place picker offers, shared for the whole run: the city names (the
// built-in list until the server's list replaces it), the places already used, and the
// search as the user types, which asks the engine's atlas and, when it cannot be reached,
// looks through the places this run already has.
class CityList : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxMatches = 20;
    using Search = std::function<QCoro::Task<std::vector<Place>>(QString typed)>;

    static const QStringList &builtIn();
    const QStringList &names() const { return _names; }
    void setNames(const QStringList &names);

    // Places chosen, stored with a person or found by a search, newest first, one per city.
    const std::vector<Place> &known() const { return _known; }
    void remember(const Place &place);
    // What a picker shows for a city: the label a known place of the atlas gave it, else the
    // name itself.
    QString shownName(const QString &city) const;

    // The engine's search while `owner` lives; none, or a failure, searches offline.
    void setSearch(QObject *owner, Search search);
    QCoro::Task<std::vector<Place>> search(QString typed);
    // The known places and names whose words begin with what was typed, best first.
    std::vector<Place> searchOffline(const QString &typed) const;
    // Forgets the places and the search (tests start afresh).
    void reset();

signals:
    void changed();

private:
    QStringList _names = builtIn();
    std::vector<Place> _known;
    QPointer<QObject> _searchOwner;
    Search _search;
};
CityList &cities();

// Replaces the shared city list with the server's; an empty list or a failure keeps it.
QCoro::Task<> loadCities(AstroService &service);
// Pickers search the engine through `service` while `owner` lives, and know the places of
// the people kept on this computer.
void connectPlaces(QObject *owner, AstroService &service, People &people);
