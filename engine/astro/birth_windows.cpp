#include "astro/birth_windows.h"

#include "astro/sky.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace astro {

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kNavamsaSpan = 30.0 / 9.0;
constexpr double kPadaSpan = kNakshatraSpan / 4.0;


double wrap180(double degrees)
{
    const double d = normalizeDegrees(degrees);
    return d > 180 ? d - 360 : d;
}

struct Probe
{
    double t = 0;
    double lon = 0;
    double progress = 0; // degrees moved from the start, in the search's direction
};

// The first instant, searching from `start` in direction `dir` (+1 later, -1 earlier), at which
// the angle `at` has moved `distance` degrees that way. The angle must only move that way
// (the ascendant, the Moon); no step is longer than maxStep days, so that it never moves
// half a turn between two looks. Secant steps to a bracket, then the Illinois rule to a
// second; none when the search passes `limit` days.
template <typename Angle>
std::optional<Probe> reach(const Angle &at, Probe start, double distance, int dir, double speed,
                           double maxStep, double limit)
{
    const double t0 = start.t;
    Probe lo = start;
    auto look = [&](const Probe &from, double t) {
        const double lon = at(t);
        return Probe{t, lon, from.progress + wrap180(lon - from.lon) * dir};
    };
    std::optional<Probe> hi;
    for (int guard = 0; !hi; ++guard) {
        // Aim a second past the target so that a near miss still brackets it.
        const double step =
            std::clamp((distance - lo.progress) / std::max(speed, 1e-6) + kSecond, kSecond, maxStep);
        const double t = lo.t + dir * step;
        if (std::abs(t - t0) > limit || guard > 400)
            return std::nullopt;
        const Probe p = look(lo, t);
        if (p.progress > lo.progress)
            speed = (p.progress - lo.progress) / step;
        if (p.progress >= distance)
            hi = p;
        else
            lo = p;
    }
    double gLo = lo.progress - distance; // < 0
    double gHi = hi->progress - distance; // >= 0
    int side = 0;
    for (int guard = 0; std::abs(hi->t - lo.t) > 0.5 * kSecond && guard < 60; ++guard) {
        double f = -gLo / (gHi - gLo);
        f = std::clamp(f, 0.05, 0.95);
        const Probe p = look(lo, lo.t + (hi->t - lo.t) * f);
        const double g = p.progress - distance;
        if (g >= 0) {
            hi = p;
            gHi = g;
            if (side == 1)
                gLo /= 2;
            side = 1;
        } else {
            lo = p;
            gLo = g;
            if (side == -1)
                gHi /= 2;
            side = -1;
        }
    }
    return hi;
}

// Distance to the next multiple of `span` ahead of lon in direction dir; behind, a longitude
// sitting on a multiple has already changed there (distance 0).
double toBoundary(double lon, double span, int dir)
{
    const double below = std::floor(lon / span) * span;
    return dir > 0 ? below + span - lon : lon - below;
}

int segment(double lon, double span, int count)
{
    return std::clamp(static_cast<int>(normalizeDegrees(lon) / span), 0, count - 1);
}

// The instant a planet other than the Moon takes `to` sign between a and b (its sign at a
// differs from the sign at b): halving, to a second.
double signChange(Ephemeris &ephemeris, Body body, double a, double b)
{
    const int fromSign = signOf(ephemeris.position(body, a).longitude);
    while (b - a > 0.5 * kSecond) {
        const double m = (a + b) / 2;
        (signOf(ephemeris.position(body, m).longitude) == fromSign ? a : b) = m;
    }
    return b;
}

// Where each antardasha of the birth nakshatra's mahadasha begins, as a share of the
// nakshatra: its lord's years over 120, summed in the order from the nakshatra's lord.
std::array<double, 10> antardashaShares(int nakshatra)
{
    const int first = nakshatra % 9;
    std::array<double, 10> out{};
    for (int i = 0; i < 9; ++i)
        out[i + 1] = out[i] + dashaYears(nakshatraLord(first + i)) / 120.0;
    out[9] = 1.0;
    return out;
}

} // namespace

