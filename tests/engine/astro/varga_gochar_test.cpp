// Divisional signs worked by hand from the longitudes, the gochar rules on a faked sky, and
// sign stays and Sade Sati spans against Saturn's and the Sun's positions from swetest.
#include "astro/gochar.h"
#include "astro/sky.h"
#include "astro/varga.h"
#include "engine/astro/swetest_runner.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using namespace astro;

struct VargaCase
{
    double longitude;
    int d3;
    int d9;
    int d60;
};

// Worked by hand: sign s and degree d within it; Drekkana = s, s+4 or s+8 by 10° thirds;
// Navamsa counts 3°20′ parts from Mesha (fire), Makara (earth), Tula (air) or Karka (water);
// the D60 counts half-degrees on from the sign itself.
TEST(Varga, DrekkanaNavamsaAndShashtiamsaMatchHandWorkedSigns)
{
    const std::array<VargaCase, 7> cases = {{
        // Mesha 0.5°: 1st third → Mesha; 1st navamsa of a fire sign → Mesha; 2nd half-degree
        // → Vrishabha
        {0.5, 0, 0, 1},
        // Vrishabha 15°: 2nd third → Kanya; part 5 from Makara → Vrishabha; part 31 → Vrishchika
        {45.0, 5, 1, 7},
        // Karka 5.5°: 1st third → Karka; part 2 from Karka → Simha; part 12 → Mithuna
        {95.5, 3, 4, 2},
        // Tula 29.9°: 3rd third → Mithuna; part 9 from Tula → Mithuna; part 60 → Kanya
        {209.9, 2, 2, 5},
        // Dhanu 23.4°: 3rd third → Simha; part 8 from Mesha → Vrishchika; part 47 → Tula
        {263.4, 4, 7, 6},
        // Makara 10°: 2nd third → Vrishabha; part 4 from Makara → Mesha; part 21 → Kanya
        {280.0, 1, 0, 5},
        // Meena 26.7°: 3rd third → Vrishchika; part 9 from Karka → Meena; part 54 → Simha
        {356.7, 7, 11, 4},
    }};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.longitude);
        EXPECT_EQ(vargaSign(3, c.longitude), c.d3);
        EXPECT_EQ(vargaSign(9, c.longitude), c.d9);
        EXPECT_EQ(vargaSign(60, c.longitude), c.d60);
    }
}

TEST(Varga, HoraAndTrimsamsaFollowTheirUnequalRules)
{
    // Hora: odd signs begin with the Sun (Simha), even signs with the Moon (Karka).
    EXPECT_EQ(vargaSign(2, 10), 4);
    EXPECT_EQ(vargaSign(2, 20), 3);
    EXPECT_EQ(vargaSign(2, 40), 3);
    EXPECT_EQ(vargaSign(2, 50), 4);
    // Trimsamsa of an odd sign (Mithuna): 5° Mars, 5° Saturn, 8° Jupiter, 7° Mercury, 5° Venus.
    const std::array<std::pair<double, int>, 5> odd = {
        {{60 + 4.9, 0}, {60 + 9.9, 10}, {60 + 17.9, 8}, {60 + 24.9, 2}, {60 + 29.9, 6}}};
    // … and the reverse order in an even sign (Makara), each lord in its even sign.
    const std::array<std::pair<double, int>, 5> even = {
        {{270 + 4.9, 1}, {270 + 11.9, 5}, {270 + 19.9, 11}, {270 + 24.9, 9}, {270 + 29.9, 7}}};
    for (const auto &[lon, sign] : odd)
        EXPECT_EQ(vargaSign(30, lon), sign) << lon;
    for (const auto &[lon, sign] : even)
        EXPECT_EQ(vargaSign(30, lon), sign) << lon;
    EXPECT_THROW(vargaSign(5, 10), std::invalid_argument);
}

