#pragma once
// The transit rows that the gochar report and the life areas' "now" card share.
#include "astro/gochar.h"
#include "readings/birth.h"

namespace readings {

// One sentence on a transit from the Moon: favourable, obstructed by vedha, or neither.
std::string transitLine(const astro::Transit &transit, Lang lang);
// Rows with "planet", "retro", "sign", "good", "house_lagna", "house_moon", "since",
// "until", "line" for the nine planets at `now` (Julian day, UT).
nlohmann::ordered_json transitRows(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                   const CastChart &cast, Lang lang, double now);

} // namespace readings
