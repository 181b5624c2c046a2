#pragma once
// The four life-area reports (health, wealth, relationships, the spiritual path), composed
// from chart facts: house lords and their placements, occupants, dignities, yogas found by
// rule, karakas, the dashas that activate the area's houses and today's transits.
#include "readings/birth.h"

#include <array>
#include <string>
#include <string_view>

namespace readings {

// kind: "medical", "wealth", "relationship" or "spirituality"; `now` is a Julian day (UT).
nlohmann::ordered_json lifeAreaReport(astro::Ephemeris &ephemeris, std::string_view kind,
                                      const BirthInput &birth, const CastChart &cast, Lang lang,
                                      double now);

// Vata, Pitta and Kapha points: the ascendant's sign 3, the Moon's sign 2, the ascendant
// lord's dosha 2 and each planet in the 1st house 1 (fire Pitta, water Kapha, air and earth
// Vata; Sun, Mars and Ketu Pitta; Moon, Venus and Jupiter Kapha; Saturn and Rahu Vata;
// Mercury takes its sign's dosha).
std::array<int, 3> constitutionScores(const astro::Chart &chart);

// The body part a sign rules (Kalapurusha), in the language.
std::string bodyPart(int sign, Lang lang);

// Whole percentages of the parts that add up to exactly 100 (largest remainder: each part
// rounded down, the points left over go to the largest fractions, the earlier part on a tie).
// All zero when the parts add up to nothing.
std::array<int, 3> wholeShares(const std::array<int, 3> &parts);

} // namespace readings
