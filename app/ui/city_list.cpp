#include "ui/city_list.h"

#include "api/astro_service.h"
#include "platform/json_view.h"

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
