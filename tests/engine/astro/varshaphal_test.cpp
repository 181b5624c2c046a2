// The annual chart: the solar return against swetest, the Tajika tables worked by hand, and
// Mudda dasha filling the year.
#include "astro/sky.h"
#include "astro/varshaphal.h"
#include "engine/astro/swetest_runner.h"

#include <gtest/gtest.h>

namespace {

using namespace astro;

// The Sun's sidereal longitude that swetest gives at the returned instant equals the natal
// one within 1″, for births across the ephemeris's range and years after them.
TEST(Varshaphal, SolarReturnPutsTheSunBackOnItsNatalLongitudeBySwetest)
{
    Ephemeris ephemeris;
    struct Case
    {
        double birthJd;
        int age;
    };
    const std::array<Case, 4> cases = {{
        {2447896.795, 36}, // 1990-01-05 07:05 UT
        {2415079.25, 5},   // 1900-03-15
        {2451545.0, 100},  // 2000-01-01 → 2100
        {2432412.0, 1},    // 1947-08-14
    }};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.birthJd);
        const Chart natal = birthChart(ephemeris, c.birthJd, 28.6, 77.2);
        const double natalSun = swetest::longitudes(c.birthJd, "0")[0];
        const double jd = solarReturn(ephemeris, natal, c.age);
        const double returned = swetest::longitudes(jd, "0")[0];
        double diff = std::abs(returned - natalSun);
        diff = std::min(diff, 360 - diff);
        EXPECT_LT(diff * 3600, 1.0);
        // the return falls within a few days of the birthday anniversary
        EXPECT_NEAR(jd - c.birthJd, c.age * 365.2564, 2.5);
    }
}

TEST(Varshaphal, HaddaAndPanchaVargiyaFollowTheTables)
{
    // Egyptian terms of Mesha: Jupiter to 6°, Venus to 12°, Mercury to 20°, Mars to 25°,
    // Saturn to 30°; of Meena: Venus to 12°, Jupiter to 16° …
    EXPECT_EQ(haddaLord(5.9), Body::Jupiter);
    EXPECT_EQ(haddaLord(6.1), Body::Venus);
    EXPECT_EQ(haddaLord(24.9), Body::Mars);
    EXPECT_EQ(haddaLord(330 + 13), Body::Jupiter);
    // The Sun at 10° Mesha, its exaltation point: Kshetra in a friend's sign (Mars) 15,
    // Uchcha 20, Hadda Venus (enemy) 0, Drekkana the second third, Simha (its own) 10,
    // Navamsa the 4th of Mesha, Karka (Moon, friend) 2.5: 47.5 of 80 → 44.53 of 75.
    const auto sun = panchaVargiyaBala(Body::Sun, 10);
    EXPECT_DOUBLE_EQ(sun.uchcha, 20);
    EXPECT_DOUBLE_EQ(sun.kshetra, 15);
    EXPECT_DOUBLE_EQ(sun.hadda, 0);
    EXPECT_DOUBLE_EQ(sun.drekkana, 10);
    EXPECT_NEAR(sun.total, 47.5 * 75 / 80, 0.01);
    // Saturn in Mesha at its debilitation point: Uchcha 0, enemy sign 0.
    const auto saturn = panchaVargiyaBala(Body::Saturn, 20);
    EXPECT_NEAR(saturn.uchcha, 0, 1e-9);
    EXPECT_DOUBLE_EQ(saturn.kshetra, 0);
}

TEST(Varshaphal, TajikaAspectsAndYogas)
{
    // The 2nd, 6th, 8th and 12th signs have no aspect.
    for (int d : {1, 5, 7, 11})
        EXPECT_EQ(tajikaAspectAngle(d), -1) << d;
    EXPECT_EQ(tajikaAspectAngle(4), 120);
    EXPECT_EQ(tajikaAspectAngle(9), 90);

    Chart year;
    for (int b = 0; b < kBodyCount; ++b) {
        PlanetPlace p;
        p.body = static_cast<Body>(b);
        p.longitude = 180 + b * 31.7; // scattered, away from the aspects below
        year.planets.push_back(p);
    }
    auto place = [&](Body body, double lon) {
        auto &p = year.planets[static_cast<std::size_t>(body)];
        p.longitude = lon;
        p.sign = signOf(lon);
    };
    for (int b = 0; b < kBodyCount; ++b)
        place(static_cast<Body>(b), year.planets[static_cast<std::size_t>(b)].longitude);
    // Mercury at 10° Mesha and Jupiter at 14° Simha: a trine 4° from exact, Mercury (faster)
    // behind in degree → Ithasala. Venus at 20° Mithuna and Saturn at 10° Tula: a trine 10°
    // from exact, beyond their mean orb (7 + 9) / 2 = 8 → no yoga at all.
    place(Body::Mercury, 10);
    place(Body::Jupiter, 134);
    place(Body::Venus, 80);
    place(Body::Saturn, 190);
    // The Moon at 12° Dhanu: trine to Jupiter (2° orb) and to Mercury, behind both → Kamboola.
    place(Body::Moon, 252);
    place(Body::Sun, 300);
    place(Body::Mars, 45);
    const auto yogas = tajikaYogas(year);
    auto find = [&](Body a, Body b, TajikaYogaKind kind) {
        for (const auto &y : yogas)
            if (y.a == a && y.b == b && y.kind == kind)
                return &y;
        return static_cast<const TajikaYoga *>(nullptr);
    };
    const auto *ithasala = find(Body::Mercury, Body::Jupiter, TajikaYogaKind::Ithasala);
    ASSERT_TRUE(ithasala);
    EXPECT_EQ(ithasala->angle, 120);
    EXPECT_NEAR(ithasala->orb, 4, 1e-9);
    EXPECT_FALSE(find(Body::Venus, Body::Saturn, TajikaYogaKind::Ishrafa));
    EXPECT_FALSE(find(Body::Venus, Body::Saturn, TajikaYogaKind::Ithasala));
    EXPECT_TRUE(find(Body::Mercury, Body::Jupiter, TajikaYogaKind::Kamboola));
    // Moon 12° Dhanu and Mercury 10° Mesha: the Moon is ahead → Ishrafa.
    EXPECT_TRUE(find(Body::Moon, Body::Mercury, TajikaYogaKind::Ishrafa));
}

TEST(Varshaphal, MuddaDashaFillsTheYearInVimshottariOrder)
{
    Chart natal;
    PlanetPlace moon;
    moon.body = Body::Moon;
    moon.nakshatra = 3; // Rohini, the Moon's: moved on by age 2 → Rahu
    natal.planets.push_back(moon);
    const auto periods = muddaDasha(natal, 2, 1000, 1365.25);
    ASSERT_EQ(periods.size(), 9u);
    EXPECT_EQ(periods[0].lord, Body::Rahu);
    EXPECT_EQ(periods[1].lord, Body::Jupiter);
    EXPECT_EQ(periods[8].lord, Body::Mars);
    EXPECT_DOUBLE_EQ(periods[0].start, 1000);
    EXPECT_NEAR(periods[0].end - periods[0].start, 365.25 * 18 / 120, 1e-9);
    EXPECT_DOUBLE_EQ(periods[8].end, 1365.25);
    for (std::size_t i = 1; i < periods.size(); ++i)
        EXPECT_DOUBLE_EQ(periods[i].start, periods[i - 1].end);
}

} // namespace
