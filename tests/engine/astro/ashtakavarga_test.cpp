// Ashtakavarga: one planet's chart worked by hand, and the fixed totals every chart keeps.
#include "astro/ashtakavarga.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

// The signs of the standard horoscope of the Shadbala textbooks (Sun in Simha, Moon in
// Kumbha, Mars in Karka, Mercury, Jupiter and Saturn in Kanya, Venus in Tula, Mithuna rising).
// The Sun's chart by hand: from each contributor, count its houses of the Sun's table.
// From the Sun (Simha): 1 2 4 7 8 9 10 11 → Simha Kanya Vrischika Kumbha Meena Mesha Vrishabha
// Mithuna; from the Moon (Kumbha): 3 6 10 11 → Mesha Karka Vrischika Dhanu; and so on for
// Mars, Mercury, Jupiter, Venus, Saturn and the ascendant. Summed sign by sign from Mesha:
TEST(Ashtakavarga, SunsChartOfTheStandardHoroscopeByHand)
{
    const auto av = astro::ashtakavarga({4, 10, 3, 5, 5, 6, 5}, 2);
    EXPECT_EQ(av.bhinna[0], (std::array<int, 12>{6, 6, 3, 5, 4, 4, 2, 4, 2, 3, 4, 5}));
    // The Moon's own contributions to the Sun's chart: houses 3, 6, 10 and 11 from Kumbha.
    EXPECT_EQ(av.bindus[0][1], (std::array<int, 12>{1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0}));
}

TEST(Ashtakavarga, EveryChartKeepsTheFixedTotals)
{
    const std::array<int, 7> kTotals{48, 49, 39, 54, 56, 52, 39};
    const std::array<std::pair<std::array<int, 7>, int>, 3> kCharts{{
        {{4, 10, 3, 5, 5, 6, 5}, 2},
        {{0, 0, 0, 0, 0, 0, 0}, 0}, // all in one sign
        {{11, 3, 7, 0, 9, 1, 6}, 8},
    }};
    for (const auto &[signs, lagna] : kCharts) {
        const auto av = astro::ashtakavarga(signs, lagna);
        for (std::size_t p = 0; p < 7; ++p) {
            EXPECT_EQ(std::accumulate(av.bhinna[p].begin(), av.bhinna[p].end(), 0), kTotals[p])
                << p;
            EXPECT_EQ(astro::bhinnaTotal(static_cast<int>(p)), kTotals[p]);
        }
        EXPECT_EQ(std::accumulate(av.sarva.begin(), av.sarva.end(), 0), 337) << lagna;
        for (std::size_t s = 0; s < 12; ++s) {
            int column = 0;
            for (const auto &row : av.bhinna)
                column += row[s];
            EXPECT_EQ(av.sarva[s], column) << s;
        }
    }
}

} // namespace
