#pragma once
// Writes instants as the place's wall-clock times.
#include "astro/types.h"
#include "readings/readings.h"

#include <cstdint>
#include <string>

namespace readings {

class LocalClock
{
public:
    // The offset is looked up at both ends of the span; inside it, only when they differ
    // (a summer-time change), so a day's sixty times cost two zone lookups.
    LocalClock(const astro::Zone &zone, double fromJd, double toJd);

    int offsetSeconds(double jd) const;
    // Local seconds since 1970 (wall clock), rounded to the second.
    std::int64_t localSeconds(double jd) const;
    astro::LocalDate dateOf(double jd) const;
    // "HH:MM", rounded to the nearest minute.
    std::string hhmm(double jd) const;
    // The zone the times are in, as a reader names it: "IST" for India's clock, else the
    // offset from UTC at jd, "UTC+01:00".
    std::string zoneLabel(double jd) const;
    // "HH:MM" on `day`, else "HH:MM, 16 Mar".
    std::string when(double jd, const astro::LocalDate &day, Lang lang) const;

private:
    astro::Zone _zone;
    int _fromOffset = 0;
    int _toOffset = 0;
};

} // namespace readings
