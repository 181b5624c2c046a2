#include "astro/mundane.h"

#include "astro/dates.h"
#include "astro/day.h"
#include "astro/lunar_calendar.h"
#include "astro/sky.h"
#include "astro/timezone.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

constexpr double kDay = 1.0;
constexpr double kMinStep = 0.5;                    // days
constexpr double kIngressTolerance = 1.0 / 86400.0; // a second
constexpr double kIngressHorizon = 3 * 366.0;       // Saturn's longest stay in a sign is ~2.7 years

bool isNode(Body body)
{
    return body == Body::Rahu || body == Body::Ketu;
}

} // namespace

SkyState skyState(Ephemeris &ephemeris, double jdUt)
{
    SkyState sky;
    for (int i = 0; i < kBodyCount; ++i) {
        const auto body = static_cast<Body>(i);
        const auto p = ephemeris.position(body, jdUt);
        sky[i] = {.body = body,
                  .longitude = p.longitude,
                  .speed = p.speed,
                  .sign = signOf(p.longitude),
                  .nakshatra = std::clamp(static_cast<int>(p.longitude / kNakshatraSpan), 0, 26),
                  .dignity = dignityOf(body, p.longitude),
                  .retrograde = !isNode(body) && p.speed < 0,
                  .combust = false};
    }
    for (auto &p : sky)
        p.combust = isCombust(p.body, p.longitude, sky[0].longitude, p.retrograde);
    return sky;
}

std::vector<Conjunction> conjunctions(const SkyState &sky)
{
    std::vector<Conjunction> out;
    for (int i = 0; i < kBodyCount; ++i)
        for (int j = i + 1; j < kBodyCount; ++j) {
            if (isNode(sky[i].body) && isNode(sky[j].body))
                continue;
            const double apart =
                std::fabs(normalizeDegrees(sky[i].longitude - sky[j].longitude + 180) - 180);
            if (apart < kConjunctionOrb)
                out.push_back({sky[i].body, sky[j].body, apart});
        }
    std::stable_sort(out.begin(), out.end(),
                     [](const Conjunction &a, const Conjunction &b) { return a.orb < b.orb; });
    return out;
}

Eclipse nearestEclipse(Ephemeris &ephemeris, double jdUt)
{
    std::array<Eclipse, 4> found = {
        ephemeris.eclipse(EclipseCategory::Solar, jdUt),
        ephemeris.eclipse(EclipseCategory::Lunar, jdUt),
        ephemeris.eclipse(EclipseCategory::Solar, jdUt, true),
        ephemeris.eclipse(EclipseCategory::Lunar, jdUt, true),
    };
    return *std::min_element(found.begin(), found.end(), [jdUt](const auto &a, const auto &b) {
        return std::fabs(a.jdUt - jdUt) < std::fabs(b.jdUt - jdUt);
    });
}

std::vector<Eclipse> eclipsesBetween(Ephemeris &ephemeris, double fromJd, double toJd)
{
    std::vector<Eclipse> out;
    for (auto category : {EclipseCategory::Solar, EclipseCategory::Lunar}) {
        // Each search starts just after the last one found; two eclipses of one kind are
        // at least a lunar month apart.
        for (double t = fromJd;;) {
            const auto e = ephemeris.eclipse(category, t);
            if (e.jdUt >= toJd)
                break;
            if (e.jdUt >= fromJd)
                out.push_back(e);
            t = e.jdUt + kDay;
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Eclipse &a, const Eclipse &b) { return a.jdUt < b.jdUt; });
    return out;
}

namespace {

// Upper bounds of each body's speed in degrees a day (the true node included), so that a
// search knows how long a body surely stays inside its sign.
double fastestSpeed(Body body)
{
    switch (body) {
    case Body::Sun:
        return 1.1;
    case Body::Moon:
        return 16.0;
    case Body::Mars:
        return 0.8;
    case Body::Mercury:
        return 2.3;
    case Body::Jupiter:
        return 0.26;
    case Body::Venus:
        return 1.3;
    case Body::Saturn:
        return 0.14;
    case Body::Rahu:
    case Body::Ketu:
        break;
    }
    return 0.3;
}

} // namespace

