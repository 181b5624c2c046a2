#pragma once
// The answers an astrologer opens for depth: the dasha tree, level by level, and the
// planets' strengths in the Ashtakavarga.
#include "astro/dasha.h"
#include "readings/readings.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace readings {

struct DashaQuery
{
    astro::DashaSystem system = astro::DashaSystem::Vimshottari;
    double yearDays = astro::kSolarYearDays;
    // The first-level period whose sub-periods to send, and the sub-period of it whose own
    // sub-periods to send; when absent, the ones running now.
    std::optional<int> maha;
    std::optional<int> antar;
};

// {"d": {...}}: the first-level periods from birth with the balance at birth, the opened
// period's sub-periods and the opened sub-period's sub-periods; each with start and end (the
// date at the birth place and the instant in UTC), the age at its start and whether it runs
// now. Throws std::out_of_range for an index past the list.
nlohmann::ordered_json dashaAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                   const DashaQuery &query, std::int64_t nowUtcSeconds);

// {"s": {"ashtakavarga": {...}, "shadbala": {...}}}: the signs' short names in the language,
// the seven planets' charts sign by sign with their totals, the sarvashtakavarga and the rule
// the ascendant follows in them; each planet's six strengths with their parts, the total in
// shashtiamsas and rupas, the required minimum and the ratio to it.
nlohmann::ordered_json strengthAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                      Lang lang);

} // namespace readings
