#pragma once
// Facts read off a birth chart by rule: dignities, combustion, aspects, house lords, named
// yogas, the Jaimini atmakaraka and strengths on a 0–10 scale. The readings (remedies, the
// deep report, the life areas) all build on these, so every verdict traces back to a rule.
#include "astro/kundli.h"

#include <array>
#include <string>
#include <vector>

namespace astro {

enum class Dignity { Exalted, Moolatrikona, Own, Friendly, Neutral, Enemy, Debilitated };

struct PlanetFacts
{
    Body body = Body::Sun;
    int house = 1;
    Dignity dignity = Dignity::Neutral;
    bool combust = false;
    bool inDusthana = false;          // 6th, 8th or 12th house
    std::vector<Body> maleficAspects; // Mars, Saturn, Rahu, Ketu casting their aspect on it
    double strength = 5;              // 0…10
};

struct ChartFacts
{
    Chart chart;
    std::array<PlanetFacts, kBodyCount> planets;
    std::vector<std::string> yogas; // English names of the yogas found, in a fixed order
    Body atmakaraka = Body::Sun;

    const PlanetFacts &facts(Body body) const { return planets[static_cast<int>(body)]; }
    Body houseLord(int house) const; // house 1…12 from the ascendant
    std::vector<Body> occupants(int house) const;
    bool aspectsHouse(Body body, int house) const;
    double houseStrength(int house) const; // 0…10
};

ChartFacts chartFacts(const Chart &chart);

// Sign-based graha drishti: every planet casts the 7th; Mars also the 4th and 8th, Jupiter
// the 5th and 9th, Saturn the 3rd and 10th, Rahu and Ketu the 5th and 9th.
bool castsAspect(Body body, int fromSign, int toSign);
Dignity dignityOf(Body body, double longitude);
// Within the classical orb of the Sun (Moon 12°, Mars 17°, Mercury 14° or 12° retrograde,
// Jupiter 11°, Venus 10° or 8° retrograde, Saturn 15°); the Sun and the nodes never.
bool isCombust(Body body, double longitude, double sunLongitude, bool retrograde);
int exaltationSign(Body body);
bool isNaturalMalefic(Body body);

enum class LifeArea { Health, Wealth, Relationship, Spirituality };
inline constexpr int kLifeAreaCount = 4;
inline constexpr std::array<const char *, kLifeAreaCount> kLifeAreaNames = {
    "Health", "Wealth", "Relationship", "Spirituality"};

// Two schools score each life area out of 10 (half points): "Parashari" from the houses and
// their lords, "Karaka" from the natural significators.
struct AreaScores
{
    std::array<double, kLifeAreaCount> parashari{};
    std::array<double, kLifeAreaCount> karaka{};
    std::array<double, kLifeAreaCount> overall{}; // the mean of the two, to a half point
};
AreaScores lifeAreaScores(const ChartFacts &facts, bool manglik);

} // namespace astro
