#include "astro/sky.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

constexpr double kTolerance = 0.05 / 86400.0; // a twentieth of a second, in days
constexpr int kMaxSteps = 20;

// Signed difference a − b folded into −180…180.
double difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

double meanRate(Limb limb)
{
    switch (limb) {
    case Limb::Tithi:
    case Limb::Karana:
        return 12.19;
    case Limb::Nakshatra:
        return 13.18;
    case Limb::Yoga:
        return 14.17;
    }
    return 13;
}

} // namespace

int signOf(double longitude)
{
    return std::clamp(static_cast<int>(normalizeDegrees(longitude) / 30.0), 0, 11);
}

Sky skyAt(Ephemeris &ephemeris, double jdUt)
{
    return {ephemeris.position(Body::Sun, jdUt), ephemeris.position(Body::Moon, jdUt)};
}

int limbCount(Limb limb)
{
    switch (limb) {
    case Limb::Tithi:
        return 30;
    case Limb::Karana:
        return 60;
    case Limb::Nakshatra:
    case Limb::Yoga:
        break;
    }
    return 27;
}

double limbWidth(Limb limb)
{
    return 360.0 / limbCount(limb);
}

double limbAngle(Limb limb, const Sky &sky)
{
    switch (limb) {
    case Limb::Tithi:
    case Limb::Karana:
        return normalizeDegrees(sky.moon.longitude - sky.sun.longitude);
    case Limb::Nakshatra:
        return normalizeDegrees(sky.moon.longitude);
    case Limb::Yoga:
        break;
    }
    return normalizeDegrees(sky.sun.longitude + sky.moon.longitude);
}

double limbRate(Limb limb, const Sky &sky)
{
    switch (limb) {
    case Limb::Tithi:
    case Limb::Karana:
        return sky.moon.speed - sky.sun.speed;
    case Limb::Nakshatra:
        return sky.moon.speed;
    case Limb::Yoga:
        break;
    }
    return sky.sun.speed + sky.moon.speed;
}

int limbIndex(Limb limb, const Sky &sky)
{
    return std::clamp(static_cast<int>(limbAngle(limb, sky) / limbWidth(limb)), 0,
                      limbCount(limb) - 1);
}

double limbCrossing(Ephemeris &ephemeris, Limb limb, double target, double jdGuess)
{
    // Newton's method on the angle with the library's own speeds: the Moon's speed changes
    // slowly enough that three or four steps reach a fraction of a second.
    double t = jdGuess;
    for (int step = 0; step < kMaxSteps; ++step) {
        const Sky sky = skyAt(ephemeris, t);
        const double rate = std::max(limbRate(limb, sky), 1.0);
        const double dt = std::clamp(difference(target, limbAngle(limb, sky)) / rate, -2.0, 2.0);
        t += dt;
        if (std::abs(dt) < kTolerance)
            return t;
    }
    throw EphemerisError("limb crossing did not converge");
}

Span limbSpan(Ephemeris &ephemeris, Limb limb, double jdUt, const Sky &sky)
{
    const int index = limbIndex(limb, sky);
    const double width = limbWidth(limb);
    const double angle = limbAngle(limb, sky);
    const double rate = meanRate(limb);
    const double startAngle = index * width;
    const double endAngle = normalizeDegrees((index + 1) * width);
    Span span{index, 0, 0};
    span.start = limbCrossing(ephemeris, limb, startAngle, jdUt - (angle - startAngle) / rate);
    span.end = limbCrossing(ephemeris, limb, endAngle, jdUt + ((index + 1) * width - angle) / rate);
    return span;
}

double sunCrossing(Ephemeris &ephemeris, double target, double jdGuess)
{
    double t = jdGuess;
    for (int step = 0; step < kMaxSteps; ++step) {
        const BodyPosition sun = ephemeris.position(Body::Sun, t);
        const double dt =
            std::clamp(difference(target, sun.longitude) / std::max(sun.speed, 0.5), -20.0, 20.0);
        t += dt;
        if (std::abs(dt) < kTolerance)
            return t;
    }
    throw EphemerisError("solar ingress did not converge");
}

namespace {

// The moment the ascendant reaches target, between lo (before) and hi (after); the
// ascendant has no library speed, so this is a safeguarded secant (regula falsi, Illinois).
double ascendantCrossing(Ephemeris &ephemeris, double target, double lo, double hi, double latitude,
                         double longitude)
{
    double flo = difference(ephemeris.ascendant(lo, latitude, longitude), target);
    double fhi = difference(ephemeris.ascendant(hi, latitude, longitude), target);
    int side = 0;
    for (int step = 0; step < 60 && hi - lo > kTolerance; ++step) {
        double t = (flo < 0 && fhi > 0) ? lo - flo * (hi - lo) / (fhi - flo) : (lo + hi) / 2;
        t = std::clamp(t, lo + kTolerance / 4, hi - kTolerance / 4);
        const double f = difference(ephemeris.ascendant(t, latitude, longitude), target);
        if (std::abs(f) < 1e-7)
            return t;
        if (f < 0) {
            lo = t;
            flo = f;
            if (side == -1)
                fhi /= 2;
            side = -1;
        } else {
            hi = t;
            fhi = f;
            if (side == 1)
                flo /= 2;
            side = 1;
        }
    }
    return (lo + hi) / 2;
}

} // namespace

Span lagnaSpan(Ephemeris &ephemeris, double jdUt, double latitude, double longitude)
{
    const double asc = ephemeris.ascendant(jdUt, latitude, longitude);
    const int sign = signOf(asc);
    const double endAngle = normalizeDegrees((sign + 1) * 30.0);
    // A sign rises in 1 to 3.5 hours at temperate latitudes; step by half an hour until
    // the ascendant has passed the sign's end, then close in.
    constexpr double kStep = 1.0 / 48;
    double lo = jdUt;
    double hi = jdUt + kStep;
    for (int guard = 0; guard < 48; ++guard) {
        const double a = ephemeris.ascendant(hi, latitude, longitude);
        if (signOf(a) != sign)
            break;
        lo = hi;
        hi += kStep;
    }
    Span span{sign, jdUt, ascendantCrossing(ephemeris, endAngle, lo, hi, latitude, longitude)};
    return span;
}

} // namespace astro
