#pragma once
// Ashtakavarga: for each of the seven planets, the benefic points (bindus) it receives in
// each sign from eight contributors (the seven planets and the ascendant), by the tables of
// Brihat Parashara Hora Shastra.
//
// The ascendant rule: the ascendant contributes to every planet's chart as an eighth point of
// reference, but has no chart of its own, so the sarvashtakavarga is the sum of the seven
// planets' charts and its signs always add up to 337.
#include "astro/kundli.h"

#include <array>

namespace astro {

inline constexpr int kAshtakaPlanets = 7; // Sun … Saturn
inline constexpr int kAscendantContributor = 7;

struct Ashtakavarga
{
    // bindus[planet][contributor][sign]: 1 when the contributor gives the planet a point there.
    std::array<std::array<std::array<int, 12>, 8>, kAshtakaPlanets> bindus{};
    // The planet's chart (bhinnashtakavarga): the points of each sign, all contributors.
    std::array<std::array<int, 12>, kAshtakaPlanets> bhinna{};
    std::array<int, 12> sarva{};
};

// From the signs (Mesha = 0) of the Sun … Saturn and of the ascendant.
Ashtakavarga ashtakavarga(const std::array<int, kAshtakaPlanets> &planetSigns, int ascendantSign);
Ashtakavarga ashtakavarga(const Chart &chart);
// The fixed total of a planet's chart (48, 49, 39, 54, 56, 52, 39 from the Sun to Saturn).
int bhinnaTotal(int planet);

} // namespace astro
