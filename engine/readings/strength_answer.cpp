// The Ashtakavarga of the birth chart, as the familiar grid: a row per planet, a column per
// sign, and the sarvashtakavarga row under them.
#include "astro/ashtakavarga.h"
#include "readings/birth.h"
#include "readings/depth.h"
#include "readings/texts.h"

namespace readings {

nlohmann::ordered_json strengthAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                      Lang lang)
{
    using nlohmann::ordered_json;
    const CastChart cast = castChart(ephemeris, birth);
    const auto av = astro::ashtakavarga(cast.chart);
    ordered_json rows = ordered_json::array();
    for (int p = 0; p < astro::kAshtakaPlanets; ++p) {
        const auto &signs = av.bhinna[static_cast<std::size_t>(p)];
        int total = 0;
        for (const int n : signs)
            total += n;
        rows.push_back({{"planet", planetName(static_cast<astro::Body>(p))},
                        {"bindus", signs},
                        {"total", total}});
    }
    int sarvaTotal = 0;
    for (const int n : av.sarva)
        sarvaTotal += n;
    ordered_json grid;
    ordered_json signs = ordered_json::array();
    for (int sign = 0; sign < 12; ++sign)
        signs.push_back(signShort(sign, lang));
    grid["signs"] = signs;
    grid["lagna_i"] = cast.chart.lagnaSign;
    grid["rows"] = rows;
    grid["sarva"] = av.sarva;
    grid["sarva_total"] = sarvaTotal;
    grid["ascendant_rule"] =
        "The ascendant gives points to each planet's chart as an eighth contributor but has no "
        "chart of its own, so the sarvashtakavarga adds up to 337.";
    return {{"s", {{"ashtakavarga", grid}}}};
}

} // namespace readings
