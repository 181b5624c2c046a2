#pragma once
// Transits (gochar) over a birth chart: where each planet is now, whether its house from
// the natal Moon is favourable by the classical rules (with vedha), how long it stays in its
// sign, and Saturn's Sade Sati and Dhaiya spans, all from sign-ingress searches.
#include "astro/kundli.h"

#include <optional>
#include <vector>

namespace astro {

// The moments a body entered the sign it is in at jdUt and leaves it next. The search steps
// through time and then halves the step to well under a minute.
struct SignStay
{
    int sign = 0;
    double since = 0; // Julian days, UT
    double until = 0;
};
SignStay signStay(Ephemeris &ephemeris, Body body, double jdUt);

struct Transit
{
    Body body = Body::Sun;
    double longitude = 0;
    bool retrograde = false;
    int sign = 0;
    int houseFromLagna = 1;
    int houseFromMoon = 1;
    bool goodHouse = false;    // a favourable house from the Moon for this planet
    std::optional<Body> vedha; // the planet that obstructs a favourable house, if any
    bool good = false;         // favourable house and no vedha
    SignStay stay;
};

// Sun … Saturn, Rahu, Ketu at nowJd over the birth chart. The sign stays are searched only
// when asked for: they cost most of the ephemeris calls.
enum class Stays { Search, Skip };
std::vector<Transit> transits(Ephemeris &ephemeris, const Chart &birth, double nowJd,
                              Stays stays = Stays::Search);

// Whether the house (1…12 from the Moon) is favourable for the planet, and the house whose
// occupant obstructs it (vedha) — 0 when the house is not favourable.
bool gocharGood(Body body, int houseFromMoon);
int vedhaHouse(Body body, int houseFromMoon);

enum class ShaniPhase { Rising, Peak, Setting, Kantaka, Ashtama };

// One of Saturn's phases over the Moon sign that runs at nowJd, with the span of the whole
// unbroken run (Sade Sati: Saturn's stay in the 12th, 1st and 2nd signs from the Moon; a
// retrograde step back out of them ends a run).
struct ShaniSpan
{
    ShaniPhase phase = ShaniPhase::Peak;
    double start = 0;
    double end = 0;
};
std::optional<ShaniSpan> sadeSati(Ephemeris &ephemeris, int moonSign, double nowJd);
std::optional<ShaniSpan> dhaiya(Ephemeris &ephemeris, int moonSign, double nowJd);

} // namespace astro
