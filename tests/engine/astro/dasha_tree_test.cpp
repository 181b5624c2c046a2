// The antardashas of a mahadasha, worked by hand from the Vimshottari years.
#include "astro/kundli.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using astro::Body;
using astro::Dasha;

constexpr double kYear = 365.25;

std::vector<Body> lords(const std::vector<Dasha> &periods)
{
    std::vector<Body> out;
    for (const auto &p : periods)
        out.push_back(p.lord);
    return out;
}

// A full Moon mahadasha of 10 years: Moon–Moon is 10 × 10 / 120 years = 10 months, then
// Mars 7 months, Rahu 18 months, Jupiter 16, Saturn 19, Mercury 17, Ketu 7, Venus 20 and
// Sun 6 months; one after the other, they fill the mahadasha to its end.
TEST(DashaTree, MoonMahadashaOpensWithTenMonthsOfMoonAndItsPartsFillIt)
{
    const Dasha moon{Body::Moon, 1000, 1000 + 10 * kYear};
    const auto parts = astro::antardashas(moon);
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(lords(parts),
              (std::vector<Body>{Body::Moon, Body::Mars, Body::Rahu, Body::Jupiter, Body::Saturn,
                                 Body::Mercury, Body::Ketu, Body::Venus, Body::Sun}));
    const std::vector<double> months{10, 7, 18, 16, 19, 17, 7, 20, 6};
    double start = moon.start;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_DOUBLE_EQ(parts[i].start, start) << i;
        EXPECT_NEAR(parts[i].end - parts[i].start, months[i] / 12 * kYear, 1e-6) << i;
        start = parts[i].end;
    }
    EXPECT_DOUBLE_EQ(parts.back().end, moon.end);
}

// A life that begins 5 years into a Venus mahadasha: Venus–Venus (3 y 4 m) and Venus–Sun
// (1 y) are over, Venus–Moon (1 y 8 m, from 4 y 4 m) is running and is cut to birth, and the
// rest follow in order to the end.
TEST(DashaTree, BalanceAtBirthDropsThePartsAlreadyOver)
{
    const double end = 5000 + 15 * kYear;
    const Dasha venus{Body::Venus, 5000, end};
    const auto parts = astro::antardashas(venus);
    EXPECT_EQ(lords(parts), (std::vector<Body>{Body::Moon, Body::Mars, Body::Rahu, Body::Jupiter,
                                               Body::Saturn, Body::Mercury, Body::Ketu}));
    EXPECT_DOUBLE_EQ(parts.front().start, venus.start);
    EXPECT_NEAR(parts.front().end, venus.start + (6.0 - 5.0) * kYear, 1e-6);
    for (std::size_t i = 1; i < parts.size(); ++i)
        EXPECT_DOUBLE_EQ(parts[i].start, parts[i - 1].end);
    EXPECT_DOUBLE_EQ(parts.back().end, end);
}

// The tree of a life: each mahadasha after the first has all nine parts from its own lord on;
// every one is filled by its parts without gaps.
TEST(DashaTree, EveryMahadashaOfALifeIsFilledByItsParts)
{
    const auto mahadashas = astro::vimshottari(2447896.5, 123.4);
    for (std::size_t m = 0; m < mahadashas.size(); ++m) {
        const auto &maha = mahadashas[m];
        const auto parts = astro::antardashas(maha);
        ASSERT_FALSE(parts.empty());
        if (m > 0) {
            EXPECT_EQ(parts.size(), 9u) << m;
            EXPECT_EQ(parts.front().lord, maha.lord) << m;
        }
        EXPECT_DOUBLE_EQ(parts.front().start, maha.start);
        EXPECT_DOUBLE_EQ(parts.back().end, maha.end);
        for (std::size_t i = 1; i < parts.size(); ++i)
            EXPECT_DOUBLE_EQ(parts[i].start, parts[i - 1].end);
    }
}

} // namespace
