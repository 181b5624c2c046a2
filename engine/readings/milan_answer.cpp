// The matching answer: Ashtakoota from the two Moons, the doshas and each person's summary.
#include "astro/day.h"
#include "astro/kundli.h"
#include "astro/matching.h"
#include "readings/readings.h"
#include "readings/texts.h"

namespace readings {

namespace {

using nlohmann::ordered_json;

struct Side
{
    astro::Chart chart;
    ordered_json summary;
};

Side side(astro::Ephemeris &ephemeris, const BirthInput &birth, Lang lang)
{
    const double jd =
        astro::localJd(birth.place, birth.date, birth.hour * 3600 + birth.minute * 60);
    Side out{astro::birthChart(ephemeris, jd, birth.place.latitude, birth.place.longitude), {}};
    const auto &moon = out.chart.planet(astro::Body::Moon);
    out.summary = {{"name", birth.name},
                   {"rashi", signName(moon.sign, lang)},
                   {"nak", nakshatraName(moon.nakshatra, lang)},
                   {"manglik", astro::isManglik(out.chart)}};
    return out;
}

// Texts the client translates, so English in every language.
std::string manglikMatch(bool boy, bool girl)
{
    if (boy && girl)
        return "Both are Manglik — the dosha balances out";
    if (!boy && !girl)
        return "Neither is Manglik";
    return "Only one is Manglik — remedies advised";
}

} // namespace

ordered_json milanAnswer(astro::Ephemeris &ephemeris, const BirthInput &boy, const BirthInput &girl,
                         Lang lang)
{
    const Side a = side(ephemeris, boy, lang);
    const Side b = side(ephemeris, girl, lang);
    const auto match = astro::ashtakoota({a.chart.planet(astro::Body::Moon).longitude},
                                         {b.chart.planet(astro::Body::Moon).longitude});
    ordered_json kootas = ordered_json::object();
    for (const auto &koota : match.kootas)
        kootas[std::string(astro::kootaName(koota.koota))] = {koota.maximum, koota.points};
    ordered_json out;
    out["m"] = {{"total", match.total},
                {"max", 36},
                {"verdict", std::string(astro::matchVerdict(match.total))},
                {"kootas", kootas},
                {"nadi_dosha", match.nadiDosha},
                {"bhakoot_dosha", match.bhakootDosha},
                {"nadi_cancelled", match.nadiCancelled},
                {"bhakoot_cancelled", match.bhakootCancelled},
                {"manglik_match",
                 manglikMatch(a.summary["manglik"] == true, b.summary["manglik"] == true)}};
    out["a"] = a.summary;
    out["b"] = b.summary;
    return out;
}

} // namespace readings
