#include "astro/ashtakavarga.h"

#include <initializer_list>

namespace astro {

namespace {

using Houses = std::initializer_list<int>;
// kTable[planet][contributor]: the houses counted from the contributor where the planet gets a
// point. Contributors: Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn, ascendant.
const std::array<std::array<Houses, 8>, kAshtakaPlanets> kTable = {{
    // Sun
    {{{1, 2, 4, 7, 8, 9, 10, 11},
      {3, 6, 10, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {3, 5, 6, 9, 10, 11, 12},
      {5, 6, 9, 11},
      {6, 7, 12},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {3, 4, 6, 10, 11, 12}}},
    // Moon
    {{{3, 6, 7, 8, 10, 11},
      {1, 3, 6, 7, 10, 11},
      {2, 3, 5, 6, 9, 10, 11},
      {1, 3, 4, 5, 7, 8, 10, 11},
      {1, 4, 7, 8, 10, 11, 12},
      {3, 4, 5, 7, 9, 10, 11},
      {3, 5, 6, 11},
      {3, 6, 10, 11}}},
    // Mars
    {{{3, 5, 6, 10, 11},
      {3, 6, 11},
      {1, 2, 4, 7, 8, 10, 11},
      {3, 5, 6, 11},
      {6, 10, 11, 12},
      {6, 8, 11, 12},
      {1, 4, 7, 8, 9, 10, 11},
      {1, 3, 6, 10, 11}}},
    // Mercury
    {{{5, 6, 9, 11, 12},
      {2, 4, 6, 8, 10, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {1, 3, 5, 6, 9, 10, 11, 12},
      {6, 8, 11, 12},
      {1, 2, 3, 4, 5, 8, 9, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {1, 2, 4, 6, 8, 10, 11}}},
    // Jupiter
    {{{1, 2, 3, 4, 7, 8, 9, 10, 11},
      {2, 5, 7, 9, 11},
      {1, 2, 4, 7, 8, 10, 11},
      {1, 2, 4, 5, 6, 9, 10, 11},
      {1, 2, 3, 4, 7, 8, 10, 11},
      {2, 5, 6, 9, 10, 11},
      {3, 5, 6, 12},
      {1, 2, 4, 5, 6, 7, 9, 10, 11}}},
    // Venus
    {{{8, 11, 12},
      {1, 2, 3, 4, 5, 8, 9, 11, 12},
      {3, 5, 6, 9, 11, 12},
      {3, 5, 6, 9, 11},
      {5, 8, 9, 10, 11},
      {1, 2, 3, 4, 5, 8, 9, 10, 11},
      {3, 4, 5, 8, 9, 10, 11},
      {1, 2, 3, 4, 5, 8, 9, 11}}},
    // Saturn
    {{{1, 2, 4, 7, 8, 10, 11},
      {3, 6, 11},
      {3, 5, 6, 10, 11, 12},
      {6, 8, 9, 10, 11, 12},
      {5, 6, 11, 12},
      {6, 11, 12},
      {3, 5, 6, 11},
      {1, 3, 4, 6, 10, 11}}},
}};

} // namespace

int bhinnaTotal(int planet)
{
    int total = 0;
    for (const auto &houses : kTable[static_cast<std::size_t>(planet)])
        total += static_cast<int>(houses.size());
    return total;
}

Ashtakavarga ashtakavarga(const std::array<int, kAshtakaPlanets> &planetSigns, int ascendantSign)
{
    std::array<int, 8> from{};
    std::copy(planetSigns.begin(), planetSigns.end(), from.begin());
    from[kAscendantContributor] = ascendantSign;
    Ashtakavarga out;
    for (std::size_t p = 0; p < kAshtakaPlanets; ++p)
        for (std::size_t c = 0; c < from.size(); ++c)
            for (const int house : kTable[p][c]) {
                const auto sign = static_cast<std::size_t>((from[c] + house - 1) % 12);
                out.bindus[p][c][sign] = 1;
                ++out.bhinna[p][sign];
                ++out.sarva[sign];
            }
    return out;
}

Ashtakavarga ashtakavarga(const Chart &chart)
{
    std::array<int, kAshtakaPlanets> signs{};
    for (int p = 0; p < kAshtakaPlanets; ++p)
        signs[static_cast<std::size_t>(p)] = chart.planet(static_cast<Body>(p)).sign;
    return ashtakavarga(signs, chart.lagnaSign);
}

} // namespace astro
