// The planets' strengths in the birth chart: the Ashtakavarga as the familiar grid (a row per
// planet, a column per sign, the sarvashtakavarga row under them) and the Shadbala.
#include "astro/ashtakavarga.h"
#include "astro/shadbala.h"
#include "readings/birth.h"
#include "readings/depth.h"
#include "readings/texts.h"

#include <cmath>

namespace readings {

namespace {

double rounded(double value)
{
    return std::round(value * 100) / 100;
}

// Every figure in shashtiamsas (virupas, 60 to a rupa) to two decimals, as the textbooks print
// them; each planet's parts, its total, rupas, required minimum and the ratio.
nlohmann::ordered_json shadbalaObject(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                      const CastChart &cast)
{
    using nlohmann::ordered_json;
    const auto strengths = astro::shadbala(
        astro::shadbalaSky(ephemeris, cast.jd, birth.place.latitude, birth.place.longitude));
    ordered_json planets = ordered_json::array();
    for (int p = 0; p < astro::kShadbalaPlanets; ++p) {
        const auto &s = strengths[static_cast<std::size_t>(p)];
        const auto &k = s.kala;
        planets.push_back({{"planet", planetName(static_cast<astro::Body>(p))},
                           {"sthana",
                            {{"total", rounded(s.sthana.total())},
                             {"uchcha", rounded(s.sthana.uchcha)},
                             {"saptavargaja", rounded(s.sthana.saptavargaja)},
                             {"ojayugma", rounded(s.sthana.ojayugma)},
                             {"kendradi", rounded(s.sthana.kendradi)},
                             {"drekkana", rounded(s.sthana.drekkana)}}},
                           {"dig", rounded(s.dig)},
                           {"kala",
                            {{"total", rounded(k.total())},
                             {"nathonnata", rounded(k.nathonnata)},
                             {"paksha", rounded(k.paksha)},
                             {"tribhaga", rounded(k.tribhaga)},
                             {"abda", rounded(k.abda)},
                             {"masa", rounded(k.masa)},
                             {"vara", rounded(k.vara)},
                             {"hora", rounded(k.hora)},
                             {"ayana", rounded(k.ayana)},
                             {"yuddha", rounded(k.yuddha)}}},
                           {"chesta", rounded(s.chesta)},
                           {"naisargika", rounded(s.naisargika)},
                           {"drik", rounded(s.drik)},
                           {"total", rounded(s.total())},
                           {"rupas", rounded(s.rupas())},
                           {"required", s.required},
                           {"ratio", rounded(s.ratio())}});
    }
    return {{"unit", "shashtiamsa"},
            {"planets", planets},
            {"conventions",
             "Chesta bala of the Sun and the Moon is their ayana and paksha bala, counted once in "
             "kala bala; the Sun's ayana bala is doubled; directions from the ascendant and the "
             "midheaven; required minimum as in Parashara (Sun 6.5 rupas)."}};
}

} // namespace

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
    return {{"s", {{"ashtakavarga", grid}, {"shadbala", shadbalaObject(ephemeris, birth, cast)}}}};
}

} // namespace readings
