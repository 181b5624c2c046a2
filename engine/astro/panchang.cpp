#include "astro/panchang.h"

#include "astro/chart_facts.h"
#include "astro/lunar_calendar.h"

#include <algorithm>

namespace astro {

int karanaName(int karana)
{
    if (karana == 0)
        return 0;
    if (karana >= 57)
        return 8 + (karana - 57);
    return 1 + (karana - 1) % 7;
}

Panchang computePanchang(Ephemeris &ephemeris, const LocalDate &date, const Location &place,
                         PanchangParts parts)
{
    Panchang p;
    p.frame = dayFrame(ephemeris, date, place);
    const double rise = p.frame.sunrise;
    p.sunriseSky = skyAt(ephemeris, rise);
    p.nakshatra = limbSpan(ephemeris, Limb::Nakshatra, rise, p.sunriseSky);
    if (parts.limbEnds) {
        p.tithi = limbSpan(ephemeris, Limb::Tithi, rise, p.sunriseSky);
        p.yoga = limbSpan(ephemeris, Limb::Yoga, rise, p.sunriseSky);
        p.karana = limbSpan(ephemeris, Limb::Karana, rise, p.sunriseSky);
    } else {
        const double next = p.frame.nextSunrise;
        p.tithi = {limbIndex(Limb::Tithi, p.sunriseSky), rise, next};
        p.yoga = {limbIndex(Limb::Yoga, p.sunriseSky), rise, next};
        p.karana = {limbIndex(Limb::Karana, p.sunriseSky), rise, next};
    }
    p.moonSign = signOf(p.sunriseSky.moon.longitude);
    p.sunSign = signOf(p.sunriseSky.sun.longitude);
    p.periods = dayPeriods(p.frame);
    p.dayChoghadiya = choghadiyas(p.frame, false);
    p.nightChoghadiya = choghadiyas(p.frame, true);
    p.horas = horas(p.frame);

    if (parts.varjyam) {
        // The nakshatra before the sunrise one can still have its Varjyam after sunrise,
        // and the one after can have it before the next sunrise.
        const Window day{rise, p.frame.nextSunrise};
        const double width = p.nakshatra.end - p.nakshatra.start;
        auto consider = [&](int nakshatra, double start, double end) {
            const Window w = varjyamOf(nakshatra, start, end);
            if (w.overlaps(day))
                p.varjyam.push_back(w);
        };
        const int before = (p.nakshatra.index + 26) % 27;
        const double beforeStart = limbCrossing(ephemeris, Limb::Nakshatra, before * kNakshatraSpan,
                                                p.nakshatra.start - width);
        consider(before, beforeStart, p.nakshatra.start);
        consider(p.nakshatra.index, p.nakshatra.start, p.nakshatra.end);
        double start = p.nakshatra.end;
        int nakshatra = (p.nakshatra.index + 1) % 27;
        while (start < p.frame.nextSunrise) {
            const double end = limbCrossing(ephemeris, Limb::Nakshatra,
                                            ((nakshatra + 1) % 27) * kNakshatraSpan, start + width);
            consider(nakshatra, start, end);
            start = end;
            nakshatra = (nakshatra + 1) % 27;
        }
    }

    if (parts.seasons) {
        Seasons seasons;
        for (const auto &m : lunarMonths(ephemeris, rise, rise))
            if (rise >= m.newMoon && rise < m.nextNewMoon) {
                seasons.lunarMonth = m.month;
                seasons.adhika = m.adhika;
            }
        const double sun = p.sunriseSky.sun.longitude;
        auto combust = [&](Body body) {
            const BodyPosition at = ephemeris.position(body, rise);
            return isCombust(body, at.longitude, sun, at.speed < 0);
        };
        seasons.jupiterCombust = combust(Body::Jupiter);
        seasons.venusCombust = combust(Body::Venus);
        p.seasons = seasons;
    }

    if (parts.lagna) {
        double from = rise;
        while (from < p.frame.nextSunrise) {
            // probe half a second into the sign so that the boundary itself is never re-found
            const Span s =
                lagnaSpan(ephemeris, from + 0.5 / 86400, place.latitude, place.longitude);
            p.lagna.push_back({s.index, {from, std::min(s.end, p.frame.nextSunrise)}});
            from = s.end;
        }
    }
    return p;
}

} // namespace astro
