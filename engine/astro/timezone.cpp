#include "astro/timezone.h"

#include "astro/dates.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <stdexcept>

namespace astro {

namespace {

QTimeZone qtZone(const Zone &zone)
{
    QTimeZone tz(QByteArray::fromStdString(zone.name));
    if (!tz.isValid())
        throw std::invalid_argument("unknown time zone: " + zone.name);
    return tz;
}

int fixedSeconds(const Zone &zone)
{
    return static_cast<int>(std::lround(zone.fixedHours * 3600));
}

} // namespace

bool isKnownZone(const Zone &zone)
{
    return zone.name.empty() ||
           QTimeZone::isTimeZoneIdAvailable(QByteArray::fromStdString(zone.name));
}

int utcOffsetSeconds(const Zone &zone, std::int64_t utcSeconds)
{
    if (zone.name.empty())
        return fixedSeconds(zone);
    return qtZone(zone).offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc()));
}

std::int64_t localToUtc(const Zone &zone, const LocalDate &date, int secondsOfDay)
{
    const std::int64_t days = daysFromCivil(date) + secondsOfDay / 86400;
    const int rest = secondsOfDay % 86400;
    if (zone.name.empty())
        return days * 86400 + rest - fixedSeconds(zone);
    const LocalDate d = civilFromDays(days);
    const QDateTime local(QDate(d.year, d.month, d.day), QTime(0, 0).addSecs(rest), qtZone(zone));
    return local.toSecsSinceEpoch();
}

LocalDate dateAt(const Zone &zone, std::int64_t utcSeconds)
{
    const std::int64_t local = utcSeconds + utcOffsetSeconds(zone, utcSeconds);
    return civilFromDays(local >= 0 ? local / 86400 : (local - 86399) / 86400);
}

} // namespace astro
