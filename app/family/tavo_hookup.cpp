#include "family/tavo_hookup.h"

#include "app_context.h"
#include "family/tavo_link.h"
#include "screens/person_screen.h"
#include "store/person.h"
#include "toolkit/navigator.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

constexpr double kDefaultLat = 28.61;
constexpr double kDefaultLon = 77.21;
constexpr double kDefaultZone = 5.5;

double numberOr(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

Place linkPlace(const TavoLinkIn &link, const People &people)
{
    const auto &p = link.params;
    if (p.contains(QStringLiteral("lat")) && p.contains(QStringLiteral("lon")))
        return Place::coordinates(numberOr(p.value(QStringLiteral("lat")), kDefaultLat),
                                  numberOr(p.value(QStringLiteral("lon")), kDefaultLon),
                                  numberOr(p.value(QStringLiteral("tz")), kDefaultZone),
                                  p.value(QStringLiteral("place")));
    if (p.contains(QStringLiteral("city")))
        return Place::cityPlace(p.value(QStringLiteral("city")));
    // A city from the atlas comes whole, with its label and coordinates.
    const Place &home = people.panchangPlace();
    return home.isCoordinates() ? Place::cityPlace(home.city) : home;
}

QString linkTime(const QString &tob)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d{1,2}:\d{2}$)"));
    return form.match(tob).hasMatch() ? tob : QStringLiteral("12:00");
}

} // namespace

void hookUpTavo(AppContext &context, TavoTabSelector selectTab)
{
    People &people = context.people();
    QPointer<People> store(&people);
    tavoProfileOf() = [store] {
        TavoProfile details;
        if (!store || store->list().empty())
            return details;
        const Person &first = store->list().front();
        if (!first.name.isEmpty())
            details.insert(QStringLiteral("name"), first.name);
        details.insert(QStringLiteral("dob"), first.dob);
        return details;
    };
    watchTavoProfile(
        [store](const TavoProfile &profile) {
            if (store)
                store->applyTavoProfile(profile);
        },
        &people);
    [](AppContext &context, TavoTabSelector selectTab) -> QCoro::Task<> {
        auto asking = initialTavoLink();
        const TavoLinkIn link = co_await asking;
        auto handling = handleTavoLink(context, selectTab, link);
        co_await handling;
    }(context, selectTab);
    setTavoLinkReceiver([&context, selectTab](TavoLinkIn link) {
        handleTavoLink(context, selectTab, std::move(link));
    });
}

QCoro::Task<> handleTavoLink(AppContext &context, TavoTabSelector selectTab, TavoLinkIn link)
{
    if (link.isEmpty())
        co_return;
    static const QMap<QString, int> tabs = {{QStringLiteral("panchang"), 0},
                                            {QStringLiteral("milan"), 2},
                                            {QStringLiteral("horoscope"), 3},
                                            {QStringLiteral("medini"), 4},
                                            {QStringLiteral("consult"), 5}};
    if (const auto tab = tabs.constFind(link.action); tab != tabs.constEnd()) {
        selectTab(*tab);
        co_return;
    }
    if (link.action != QLatin1String("kundli"))
        co_return;
    People &people = context.people();
    const auto dob = isoDatePart(link.params.value(QStringLiteral("dob")));
    if (!dob) {
        selectTab(1);
        co_return;
    }
    const QString tob = linkTime(link.params.value(QStringLiteral("tob")));
    const QString name = link.params.value(QStringLiteral("name")).trimmed();
    QString id;
    for (const Person &person : people.list())
        if (person.dob == *dob && person.tob == tob && person.name == name) {
            id = person.id;
            break;
        }
    if (id.isEmpty()) {
        id = people.newId();
        QPointer<People> store(&people);
        auto storing = people.put(Person{id, name, *dob, tob, linkPlace(link, people)});
        co_await storing;
        if (!store)
            co_return;
    }
    selectTab(1);
    if (Navigator *navigator = context.navigator) {
        navigator->open(new PersonScreen(context, id));
        qInfo("tavo link: opened the chart of person %s", qPrintable(id));
    }
}