TEST(Varga, VargottamaAndBalaComeFromTheDivisionalSigns)
{
    Chart chart;
    chart.ascendant = 95.5; // Karka: its navamsa is Simha
    chart.lagnaSign = 3;
    // The Sun at 15° Simha and Saturn at 1° Mesha (debilitated in D1 and in every varga
    // that starts counting from the sign).
    for (int b = 0; b < kBodyCount; ++b) {
        PlanetPlace p;
        p.body = static_cast<Body>(b);
        p.longitude = p.body == Body::Sun ? 135 : p.body == Body::Saturn ? 1 : 200;
        p.sign = signOf(p.longitude);
        chart.planets.push_back(p);
    }
    const auto d9 = vargaChart(chart, 9);
    EXPECT_EQ(d9.lagnaSign, 4);
    EXPECT_TRUE(d9.planets[static_cast<int>(Body::Sun)].vargottama);   // Simha's 5th navamsa
    EXPECT_FALSE(d9.planets[static_cast<int>(Body::Moon)].vargottama); // Tula 20° → Mesha
    const auto bala = vimshopakaBala(chart);
    // By hand, weight × points / 20 per varga. Sun: D1 own 3.5, D2 Karka friend 0.75, D3 Dhanu
    // 0.75, D4 Kumbha enemy 0.175, D7 Vrishchika 0.375, D9 own 3, D10 Makara 0.175, D12 Kumbha
    // 0.175, D16 Mesha exalted 2, D20 Tula debilitated 0.125, D24 own 0.5, D27 Vrishabha
    // 0.175, D30 Dhanu 0.75, D40 Dhanu 0.375, D45 Mithuna neutral 0.25, D60 Kumbha 1.4.
    EXPECT_NEAR(bala[static_cast<int>(Body::Sun)], 14.475, 0.006);
    // Saturn: debilitated (5 points) in D1, D3, D4, D7, D9, D10, D12, D16, D20, D27 and D30
    // (Mars's part, Mesha); D2 and D24 Simha enemy (7); D40 and D45 Vrishabha and D60 Mithuna
    // friends (15): 0.875 + 0.35 + 0.25 + 0.125 + 0.125 + 0.75 + 0.125 + 0.125 + 0.5 + 0.125
    // + 0.175 + 0.125 + 0.25 + 0.375 + 0.375 + 3.
    EXPECT_NEAR(bala[static_cast<int>(Body::Saturn)], 7.65, 0.006);
}

// A sky where each body moves at a steady 1° a day from a chosen longitude at kEpoch.
class SteadySky : public Ephemeris
{
public:
    static constexpr double kEpoch = 2460000.5;
    std::array<double, kBodyCount> start{};

    BodyPosition position(Body body, double jd) override
    {
        return {normalizeDegrees(start[static_cast<std::size_t>(body)] + (jd - kEpoch)), 1};
    }
    double ascendant(double, double, double) override { return 0; }
};

TEST(Gochar, FavourableHousesAreObstructedByVedhaExceptBetweenExemptPairs)
{
    Chart birth;
    birth.lagnaSign = 1; // Vrishabha
    PlanetPlace moon;
    moon.body = Body::Moon;
    moon.sign = 0; // Mesha
    birth.planets.push_back(moon);

    SteadySky sky;
    auto at = [&](Body body, int sign) {
        sky.start[static_cast<std::size_t>(body)] = sign * 30 + 15;
    };
    at(Body::Sun, 2);     // 3rd from the Moon: good; its vedha house, the 9th, holds Saturn
    at(Body::Saturn, 8);  // … and Saturn never obstructs the Sun. Saturn in the 9th: not good
    at(Body::Jupiter, 4); // 5th: good, but the Moon in the 4th obstructs it
    at(Body::Moon, 3);    // 4th: not favourable for the Moon
    at(Body::Mars, 5);    // 6th: good; its vedha house, the 9th, holds Saturn → obstructed
    at(Body::Mercury, 1); // 2nd: good; vedha 5th (Jupiter's sign Simha) → obstructed
    at(Body::Venus, 11);  // 12th: good; vedha 3rd holds the Sun → obstructed
    at(Body::Rahu, 10);   // 11th: good; vedha 5th holds Jupiter → obstructed
    const auto rows = transits(sky, birth, SteadySky::kEpoch);
    ASSERT_EQ(rows.size(), 9u);
    auto row = [&](Body b) { return rows[static_cast<std::size_t>(b)]; };
    EXPECT_TRUE(row(Body::Sun).good);
    EXPECT_EQ(row(Body::Sun).houseFromMoon, 3);
    EXPECT_EQ(row(Body::Sun).houseFromLagna, 2);
    EXPECT_FALSE(row(Body::Saturn).good);
    EXPECT_TRUE(row(Body::Jupiter).goodHouse);
    EXPECT_EQ(row(Body::Jupiter).vedha, Body::Moon);
    EXPECT_FALSE(row(Body::Jupiter).good);
    EXPECT_EQ(row(Body::Mars).vedha, Body::Saturn);
    EXPECT_EQ(row(Body::Mercury).vedha, Body::Jupiter);
    EXPECT_EQ(row(Body::Venus).vedha, Body::Sun);
    EXPECT_EQ(row(Body::Rahu).vedha, Body::Jupiter);
    // Rahu in Kumbha puts Ketu in Simha, the 5th: not a favourable house for the nodes.
    EXPECT_EQ(row(Body::Ketu).houseFromMoon, 5);
    EXPECT_FALSE(row(Body::Ketu).goodHouse);
    // 1° a day from the middle of the sign: entered 15 days ago, leaves in 15.
    EXPECT_NEAR(row(Body::Sun).stay.since, SteadySky::kEpoch - 15, 1e-3);
    EXPECT_NEAR(row(Body::Sun).stay.until, SteadySky::kEpoch + 15, 1e-3);
}

