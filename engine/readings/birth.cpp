#include "readings/birth.h"

#include "astro/dates.h"
#include "astro/day.h"
#include "readings/local_clock.h"

#include <cmath>
#include <cstdio>

namespace readings {

CastChart castChart(astro::Ephemeris &ephemeris, const BirthInput &birth)
{
    const double jd =
        astro::localJd(birth.place, birth.date, birth.hour * 3600 + birth.minute * 60);
    CastChart out{
        jd, astro::birthChart(ephemeris, jd, birth.place.latitude, birth.place.longitude), {}};
    out.dashas = astro::vimshottari(jd, out.chart.planet(astro::Body::Moon).longitude);
    return out;
}

std::string dashaDate(const BirthInput &birth, double birthJd, double jd)
{
    const LocalClock clock(birth.place.zone, birthJd, birthJd);
    return isoDate(astro::civilFromDays(static_cast<std::int64_t>(
        std::floor((astro::unixFromJd(jd) + clock.offsetSeconds(birthJd)) / 86400.0))));
}

std::string dashaDayShown(const BirthInput &birth, double birthJd, double jd)
{
    const std::string iso = dashaDate(birth, birthJd, jd); // YYYY-MM-DD
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4);
}

// "YYYY-MM-DDTHH:MM:SS" on the birth place's wall clock.
std::string localDateTime(const BirthInput &birth, double jd)
{
    const LocalClock clock(birth.place.zone, jd, jd);
    const std::int64_t secs = clock.localSeconds(jd);
    const std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const auto rest = static_cast<int>(secs - days * 86400);
    char time[24];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02d", rest / 3600, rest / 60 % 60, rest % 60);
    return astro::isoDate(astro::civilFromDays(days)) + time;
}

const astro::Dasha &runningDasha(const std::vector<astro::Dasha> &dashas, double nowJd)
{
    for (const auto &d : dashas)
        if (nowJd >= d.start && nowJd < d.end)
            return d;
    return nowJd < dashas.front().start ? dashas.front() : dashas.back();
}

} // namespace readings
