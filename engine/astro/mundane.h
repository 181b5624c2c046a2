#pragma once
// The shared sky (Medini): every planet's state on a day, close conjunctions, eclipses, the
// great planets' next ingress, the Mesha Sankranti chart with its King and Minister, and the
// Moon-sign gochar that the horoscope scores.
#include "astro/chart_facts.h"
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <array>
#include <optional>
#include <vector>

namespace astro {

struct PlanetState
{
    Body body = Body::Sun;
    double longitude = 0;
    double speed = 0;
    int sign = 0;
    int nakshatra = 0;
    Dignity dignity = Dignity::Neutral;
    bool retrograde = false; // never for the nodes, whose mean motion is always backward
    bool combust = false;
};

using SkyState = std::array<PlanetState, kBodyCount>;

SkyState skyState(Ephemeris &ephemeris, double jdUt);

// Two planets closer than kConjunctionOrb in longitude (Rahu and Ketu never pair).
inline constexpr double kConjunctionOrb = 8.0;
struct Conjunction
{
    Body a = Body::Sun;
    Body b = Body::Sun;
    double orb = 0; // degrees apart
};
std::vector<Conjunction> conjunctions(const SkyState &sky);

// The eclipse, solar or lunar, whose greatest moment is nearest to jdUt, before or after.
Eclipse nearestEclipse(Ephemeris &ephemeris, double jdUt);
// Every eclipse whose greatest moment falls in [fromJd, toJd), in time order.
std::vector<Eclipse> eclipsesBetween(Ephemeris &ephemeris, double fromJd, double toJd);

// The next moment after jdUt at which the body leaves its sign, and the sign it enters (the
// previous sign when it turns back across the boundary). Searches up to three years ahead,
// and never past the ephemeris's last day (see ingressHorizon).
struct Ingress
{
    double jdUt = 0;
    int sign = 0;
};
std::optional<Ingress> nextIngress(Ephemeris &ephemeris, Body body, double jdUt);
// Where nextIngress stops looking from jdUt.
double ingressHorizon(const Ephemeris &ephemeris, double jdUt);

// Mesha Sankranti of a year: the Sun's sidereal longitude at 0°.
double meshaSankranti(Ephemeris &ephemeris, int year);

struct YearChart
{
    int year = 0;
    double sankranti = 0;     // Julian day, UT
    LocalDate sankrantiDate;  // in the place's zone
    int sankrantiWeekday = 0; // of the Hindu day (sunrise to sunrise) holding the moment
    double ascendant = 0;
    SkyState sky;
    double pratipada = 0;    // the new moon that opens Chaitra
    LocalDate pratipadaDate; // the day the year opens (see yearChart)
    Body king = Body::Sun;
    Body minister = Body::Sun;
};
YearChart yearChart(Ephemeris &ephemeris, int year, const Location &place);

// The civil date of an instant in the place's zone.
LocalDate localDateOf(const Location &place, double jdUt);

} // namespace astro
