// Chart facts on hand-placed charts, so every rule is checked against a known placement.
#include "astro/chart_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace astro;

// A chart with the ascendant at 0° of `lagnaSign` and the bodies at the given longitudes
// (Sun … Saturn, Rahu; Ketu opposite Rahu).
Chart handChart(int lagnaSign, std::array<double, 8> longitudes)
{
    Chart chart;
    chart.ascendant = lagnaSign * 30.0;
    chart.lagnaSign = lagnaSign;
    for (int b = 0; b < kBodyCount; ++b) {
        PlanetPlace p;
        p.body = static_cast<Body>(b);
        p.longitude = b < 8 ? longitudes[static_cast<std::size_t>(b)]
                            : std::fmod(longitudes[7] + 180.0, 360.0);
        p.sign = static_cast<int>(p.longitude / 30.0);
        p.house = (p.sign - lagnaSign + 12) % 12 + 1;
        chart.planets.push_back(p);
    }
    return chart;
}

TEST(ChartFacts, Dignities)
{
    struct Case
    {
        Body body;
        double longitude;
        Dignity expected;
    };
    const Case cases[] = {
        {Body::Sun, 10, Dignity::Exalted},          // Mesha
        {Body::Sun, 190, Dignity::Debilitated},     // Tula
        {Body::Sun, 125, Dignity::Moolatrikona},    // Simha 5°
        {Body::Sun, 145, Dignity::Own},             // Simha 25°, past the moolatrikona
        {Body::Moon, 35, Dignity::Exalted},         // Vrishabha
        {Body::Mars, 280, Dignity::Exalted},        // Makara
        {Body::Mars, 215, Dignity::Own},            // Vrishchika
        {Body::Jupiter, 95, Dignity::Exalted},      // Karka
        {Body::Jupiter, 65, Dignity::Enemy},        // Mithuna, Mercury's sign
        {Body::Venus, 345, Dignity::Exalted},       // Meena
        {Body::Venus, 165, Dignity::Debilitated},   // Kanya
        {Body::Saturn, 305, Dignity::Moolatrikona}, // Kumbha 5°
        {Body::Saturn, 5, Dignity::Debilitated},    // Mesha
        {Body::Mercury, 95, Dignity::Enemy},        // Karka, the Moon's sign
        {Body::Moon, 65, Dignity::Friendly},        // Mithuna, Mercury is the Moon's friend
        {Body::Rahu, 200, Dignity::Neutral},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dignityOf(c.body, c.longitude), c.expected)
            << static_cast<int>(c.body) << " at " << c.longitude;
}

TEST(ChartFacts, CombustionOrbsAndAspects)
{
    EXPECT_TRUE(isCombust(Body::Mercury, 113.9, 100, false)); // 13.9° < 14°
    EXPECT_FALSE(isCombust(Body::Mercury, 113.9, 100, true)); // retrograde: 12°
    EXPECT_TRUE(isCombust(Body::Venus, 355, 5, false));       // across 0°
    EXPECT_FALSE(isCombust(Body::Rahu, 100, 100, false));
    EXPECT_FALSE(isCombust(Body::Jupiter, 111.5, 100, false)); // 11.5° > 11°

    EXPECT_TRUE(castsAspect(Body::Venus, 0, 6)); // the 7th
    EXPECT_FALSE(castsAspect(Body::Venus, 0, 3));
    EXPECT_TRUE(castsAspect(Body::Mars, 0, 3));     // 4th
    EXPECT_TRUE(castsAspect(Body::Mars, 0, 7));     // 8th
    EXPECT_TRUE(castsAspect(Body::Jupiter, 10, 2)); // 5th, across Meena
    EXPECT_TRUE(castsAspect(Body::Saturn, 0, 9));   // 10th
    EXPECT_FALSE(castsAspect(Body::Saturn, 0, 4));
}

TEST(ChartFacts, YogasAtmakarakaAndHouseLords)
{
    // Mesha lagna. Sun 10° Mesha, Moon 5° Karka, Mars 2° Makara (exalted, 10th: Ruchaka),
    // Mercury 20° Mesha (with the Sun: Budhaditya), Jupiter 15° Tula (4th from the Moon:
    // Gajakesari), Venus 28.5° Meena (furthest in its sign: atmakaraka), Saturn 12°
    // Vrishabha, Rahu 3° Mithuna.
    const Chart chart = handChart(0, {10, 95, 272, 20, 195, 358.5, 42, 63});
    const ChartFacts f = chartFacts(chart);
    EXPECT_EQ(f.houseLord(1), Body::Mars);
    EXPECT_EQ(f.houseLord(10), Body::Saturn);
    EXPECT_EQ(f.atmakaraka, Body::Venus);
    const auto has = [&f](const char *yoga) {
        return std::find(f.yogas.begin(), f.yogas.end(), yoga) != f.yogas.end();
    };
    EXPECT_TRUE(has("Gajakesari Yoga"));
    EXPECT_TRUE(has("Budhaditya Yoga"));
    EXPECT_TRUE(has("Ruchaka Yoga"));
    EXPECT_FALSE(has("Hamsa Yoga")); // Jupiter in Tula is not its own sign
    EXPECT_FALSE(has("Chandra-Mangala Yoga"));
    // Mars exalted in a kendra is strong; the debilitated Sun would not be.
    EXPECT_GT(f.facts(Body::Mars).strength, 7);
    EXPECT_TRUE(f.facts(Body::Mercury).combust); // 10° from the Sun

    const auto scores = lifeAreaScores(f, false);
    for (int i = 0; i < kLifeAreaCount; ++i) {
        EXPECT_GE(scores.overall[i], 0);
        EXPECT_LE(scores.overall[i], 10);
        EXPECT_DOUBLE_EQ(scores.overall[i] * 2, std::round(scores.overall[i] * 2)); // half points
    }
}

} // namespace
