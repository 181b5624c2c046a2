#include "astro/panchang.h"

#include "astro/lunar_calendar.h"

#include <algorithm>
#include <cmath>

namespace astro {

int karanaName(int karana)
{
    if (karana == 0)
        return 0;
    if (karana >= 57)
        return 8 + (karana - 57);
    return 1 + (karana - 1) % 7;
}

bool isAsta(Body body, double elongation, bool retrograde)
{
    // Almanac asta, calibrated on their published moments (swetest's geocentric longitudes):
    // Venus set 11-12-2025 06:35 IST at 6.4° and rose 01-02-2026 18:27 IST at 6.2°; Jupiter set
    // 18-01-2021 21:30 at 8.1°, rose 13-02-2021 03:21 at 11.5°, set 12-06-2025 19:56 at 8.8°,
    // rose 09-07-2025 04:44 at 10.4°. Retrograde Venus keeps the classical 8 : 10 ratio.
    if (body == Body::Venus)
        return elongation <= (retrograde ? 5.0 : 6.3);
    if (body == Body::Jupiter)
        return elongation <= 10.0;
    return false;
}

namespace {

// The spans of a limb after `first` until the one that holds `until`.
std::vector<Span> limbSteps(Ephemeris &ephemeris, Limb limb, const Span &first, double until)
{
    std::vector<Span> steps{first};
    const int count = limbCount(limb);
    const double width = limbWidth(limb);
    while (steps.back().end < until) {
        const Span last = steps.back();
        const int index = (last.index + 1) % count;
        // the last span's length is a fair guess of the next one's: the Moon's speed drifts
        const double end = limbCrossing(ephemeris, limb, ((index + 1) % count) * width,
                                        last.end + (last.end - last.start));
        steps.push_back({index, last.end, end});
    }
    return steps;
}

// Tithis are pairs of karanas, so their changes come from the karana timeline for free.
std::vector<Span> tithisOf(const std::vector<Span> &karanas)
{
    std::vector<Span> tithis;
    for (const Span &k : karanas) {
        if (!tithis.empty() && tithis.back().index == k.index / 2)
            tithis.back().end = k.end;
        else
            tithis.push_back({k.index / 2, k.start, k.end});
    }
    return tithis;
}

// The limb in force at sunrise with its end; the start search is skipped, the span starts at
// sunrise.
Span spanFromSunrise(Ephemeris &ephemeris, Limb limb, double rise, const Sky &sky)
{
    const int index = limbIndex(limb, sky);
    const double width = limbWidth(limb);
    const double guess = rise + ((index + 1) * width - limbAngle(limb, sky)) / limbRate(limb, sky);
    return {index, rise,
            limbCrossing(ephemeris, limb, ((index + 1) % limbCount(limb)) * width, guess)};
}

double elongation(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

} // namespace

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
    } else if (parts.timeline) {
        // The windows need only the ends: the tithi's comes from its karanas below
        p.yoga = spanFromSunrise(ephemeris, Limb::Yoga, rise, p.sunriseSky);
        p.karana = spanFromSunrise(ephemeris, Limb::Karana, rise, p.sunriseSky);
        p.tithi = {limbIndex(Limb::Tithi, p.sunriseSky), rise, rise};
    } else {
        const double next = p.frame.nextSunrise;
        p.tithi = {limbIndex(Limb::Tithi, p.sunriseSky), rise, next};
        p.yoga = {limbIndex(Limb::Yoga, p.sunriseSky), rise, next};
        p.karana = {limbIndex(Limb::Karana, p.sunriseSky), rise, next};
    }
    if (parts.timeline) {
        const double next = p.frame.nextSunrise;
        p.timeline.karana = limbSteps(ephemeris, Limb::Karana, p.karana, next);
        // a tithi ends with its second karana: finish the one that holds the next sunrise
        auto tithiKaranas = p.timeline.karana;
        if (tithiKaranas.back().index % 2 == 0) {
            const Span last = tithiKaranas.back();
            tithiKaranas = limbSteps(ephemeris, Limb::Karana, last, last.end + 1e-9);
            tithiKaranas.insert(tithiKaranas.begin(), p.timeline.karana.begin(),
                                p.timeline.karana.end() - 1);
        }
        p.timeline.tithi = tithisOf(tithiKaranas);
        p.timeline.nakshatra = limbSteps(ephemeris, Limb::Nakshatra, p.nakshatra, next);
        p.timeline.yoga = limbSteps(ephemeris, Limb::Yoga, p.yoga, next);
        // the tithi's own start lies before sunrise, outside the karana that began it
        p.timeline.tithi.front().start = p.tithi.start;
        p.tithi = p.timeline.tithi.front();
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
        // Set at sunrise, or within the margin before or after: the spans of asta last weeks,
        // so the three moments cannot step over one.
        const double moments[] = {rise - kAstaMarginDays, rise,
                                  p.frame.nextSunrise + kAstaMarginDays};
        for (const double at : moments) {
            const double sun = at == rise ? p.sunriseSky.sun.longitude
                                          : ephemeris.position(Body::Sun, at).longitude;
            for (const Body body : {Body::Jupiter, Body::Venus}) {
                const BodyPosition planet = ephemeris.position(body, at);
                if (!isAsta(body, elongation(planet.longitude, sun), planet.speed < 0))
                    continue;
                (body == Body::Jupiter ? seasons.jupiterCombust : seasons.venusCombust) = true;
            }
        }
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
