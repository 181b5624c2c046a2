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

// Why a dosha does not count, in the answer's language; null when it is not lifted.
ordered_json cancellationText(astro::Cancellation why, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    switch (why) {
    case astro::Cancellation::None:
        break;
    case astro::Cancellation::SameSignOtherStar:
        return hi ? "दोनों के चंद्रमा एक ही राशि में हैं, पर नक्षत्र अलग हैं।"
                  : "Both Moons are in the same sign but in different nakshatras.";
    case astro::Cancellation::SameStarOtherSign:
        return hi ? "दोनों के चंद्रमा एक ही नक्षत्र में हैं, पर राशि अलग है।"
                  : "Both Moons are in the same nakshatra but in different signs.";
    case astro::Cancellation::OneLord:
        return hi ? "दोनों चंद्र राशियों का स्वामी एक ही ग्रह है।" : "One planet rules both Moon signs.";
    case astro::Cancellation::FriendlyLords:
        return hi ? "दोनों चंद्र राशियों के स्वामी आपस में मित्र हैं।"
                  : "The lords of the two Moon signs are friends.";
    }
    return nullptr;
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
                {"nadi_cancel_reason", cancellationText(match.nadiCancellation, lang)},
                {"bhakoot_cancel_reason", cancellationText(match.bhakootCancellation, lang)},
                {"manglik_match",
                 manglikMatch(a.summary["manglik"] == true, b.summary["manglik"] == true)}};
    out["a"] = a.summary;
    out["b"] = b.summary;
    return out;
}

} // namespace readings