double ingressHorizon(const Ephemeris &ephemeris, double jdUt)
{
    return std::min(jdUt + kIngressHorizon, ephemeris.lastJd());
}

std::optional<Ingress> nextIngress(Ephemeris &ephemeris, Body body, double jdUt)
{
    const double horizon = ingressHorizon(ephemeris, jdUt);
    const int from = signOf(ephemeris.position(body, jdUt).longitude);
    // Each step is as long as the body surely needs to reach either edge of its sign, but at
    // least half a day: a slow planet stationing at an edge never crosses and comes back
    // within that.
    double before = jdUt;
    for (double t = jdUt;;) {
        const double longitude = ephemeris.position(body, t).longitude;
        const int sign = signOf(longitude);
        if (sign != from) {
            double lo = before;
            double hi = t;
            while (hi - lo > kIngressTolerance) {
                const double mid = (lo + hi) / 2;
                if (signOf(ephemeris.position(body, mid).longitude) == from)
                    lo = mid;
                else
                    hi = mid;
            }
            return Ingress{.jdUt = hi, .sign = sign};
        }
        if (t >= horizon)
            return std::nullopt;
        const double into = longitude - from * 30.0;
        before = t;
        t = std::min(horizon,
                     t + std::max(kMinStep, std::min(into, 30.0 - into) / fastestSpeed(body)));
    }
}

double meshaSankranti(Ephemeris &ephemeris, int year)
{
    // Around 14 April in this era; the Sun covers a degree a day, so the guess is within a
    // few steps wherever the ayanamsa stands between 1800 and 2400.
    const double guess =
        jdFromUnix(static_cast<double>(daysFromCivil({year, 4, 14})) * kSecondsPerDay);
    return sunCrossing(ephemeris, 0.0, guess);
}

LocalDate localDateOf(const Location &place, double jdUt)
{
    const auto utc = static_cast<std::int64_t>(std::floor(unixFromJd(jdUt)));
    const auto local = utc + utcOffsetSeconds(place.zone, utc);
    const auto days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    return civilFromDays(days);
}

namespace {

// The weekday of the Hindu day (sunrise to sunrise) holding the instant.
int varaAt(Ephemeris &ephemeris, const Location &place, double jdUt)
{
    const LocalDate date = localDateOf(place, jdUt);
    const double rise = sunriseOf(ephemeris, date, place);
    return jdUt < rise ? (weekday(date) + 6) % 7 : weekday(date);
}

} // namespace

YearChart yearChart(Ephemeris &ephemeris, int year, const Location &place)
{
    YearChart chart;
    chart.year = year;
    chart.sankranti = meshaSankranti(ephemeris, year);
    chart.sankrantiDate = localDateOf(place, chart.sankranti);
    chart.sankrantiWeekday = varaAt(ephemeris, place, chart.sankranti);
    chart.ascendant = ephemeris.ascendant(chart.sankranti, place.latitude, place.longitude);
    chart.sky = skyState(ephemeris, chart.sankranti);

    // Chaitra opens with the first new moon while the Sun is in Meena: an intercalary
    // Chaitra, when there is one, opens the year.
    const auto months = lunarMonths(ephemeris, chart.sankranti - 70, chart.sankranti);
    chart.pratipada = months.back().newMoon;
    for (const auto &m : months)
        if (m.month == 0) {
            chart.pratipada = m.newMoon;
            break;
        }
    // The year opens on the day whose sunrise falls in Shukla Pratipada; when Pratipada
    // begins and ends between two sunrises (a lost tithi), on the day it begins.
    LocalDate day = localDateOf(place, chart.pratipada);
    if (sunriseOf(ephemeris, day, place) < chart.pratipada) {
        const LocalDate next = addDays(day, 1);
        if (limbIndex(Limb::Tithi, skyAt(ephemeris, sunriseOf(ephemeris, next, place))) == 0)
            day = next;
    }
    chart.pratipadaDate = day;
    chart.king = weekdayLord(weekday(day));
    chart.minister = weekdayLord(chart.sankrantiWeekday);
    return chart;
}

} // namespace astro