std::vector<ValueWindow> birthWindows(Ephemeris &ephemeris, const Chart &chart, double latitude,
                                      double longitude)
{
    const double jd = chart.jdUt;
    auto ascendantAt = [&](double t) { return ephemeris.ascendant(t, latitude, longitude); };
    auto moonAt = [&](double t) { return ephemeris.position(Body::Moon, t).longitude; };
    const PlanetPlace &moon = chart.planet(Body::Moon);
    // A sidereal day turns the ascendant once; its sign holds for hours at most except near
    // the poles, the Moon's for two and a half days.
    constexpr double kAscendantStep = 10.0 / 1440.0;
    constexpr double kAscendantLimit = 1.5;
    constexpr double kMoonLimit = 4.0;

    auto window = [&](BirthValue value, auto at, double lon, double speed, double maxStep,
                      double limit, double span, auto valueOf, auto before, auto after) {
        ValueWindow w{value, valueOf(lon), {}, {}};
        for (int dir : {-1, 1}) {
            const auto hit = reach(at, Probe{jd, lon, 0}, toBoundary(lon, span, dir), dir, speed,
                                   maxStep, limit);
            if (!hit)
                continue;
            (dir < 0 ? w.before : w.after) =
                ValueChange{hit->t, dir < 0 ? before(lon) : w.atBirth, dir < 0 ? w.atBirth : after(lon)};
        }
        return w;
    };
    auto stepSegment = [](double span, int count) {
        return std::pair{[=](double lon) { return segment(lon, span, count); },
                         [=](int delta) {
                             return [=](double lon) {
                                 return (segment(lon, span, count) + delta + count) % count;
                             };
                         }};
    };

    std::vector<ValueWindow> out;
    const double asc = chart.ascendant;
    const double ascSpeed = 360.9856; // degrees a day, on average
    {
        auto [of, shift] = stepSegment(30.0, 12);
        out.push_back(window(BirthValue::Lagna, ascendantAt, asc, ascSpeed, kAscendantStep,
                             kAscendantLimit, 30.0, of, shift(-1), shift(1)));
    }
    {
        auto navamsa = [](double lon) { return segment(lon, kNavamsaSpan, 108) % 12; };
        auto shifted = [navamsa](int delta) {
            return [=](double lon) { return (navamsa(lon) + delta + 12) % 12; };
        };
        out.push_back(window(BirthValue::NavamsaLagna, ascendantAt, asc, ascSpeed, kAscendantStep,
                             kAscendantLimit, kNavamsaSpan, navamsa, shifted(-1), shifted(1)));
    }
    const double m = moon.longitude;
    const double moonSpeed = std::max(moon.speed, 11.0);
    {
        auto [of, shift] = stepSegment(30.0, 12);
        out.push_back(window(BirthValue::MoonSign, moonAt, m, moonSpeed, 1.0, kMoonLimit, 30.0, of,
                             shift(-1), shift(1)));
    }
    {
        auto [of, shift] = stepSegment(kNakshatraSpan, 27);
        out.push_back(window(BirthValue::Nakshatra, moonAt, m, moonSpeed, 1.0, kMoonLimit,
                             kNakshatraSpan, of, shift(-1), shift(1)));
    }
    {
        auto pada = [](double lon) { return segment(lon, kPadaSpan, 108) % 4; };
        auto shifted = [pada](int delta) {
            return [=](double lon) { return (pada(lon) + delta + 4) % 4; };
        };
        out.push_back(window(BirthValue::Pada, moonAt, m, moonSpeed, 1.0, kMoonLimit, kPadaSpan,
                             pada, shifted(-1), shifted(1)));
    }
    // The mahadasha at birth is the birth nakshatra's lord: it changes with the nakshatra.
    const auto lordOf = [](int nakshatra) { return static_cast<int>(nakshatraLord(nakshatra)); };
    {
        ValueWindow w{BirthValue::Mahadasha, lordOf(moon.nakshatra), {}, {}};
        const ValueWindow byNakshatra = out[3];
        if (byNakshatra.before)
            w.before = ValueChange{byNakshatra.before->jd, lordOf(byNakshatra.before->from),
                                   w.atBirth};
        if (byNakshatra.after)
            w.after = ValueChange{byNakshatra.after->jd, w.atBirth, lordOf(byNakshatra.after->to)};
        out.push_back(w);
    }
    // The antardasha at birth: how far the Moon has gone through its nakshatra says how far
    // the mahadasha has gone, so each antardasha begins at a fixed point of the nakshatra.
    {
        const int n = moon.nakshatra;
        const auto shares = antardashaShares(n);
        const double into = (m - n * kNakshatraSpan) / kNakshatraSpan;
        int k = 0;
        while (k < 8 && into >= shares[k + 1])
            ++k;
        const int first = n % 9;
        // The lords run in the nakshatras' order, from the birth nakshatra's own.
        const auto lordAt = [&](int i) { return static_cast<int>(nakshatraLord(first + i)); };
        ValueWindow w{BirthValue::Antardasha, lordAt(k), {}, {}};
        // The antardasha before the first is the previous mahadasha's last one: the lord that
        // comes before that mahadasha's lord. After the last comes the next mahadasha's own.
        const int before = k > 0 ? lordAt(k - 1) : lordAt(7);
        const int after = k < 8 ? lordAt(k + 1) : lordAt(1);
        const double startLon = (n + shares[k]) * kNakshatraSpan;
        const double endLon = (n + shares[k + 1]) * kNakshatraSpan;
        if (auto hit = reach(moonAt, Probe{jd, m, 0}, m - startLon, -1, moonSpeed, 1.0, kMoonLimit))
            w.before = ValueChange{hit->t, before, w.atBirth};
        if (auto hit = reach(moonAt, Probe{jd, m, 0}, endLon - m, 1, moonSpeed, 1.0, kMoonLimit))
            w.after = ValueChange{hit->t, w.atBirth, after};
        out.push_back(w);
    }
    return out;
}

