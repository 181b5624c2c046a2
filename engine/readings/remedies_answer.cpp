// The remedies answer: cards for the planets the chart shows weak or afflicted, or, when the
// time or place of birth is missing, for the weekday's lord and the Mulank's planet.
#include "astro/chart_facts.h"
#include "astro/dates.h"
#include "readings/birth.h"
#include "readings/remedies.h"
#include "readings/texts.h"

namespace readings {

nlohmann::ordered_json remediesAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                      Lang lang, std::int64_t nowUtcSeconds)
{
    nlohmann::ordered_json r;
    const bool fromChart = birth.timeGiven && birth.placeGiven;
    r["from_chart"] = fromChart;
    std::vector<RemedyPick> picks;
    if (fromChart) {
        const CastChart cast = castChart(ephemeris, birth);
        const auto facts = astro::chartFacts(cast.chart);
        const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
        r["chart"] = {{"lagna", signName(cast.chart.lagnaSign, lang)},
                      {"moon_sign", signName(cast.chart.planet(astro::Body::Moon).sign, lang)}};
        picks = chartRemedyPicks(facts, runningDasha(cast.dashas, now).lord, lang);
    } else {
        picks = dateRemedyPicks(birth.date, lang);
    }
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (const auto &pick : picks)
        cards.push_back(remedyCard(pick, lang));
    r["cards"] = cards;
    r["universal"] = universalRemedies(lang);
    return {{"r", r}};
}

} // namespace readings