int swetestSign(double lon)
{
    return signOf(lon);
}

TEST(Gochar, SignStayOfTheSunMatchesSwetest)
{
    Ephemeris ephemeris;
    const double now = 2461024.5; // 2025-12-15
    const auto stay = signStay(ephemeris, Body::Sun, now);
    const double minute = 1.0 / 1440;
    for (double edge : {stay.since, stay.until}) {
        const auto around = swetest::longitudes(edge - minute, "0", 2, "2m");
        EXPECT_NE(swetestSign(around[0]), swetestSign(around[1])) << edge;
    }
    EXPECT_EQ(swetestSign(swetest::longitudes(now, "0")[0]), stay.sign);
}

// Sade Sati spans for Moon signs whose Saturn run covers 2025-12-15 (Saturn in Meena):
// Kumbha (setting), Meena (peak) and Mesha (rising). Their ends are Saturn's ingresses.
TEST(Gochar, SadeSatiSpansStartAndEndAtSaturnsIngressesFromSwetest)
{
    Ephemeris ephemeris;
    const double now = 2461024.5;
    const int saturnSign = swetestSign(swetest::longitudes(now, "6")[0]);
    ASSERT_EQ(saturnSign, 11);
    const std::array<std::pair<int, ShaniPhase>, 3> moons = {
        {{10, ShaniPhase::Setting}, {11, ShaniPhase::Peak}, {0, ShaniPhase::Rising}}};
    const double minute = 1.0 / 1440;
    for (const auto &[moonSign, phase] : moons) {
        SCOPED_TRACE(moonSign);
        const auto span = sadeSati(ephemeris, moonSign, now);
        ASSERT_TRUE(span);
        EXPECT_EQ(span->phase, phase);
        auto inWindow = [&](int sign) {
            const int h = (sign - moonSign + 12) % 12 + 1;
            return h == 12 || h == 1 || h == 2;
        };
        // a minute either side of each end: out, in at the start; in, out at the end
        const auto start = swetest::longitudes(span->start - minute, "6", 2, "2m");
        EXPECT_FALSE(inWindow(swetestSign(start[0])));
        EXPECT_TRUE(inWindow(swetestSign(start[1])));
        const auto end = swetest::longitudes(span->end - minute, "6", 2, "2m");
        EXPECT_TRUE(inWindow(swetestSign(end[0])));
        EXPECT_FALSE(inWindow(swetestSign(end[1])));
        // unbroken between them, sampled every ten days
        const int steps = static_cast<int>((span->end - span->start) / 10);
        for (double lon : swetest::longitudes(span->start + 1, "6", steps, "10"))
            EXPECT_TRUE(inWindow(swetestSign(lon)));
        EXPECT_GT(span->end - span->start, 365.25 * 5); // a Sade Sati runs about 7½ years
    }
    EXPECT_FALSE(sadeSati(ephemeris, 3, now));
    // Karka Moon: Saturn in the 9th — neither Sade Sati nor Dhaiya; Dhanu: 4th, Kantaka.
    EXPECT_FALSE(dhaiya(ephemeris, 3, now));
    const auto kantaka = dhaiya(ephemeris, 8, now);
    ASSERT_TRUE(kantaka);
    EXPECT_EQ(kantaka->phase, ShaniPhase::Kantaka);
    const auto ashtama = dhaiya(ephemeris, 4, now);
    ASSERT_TRUE(ashtama);
    EXPECT_EQ(ashtama->phase, ShaniPhase::Ashtama);
}

} // namespace
