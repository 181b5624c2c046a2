// Limbs and Muhurta windows that sit within minutes of a boundary, on a day laid out by hand.
#include "astro/boundaries.h"

#include <gtest/gtest.h>

namespace {

using namespace astro;

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kRise = 2460000.5; // any day: only the gaps matter

// Sunrise at kRise, the next a day later; limbs and periods at the given minutes after it.
Panchang dayOf(double tithiEnd, double nakshatraStart, double yogaEnd, double karanaEnd)
{
    Panchang p;
    p.frame.sunrise = kRise;
    p.frame.nextSunrise = kRise + 1;
    p.tithi = {3, kRise - 600 * kMinute, kRise + tithiEnd * kMinute};
    p.nakshatra = {5, kRise + nakshatraStart * kMinute, kRise + 700 * kMinute};
    p.yoga = {7, kRise, kRise + yogaEnd * kMinute}; // starts where the search began
    p.karana = {9, kRise, kRise + karanaEnd * kMinute};
    return p;
}

TEST(NearBoundary, LimbsThatBeganOrEndWithinTwoMinutesOfSunrise)
{
    const Panchang p = dayOf(1.5, -1.0, 10, 1.5);
    const auto near = limbsNearSunrise(p);
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[0].limb, Limb::Tithi);
    EXPECT_NEAR(near[0].minutes, 1.5, 1e-6);
    EXPECT_EQ(near[1].limb, Limb::Nakshatra);
    EXPECT_NEAR(near[1].minutes, -1.0, 1e-6);
    // The yoga ends ten minutes on; a start at sunrise is only where the search began.
    EXPECT_EQ(near[2].limb, Limb::Karana);

    EXPECT_TRUE(limbsNearSunrise(dayOf(3, -2.5, 10, 30)).empty());
}

TEST(NearBoundary, AWindowEdgeAChangeSetsBesideAnotherBoundary)
{
    Panchang p = dayOf(300, -100, 400, 150);
    // The limb changes of the day: tithi at 300 (with its karana), nakshatra at 700, yoga at 400.
    p.timeline.tithi = {{3, kRise - 600 * kMinute, kRise + 300 * kMinute},
                        {4, kRise + 300 * kMinute, kRise + 2000 * kMinute}};
    p.timeline.karana = {{9, kRise, kRise + 150 * kMinute},
                         {10, kRise + 150 * kMinute, kRise + 300 * kMinute},
                         {11, kRise + 300 * kMinute, kRise + 1000 * kMinute}};
    p.timeline.nakshatra = {{5, kRise - 100 * kMinute, kRise + 700 * kMinute},
                            {6, kRise + 700 * kMinute, kRise + 2000 * kMinute}};
    p.timeline.yoga = {{7, kRise, kRise + 400 * kMinute}, {8, kRise + 400 * kMinute, kRise + 2}};
    const std::vector<Window> rahuKaal = {{kRise + 301.5 * kMinute, kRise + 399 * kMinute}};
    struct Case
    {
        const char *what;
        Window window;
        std::optional<double> minutes;
    };
    const Case cases[] = {
        // ends where the tithi (and its karana) ends, Rahu Kaal a minute and a half later
        {"change beside a period", {kRise + 200 * kMinute, kRise + 300 * kMinute}, 1.5},
        // begins where Rahu Kaal ends, the yoga changes a minute later
        {"period beside a change", {kRise + 399 * kMinute, kRise + 500 * kMinute}, 1.0},
        // a tithi and its karana end together: one boundary, not two
        {"one boundary", {kRise + 150 * kMinute, kRise + 290 * kMinute}, std::nullopt},
        {"far from all", {kRise + 500 * kMinute, kRise + 600 * kMinute}, std::nullopt},
        // a period edge beside a sunrise: no limb is involved, nothing to disagree on
        {"no limb", {kRise + 1 * kMinute, kRise + 60 * kMinute}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto near = windowNearBoundary(c.window, p, rahuKaal);
        ASSERT_EQ(near.has_value(), c.minutes.has_value());
        if (near) {
            EXPECT_NEAR(*near, *c.minutes, 0.05);
        }
    }
}

} // namespace
