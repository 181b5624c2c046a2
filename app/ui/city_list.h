#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

class AstroService;

// The city names every place picker offers, shared for the whole run: the built-in list
// until the server's list replaces it.
class CityList : public QObject
{
    Q_OBJECT
public:
    static const QStringList &builtIn();
    const QStringList &names() const { return _names; }
    void setNames(const QStringList &names);

signals:
    void changed();

private:
    QStringList _names = builtIn();
};
CityList &cities();

// Replaces the shared city list with the server's; an empty list or a failure keeps it.
QCoro::Task<> loadCities(AstroService &service);
