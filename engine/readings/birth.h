#pragma once
// One birth chart cast for a person's details, with what the answers built on it share.
#include "astro/kundli.h"
#include "readings/readings.h"

#include <string>
#include <vector>

namespace readings {

struct CastChart
{
    double jd = 0; // the birth moment, UT
    astro::Chart chart;
    std::vector<astro::Dasha> dashas;
};

CastChart castChart(astro::Ephemeris &ephemeris, const BirthInput &birth);

// The chart object of the Kundli answer ("k") for a chart already cast; Sade Sati as of `now`
// (Julian day, UT). The reports send it beside their own object.
nlohmann::ordered_json kundliObject(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                    const CastChart &cast, Lang lang, double now);

// A dasha boundary as a date in the birth place's zone ("YYYY-MM-DD"). The offset of the
// birth moment is close enough for whole days decades later.
std::string dashaDate(const BirthInput &birth, double birthJd, double jd);
// The same day as readers see it in a text: "DD-MM-YYYY".
std::string dashaDayShown(const BirthInput &birth, double birthJd, double jd);

// "YYYY-MM-DDTHH:MM:SS" on the birth place's wall clock.
std::string localDateTime(const BirthInput &birth, double jd);

// How sure the chart is of its birth time: when each value it rests on changes before and
// after the birth, and every change within spanMinutes either side.
nlohmann::ordered_json birthTimeObject(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                       const CastChart &cast, Lang lang, int spanMinutes);
// A value that changes this close to the birth time is marked sensitive.
inline constexpr int kSensitiveMinutes = 5;

// The mahadasha running at `nowJd` (the last one when life has outrun the list).
const astro::Dasha &runningDasha(const std::vector<astro::Dasha> &dashas, double nowJd);

} // namespace readings
