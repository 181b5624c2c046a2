#pragma once
// Remedies by planet from our own tables, and the rules that pick which planets need them:
// from the full chart, or from the date of birth alone when the chart is not certain.
#include "astro/chart_facts.h"
#include "readings/readings.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace readings {

struct RemedyPick
{
    astro::Body body;
    std::string reason; // in the answer's language
};

// Planets debilitated, combust, in a dusthana without dignity, under two or more malefic
// aspects, or ruling the running mahadasha while weak; the ascendant lord when none is.
std::vector<RemedyPick> chartRemedyPicks(const astro::ChartFacts &facts, astro::Body dashaLord,
                                         Lang lang);
// The lord of the weekday of birth and the planet of the Mulank.
std::vector<RemedyPick> dateRemedyPicks(const astro::LocalDate &date, Lang lang);

// {"planet", "reason", "mantra", "gem", "metal", "rudraksha", "colour", "deity", "day",
// "donation"}; planet and day stay English (the client translates them).
nlohmann::ordered_json remedyCard(const RemedyPick &pick, Lang lang);
std::vector<std::string> universalRemedies(Lang lang);

} // namespace readings