std::vector<SpanChange> changesAround(Ephemeris &ephemeris, double jd, double latitude,
                                      double longitude, double spanDays)
{
    const double from = jd - spanDays;
    const double to = jd + spanDays;
    std::vector<SpanChange> out;
    // The ascendant crosses a navamsa every few minutes; every ninth is also a sign.
    {
        auto at = [&](double t) { return ephemeris.ascendant(t, latitude, longitude); };
        Probe p{from, at(from), 0};
        while (true) {
            const auto hit = reach(at, Probe{p.t, p.lon, 0}, toBoundary(p.lon, kNavamsaSpan, 1), 1,
                                   360.9856, 10.0 / 1440.0, to - p.t);
            if (!hit || hit->t > to)
                break;
            if (signOf(p.lon) != signOf(hit->lon))
                out.push_back(
                    {BirthValue::Lagna, Body::Sun, {hit->t, signOf(p.lon), signOf(hit->lon)}});
            out.push_back({BirthValue::NavamsaLagna, Body::Sun,
                           {hit->t, segment(p.lon, kNavamsaSpan, 108) % 12,
                            segment(hit->lon, kNavamsaSpan, 108) % 12}});
            p = *hit;
        }
    }
    // The Moon: its nakshatra and its sign.
    {
        auto at = [&](double t) { return ephemeris.position(Body::Moon, t).longitude; };
        const auto start = ephemeris.position(Body::Moon, from);
        Probe p{from, start.longitude, 0};
        while (true) {
            const double distance = std::min(toBoundary(p.lon, kNakshatraSpan, 1),
                                             toBoundary(p.lon, 30, 1));
            const auto hit = reach(at, Probe{p.t, p.lon, 0}, distance, 1,
                                   std::max(start.speed, 11.0), 1.0, to - p.t);
            if (!hit || hit->t > to)
                break;
            const int nb = segment(p.lon, kNakshatraSpan, 27);
            const int na = segment(hit->lon, kNakshatraSpan, 27);
            if (nb != na)
                out.push_back({BirthValue::Nakshatra, Body::Moon, {hit->t, nb, na}});
            if (signOf(p.lon) != signOf(hit->lon))
                out.push_back({BirthValue::MoonSign, Body::Moon,
                               {hit->t, signOf(p.lon), signOf(hit->lon)}});
            p = *hit;
        }
    }
    // The other planets move a sign in weeks at the fastest: one change at most in a span.
    for (Body body : {Body::Sun, Body::Mars, Body::Mercury, Body::Jupiter, Body::Venus,
                      Body::Saturn, Body::Rahu}) {
        const int a = signOf(ephemeris.position(body, from).longitude);
        const int b = signOf(ephemeris.position(body, to).longitude);
        if (a == b)
            continue;
        const double t = signChange(ephemeris, body, from, to);
        out.push_back({BirthValue::PlanetSign, body, {t, a, b}});
        if (body == Body::Rahu)
            out.push_back({BirthValue::PlanetSign, Body::Ketu, {t, (a + 6) % 12, (b + 6) % 12}});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SpanChange &x, const SpanChange &y) { return x.change.jd < y.change.jd; });
    return out;
}

} // namespace astro
