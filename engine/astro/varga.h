#pragma once
// Divisional charts (vargas) by the Parashari division rules, and the Vimshopaka strength
// (Varga-bala, out of 20) that weighs a planet's dignity across the sixteen of them.
#include "astro/kundli.h"

#include <array>

namespace astro {

// The sixteen divisions of the Shodashavarga, in the order they are shown.
inline constexpr std::array<int, 16> kVargaDivisions = {1,  2,  3,  4,  7,  9,  10, 12,
                                                        16, 20, 24, 27, 30, 40, 45, 60};

// The sign (Mesha = 0) that a sidereal longitude falls in within the D-`division` chart.
// Throws std::invalid_argument for a division outside kVargaDivisions.
int vargaSign(int division, double longitude);

struct VargaPlace
{
    Body body = Body::Sun;
    int sign = 0;
    bool vargottama = false; // the same sign as in the birth chart (D1)
};

struct VargaChart
{
    int division = 1;
    int lagnaSign = 0;
    std::array<VargaPlace, kBodyCount> planets{};
};

VargaChart vargaChart(const Chart &chart, int division);

// Vimshopaka bala of the seven planets Sun … Saturn (index by Body), Shodashavarga weights:
// each varga gives its weight × (dignity points / 20) by the planet's sign there.
std::array<double, 7> vimshopakaBala(const Chart &chart);

} // namespace astro
