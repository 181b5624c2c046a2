/*
 * Turns Julian-day instants into the place's wall-clock seconds, dates and "HH:MM" strings. Every
 * method gets its offset through offsetSeconds, which reuses the offsets the constructor looked up
 * at the span's two ends. localSeconds feeds dateOf, hhmm and when, and each of these divides with
 * floorDiv so that instants before 1970 fall on the right day and minute.
 */
#include "readings/local_clock.h"

#include "astro/dates.h"
#include "astro/timezone.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace readings {

namespace {

// Rounds to the nearest whole second rather than truncating toward zero.
std::int64_t utcSeconds(double jd)
{
    return static_cast<std::int64_t>(std::llround(astro::unixFromJd(jd)));
}

// Division rounded toward minus infinity: C++ `/` truncates toward zero, so -1 / 60 gives 0, while
// floorDiv(-1, 60) gives 0 - 1 = -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

LocalClock::LocalClock(const astro::Zone &zone, double fromJd, double toJd)
    : _zone(zone), _fromOffset(astro::utcOffsetSeconds(zone, utcSeconds(fromJd))),
      _toOffset(astro::utcOffsetSeconds(zone, utcSeconds(toJd)))
{
}

int LocalClock::offsetSeconds(double jd) const
{
    if (_fromOffset == _toOffset)
        return _fromOffset;
    return astro::utcOffsetSeconds(_zone, utcSeconds(jd));
}

std::int64_t LocalClock::localSeconds(double jd) const
{
    return utcSeconds(jd) + offsetSeconds(jd);
}

astro::LocalDate LocalClock::dateOf(double jd) const
{
    return astro::civilFromDays(floorDiv(localSeconds(jd), 86400));
}

std::string LocalClock::hhmm(double jd) const
{
    // Adding 30 s before flooring rounds to the nearest minute, so 07:04:30 becomes 07:05.
    const std::int64_t minutes = floorDiv(localSeconds(jd) + 30, 60);
    const std::int64_t ofDay = ((minutes % 1440) + 1440) % 1440;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(ofDay / 60),
                  static_cast<int>(ofDay % 60));
    return text;
}

std::string LocalClock::zoneLabel(double jd) const
{
    const int offset = offsetSeconds(jd);
    // 19800 s is +05:30; a zone with no name and that offset is also labelled IST.
    if (offset == 19800 && (_zone.name.empty() || _zone.name == "Asia/Kolkata"))
        return "IST";
    // The sign is written separately from the magnitude, so -12600 s gives 210 minutes and
    // "UTC-03:30".
    const int minutes = std::abs(offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

std::string LocalClock::when(double jd, const astro::LocalDate &day, Lang lang) const
{
    // the date of the rounded minute, so 23:59:45 shown as 00:00 carries the next date
    const astro::LocalDate date =
        astro::civilFromDays(floorDiv(floorDiv(localSeconds(jd) + 30, 60), 1440));
    if (date == day)
        return hhmm(jd);
    static constexpr std::array<const char *, 12> kEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::array<const char *, 12> kHi = {"जन",  "फ़र", "मार्च", "अप्रै", "मई", "जून",
                                                         "जुला", "अग", "सित",  "अक्टू", "नव", "दिस"};
    const auto &months = lang == Lang::Hi ? kHi : kEn;
    return hhmm(jd) + ", " + std::to_string(date.day) + " " +
           months[static_cast<std::size_t>(date.month - 1) % 12];
}

} // namespace readings
