#include "readings/life_areas.h"

#include "astro/chart_facts.h"
#include "astro/gochar.h"
#include "astro/varga.h"
#include "readings/texts.h"
#include "readings/transit_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace readings {

namespace {

using astro::Body;
using astro::ChartFacts;
using astro::Dignity;
using nlohmann::ordered_json;

std::string tr(Lang lang, const char *en, const char *hi)
{
    return lang == Lang::Hi ? hi : en;
}

bool isDusthana(int house)
{
    return house == 6 || house == 8 || house == 12;
}

int wrap12(int sign)
{
    return ((sign % 12) + 12) % 12;
}

std::string dignityText(Dignity d, Lang lang)
{
    switch (d) {
    case Dignity::Exalted:
        return tr(lang, "exalted", "उच्च");
    case Dignity::Moolatrikona:
        return tr(lang, "moolatrikona", "मूलत्रिकोण");
    case Dignity::Own:
        return tr(lang, "own sign", "स्वराशि");
    case Dignity::Friendly:
        return tr(lang, "friendly sign", "मित्र राशि");
    case Dignity::Neutral:
        return tr(lang, "neutral sign", "सम राशि");
    case Dignity::Enemy:
        return tr(lang, "enemy sign", "शत्रु राशि");
    case Dignity::Debilitated:
        return tr(lang, "debilitated", "नीच");
    }
    return {};
}

} // namespace

// Kalapurusha: the body part each sign rules, from the head (Mesha) to the feet (Meena).
std::string bodyPart(int sign, Lang lang)
{
    static constexpr std::array<std::array<const char *, 2>, 12> kParts = {{
        {"Head and brain", "सिर और मस्तिष्क"},
        {"Face, throat and neck", "चेहरा, गला और गर्दन"},
        {"Shoulders, arms and lungs", "कंधे, भुजाएँ और फेफड़े"},
        {"Chest and stomach", "छाती और पेट"},
        {"Heart and spine", "हृदय और रीढ़"},
        {"Digestion and intestines", "पाचन और आँतें"},
        {"Kidneys and lower back", "गुर्दे और कमर"},
        {"Reproductive and excretory organs", "प्रजनन और उत्सर्जन अंग"},
        {"Hips and thighs", "कूल्हे और जाँघें"},
        {"Knees, bones and joints", "घुटने, हड्डियाँ और जोड़"},
        {"Calves, ankles and circulation", "पिंडलियाँ, टखने और रक्त संचार"},
        {"Feet, sleep and immunity", "पैर, नींद और रोग-प्रतिरोध"},
    }};
    return kParts[static_cast<std::size_t>(wrap12(sign))][lang == Lang::Hi ? 1 : 0];
}

namespace {

std::string organOf(Body body, Lang lang)
{
    static constexpr std::array<std::array<const char *, 2>, 9> kOrgans = {{
        {"Heart, eyes and vitality", "हृदय, आँखें और जीवनशक्ति"},
        {"Mind, fluids and chest", "मन, शरीर के द्रव और छाती"},
        {"Blood, muscles and inflammation", "रक्त, मांसपेशियाँ और सूजन"},
        {"Nerves, skin and speech", "नसें, त्वचा और वाणी"},
        {"Liver, fat and sugar balance", "यकृत, चर्बी और शर्करा"},
        {"Kidneys, hormones and reproduction", "गुर्दे, हार्मोन और प्रजनन"},
        {"Bones, teeth and joints", "हड्डियाँ, दाँत और जोड़"},
        {"Toxins, allergies and anxiety", "विष, एलर्जी और चिंता"},
        {"Immunity and hard-to-trace ailments", "रोग-प्रतिरोध और अस्पष्ट रोग"},
    }};
    return kOrgans[static_cast<std::size_t>(body)][lang == Lang::Hi ? 1 : 0];
}

ordered_json planetList(const std::vector<Body> &bodies)
{
    ordered_json out = ordered_json::array();
    for (Body b : bodies)
        out.push_back(planetName(b));
    return out;
}

std::string joinNames(const std::vector<Body> &bodies, Lang lang)
{
    std::string out;
    for (Body b : bodies)
        out += (out.empty() ? "" : ", ") + planetName(b, lang);
    return out;
}

// A score out of 100 from a 0–10 area score, and its verdict.
int percent(double outOfTen)
{
    return static_cast<int>(std::lround(std::clamp(outOfTen, 0.0, 10.0) * 10));
}

std::string scoreBand(int score, Lang lang)
{
    if (score >= 70)
        return tr(lang, "Strong", "प्रबल");
    if (score >= 55)
        return tr(lang, "Good", "अच्छा");
    if (score >= 40)
        return tr(lang, "Moderate", "मध्यम");
    return tr(lang, "Needs care", "ध्यान चाहिए");
}

struct Context
{
    astro::Ephemeris &ephemeris;
    const BirthInput &birth;
    const CastChart &cast;
    const ChartFacts facts;
    Lang lang;
    double now;
    astro::AreaScores scores;
    std::vector<astro::Transit> sky;

    std::string day(double jd) const { return dashaDate(birth, cast.jd, jd); }
    // A date inside a sentence or title, as readers write it: DD-MM-YYYY.
    std::string dayShown(double jd) const { return dashaDayShown(birth, cast.jd, jd); }
    bool hi() const { return lang == Lang::Hi; }
    // "the 7th lord Venus sits in the 10th house (friendly sign)"
    std::string lordPlacement(int house) const
    {
        const Body lord = facts.houseLord(house);
        const auto &f = facts.facts(lord);
        return hi() ? ordinal(house, lang) + " भाव के स्वामी " + planetName(lord, lang) + " " +
                          ordinal(f.house, lang) + " भाव में (" + dignityText(f.dignity, lang) + ")"
                    : "the " + ordinal(house, lang) + " lord " + planetName(lord, lang) +
                          " sits in the " + ordinal(f.house, lang) + " house (" +
                          dignityText(f.dignity, lang) + ")";
    }
};

// Mahadashas from the running one on whose lord passes `pick`, with the reason it gives.
template <typename Pick> ordered_json dashaPeriods(const Context &c, Pick pick)
{
    ordered_json out = ordered_json::array();
    for (const auto &d : c.cast.dashas) {
        if (d.end < c.now)
            continue;
        const std::string why = pick(d.lord);
        if (why.empty())
            continue;
        out.push_back({{"lord", planetName(d.lord)},
                       {"start", c.day(d.start)},
                       {"end", c.day(d.end)},
                       {"why", why},
                       {"current", c.now >= d.start && c.now < d.end}});
    }
    return out;
}

// The houses a planet rules, from the ascendant.
std::vector<int> ruledHouses(const ChartFacts &f, Body body)
{
    std::vector<int> out;
    for (int h = 1; h <= 12; ++h)
        if (f.houseLord(h) == body)
            out.push_back(h);
    return out;
}

// "lord of the 6th and 11th" when the planet rules one of `houses`, else empty.
std::string rulesAny(const Context &c, Body body, std::initializer_list<int> houses)
{
    std::vector<int> hit;
    for (int h : ruledHouses(c.facts, body))
        if (std::find(houses.begin(), houses.end(), h) != houses.end())
            hit.push_back(h);
    if (hit.empty())
        return {};
    std::string list;
    for (std::size_t i = 0; i < hit.size(); ++i)
        list += (i == 0 ? "" : (c.hi() ? " और " : " and ")) + ordinal(hit[i], c.lang);
    return c.hi() ? list + " भाव का स्वामी" : "lord of the " + list;
}

// The "now" card: today's transits of the area's planets and a varga note.
void addNowCard(ordered_json &r, const Context &c, std::initializer_list<Body> planets,
                int division, Body karaka)
{
    ordered_json rows = ordered_json::array();
    for (const auto &t : c.sky)
        if (std::find(planets.begin(), planets.end(), t.body) != planets.end())
            rows.push_back({{"planet", planetName(t.body)},
                            {"good", t.good},
                            {"line", transitLine(t, c.lang)}});
    r["transits"] = rows;
    const int sign = astro::vargaSign(division, c.cast.chart.planet(karaka).longitude);
    const Dignity d = astro::dignityOf(karaka, sign * 30.0 + 15);
    const std::string code = "D" + std::to_string(division);
    r["varga_note"] = {
        {"line", c.hi() ? code + " में " + planetName(karaka, c.lang) + " " + signName(sign, c.lang) +
                              " में है — " + dignityText(d, c.lang) + "।"
                        : "In the " + code + ", " + planetName(karaka, c.lang) + " is in " +
                              signName(sign, c.lang) + " — " + dignityText(d, c.lang) + "."}};
}

// ---- Health ----------------------------------------------------------------------------

ordered_json medicalReport(const Context &c)
{
    const auto &f = c.facts;
    const auto &chart = c.cast.chart;
    ordered_json r;
    const auto dosha = constitutionScores(chart);
    static constexpr std::array<const char *, 3> kDoshas = {"Vata", "Pitta", "Kapha"};
    const auto top =
        static_cast<std::size_t>(std::max_element(dosha.begin(), dosha.end()) - dosha.begin());
    static constexpr std::array<std::array<const char *, 2>, 3> kNotes = {{
        {"Air and space lead: keep warm, regular meals and steady sleep.",
         "वायु और आकाश प्रधान: गर्म रहें, समय पर भोजन और नियमित नींद रखें।"},
        {"Fire leads: keep cool, avoid excess heat, spice and anger.",
         "अग्नि प्रधान: शीतल रहें, अधिक गर्मी, मसाले और क्रोध से बचें।"},
        {"Water and earth lead: stay active, eat light and rise early.",
         "जल और पृथ्वी प्रधान: सक्रिय रहें, हल्का भोजन करें, जल्दी उठें।"},
    }};
    ordered_json scores = ordered_json::object();
    ordered_json shares = ordered_json::object();
    const auto whole = wholeShares(dosha);
    for (std::size_t i = 0; i < 3; ++i) {
        scores[kDoshas[i]] = dosha[i];
        shares[kDoshas[i]] = whole[i];
    }
    r["constitution"] = {{"dominant", kDoshas[top]},
                         {"note", kNotes[top][c.hi() ? 1 : 0]},
                         {"scores", scores},
                         {"shares", shares}};

    // The zones under stress are those of the stressed 6th, 8th and 12th houses and of the
    // afflicted planets' signs: the reading counts the same houses.
    std::vector<std::string> zones;
    auto addZone = [&](int sign) {
        auto part = bodyPart(sign, c.lang);
        if (std::find(zones.begin(), zones.end(), part) == zones.end())
            zones.push_back(part);
    };
    ordered_json afflicted = ordered_json::array();
    std::vector<int> afflictedSigns;
    for (const auto &p : chart.planets) {
        const auto &pf = f.facts(p.body);
        std::vector<std::string> why;
        if (pf.dignity == Dignity::Debilitated)
            why.push_back(dignityText(pf.dignity, c.lang));
        if (pf.combust)
            why.push_back(tr(c.lang, "combust", "अस्त"));
        if (pf.inDusthana)
            why.push_back(c.hi() ? ordinal(pf.house, c.lang) + " भाव में"
                                 : "in the " + ordinal(pf.house, c.lang) + " house");
        if (pf.maleficAspects.size() >= 2)
            why.push_back(c.hi() ? joinNames(pf.maleficAspects, c.lang) + " की दृष्टि"
                                 : "aspected by " + joinNames(pf.maleficAspects, c.lang));
        if (why.empty() || pf.strength >= 5)
            continue;
        std::string text;
        for (const auto &w : why)
            text += (text.empty() ? "" : ", ") + w;
        afflicted.push_back(
            {{"planet", planetName(p.body)}, {"organ", organOf(p.body, c.lang)}, {"why", text}});
        afflictedSigns.push_back(p.sign);
    }

    static constexpr std::array<std::array<const char *, 2>, 3> kMeaning = {{
        {"Illness, injuries and daily immunity", "रोग, चोट और दैनिक रोग-प्रतिरोध"},
        {"Chronic conditions and longevity", "दीर्घ रोग और आयु"},
        {"Hospital stays, sleep and recovery", "अस्पताल, नींद और स्वास्थ्य-लाभ"},
    }};
    ordered_json houses = ordered_json::array();
    int stressedCount = 0;
    for (int i = 0; i < 3; ++i) {
        const int h = 6 + i * (i == 2 ? 3 : 2); // 6, 8, 12
        const int sign = wrap12(chart.lagnaSign + h - 1);
        const Body lord = f.houseLord(h);
        const auto occupants = f.occupants(h);
        bool malefic = false;
        for (Body b : occupants)
            malefic = malefic || astro::isNaturalMalefic(b);
        const bool stressed = malefic || f.facts(lord).strength < 4;
        stressedCount += stressed ? 1 : 0;
        if (stressed)
            addZone(sign);
        houses.push_back({{"house", h},
                          {"meaning", kMeaning[static_cast<std::size_t>(i)][c.hi() ? 1 : 0]},
                          {"stressed", stressed},
                          {"sign", signName(sign, c.lang) + " — " + bodyPart(sign, c.lang)},
                          {"lord", planetName(lord)},
                          {"lord_house", f.facts(lord).house},
                          {"occupants", planetList(occupants)}});
    }
    for (int sign : afflictedSigns)
        addZone(sign);
    r["zones"] = zones;
    r["disease_houses"] = houses;
    r["afflicted"] = afflicted;
    r["dasha_caution"] = dashaPeriods(c, [&](Body lord) {
        const std::string rules = rulesAny(c, lord, {6, 8, 12});
        if (!rules.empty())
            return rules;
        const int h = f.facts(lord).house;
        if (isDusthana(h))
            return c.hi() ? ordinal(h, c.lang) + " भाव में स्थित"
                          : "placed in the " + ordinal(h, c.lang) + " house";
        return std::string();
    });

    ordered_json reading = ordered_json::array();
    const Body lagnaLord = f.houseLord(1);
    const int health = percent(c.scores.overall[0]);
    reading.push_back(c.hi() ? "स्वास्थ्य की नींव लग्न है: " + c.lordPlacement(1) +
                                   "। जीवनशक्ति का अंक 100 में " + std::to_string(health) + " है।"
                             : "Health rests on the ascendant: " + c.lordPlacement(1) +
                                   ". Vitality scores " + std::to_string(health) + " of 100.");
    reading.push_back(
        c.hi() ? std::string("प्रकृति में ") + kDoshas[top] + " प्रधान है। " + kNotes[top][1]
               : std::string("Your constitution leans to ") + kDoshas[top] + ". " + kNotes[top][0]);
    reading.push_back(c.hi() ? "6, 8 और 12 भावों में से " + std::to_string(stressedCount) +
                                   " पर दबाव है; " + c.lordPlacement(6) + "।"
                             : partOf(stressedCount, "the 6th, 8th and 12th houses", "is", "are") +
                                   " under stress; " + c.lordPlacement(6) + ".");
    if (!afflicted.empty()) {
        const int watched = static_cast<int>(afflicted.size());
        reading.push_back(c.hi() ? "जिन ग्रहों पर ध्यान दें: " + std::to_string(watched) +
                                       " — नियमित जाँच और संयम रखें।"
                                 : counted(watched, "planet needs", "planets need") +
                                       " watching; regular check-ups and moderation keep " +
                                       (watched == 1 ? "it" : "them") + " in check.");
    }
    r["reading"] = reading;
    addNowCard(r, c, {Body::Sun, Body::Mars, Body::Saturn, Body::Rahu}, 30, lagnaLord);
    return r;
}

// ---- Wealth ----------------------------------------------------------------------------

ordered_json wealthReport(const Context &c)
{
    const auto &f = c.facts;
    ordered_json r;
    const int score = percent(c.scores.overall[1]);
    r["score"] = score;
    r["band"] = scoreBand(score, c.lang);

    struct HouseMeaning
    {
        int house;
        const char *en;
        const char *hi;
    };
    static constexpr std::array<HouseMeaning, 5> kHouses = {{
        {2, "Savings, family wealth and speech", "बचत, कुटुंब धन और वाणी"},
        {5, "Investments and speculation", "निवेश और सट्टा"},
        {9, "Fortune and blessings", "भाग्य और आशीर्वाद"},
        {10, "Career and status", "कर्म और प्रतिष्ठा"},
        {11, "Income and gains", "आय और लाभ"},
    }};
    ordered_json houses = ordered_json::array();
    for (const auto &h : kHouses) {
        const Body lord = f.houseLord(h.house);
        houses.push_back({{"house", h.house},
                          {"meaning", c.hi() ? h.hi : h.en},
                          {"lord", planetName(lord)},
                          {"lord_house", f.facts(lord).house},
                          {"occupants", planetList(f.occupants(h.house))},
                          {"strong", f.houseStrength(h.house) >= 6},
                          {"in_dusthana", isDusthana(f.facts(lord).house)}});
    }
    r["houses"] = houses;

    // Dhana yogas: two different lords of the 1st, 2nd, 5th, 9th and 11th joined by
    // conjunction, mutual aspect or exchange of signs.
    ordered_json yogas = ordered_json::array();
    const std::array<int, 5> wealthHouses = {1, 2, 5, 9, 11};
    const auto &chart = c.cast.chart;
    for (std::size_t i = 0; i < wealthHouses.size(); ++i)
        for (std::size_t j = i + 1; j < wealthHouses.size(); ++j) {
            const Body a = f.houseLord(wealthHouses[i]);
            const Body b = f.houseLord(wealthHouses[j]);
            if (a == b)
                continue;
            const auto &pa = chart.planet(a);
            const auto &pb = chart.planet(b);
            std::string rel;
            if (pa.sign == pb.sign)
                rel = c.hi() ? "युति (" + signName(pa.sign, c.lang) + ")"
                             : "conjunct in " + signName(pa.sign, c.lang);
            else if (astro::signLord(pa.sign) == b && astro::signLord(pb.sign) == a)
                rel = tr(c.lang, "exchange of signs", "राशि परिवर्तन");
            else if (astro::castsAspect(a, pa.sign, pb.sign) &&
                     astro::castsAspect(b, pb.sign, pa.sign))
                rel = tr(c.lang, "mutual aspect", "परस्पर दृष्टि");
            if (rel.empty())
                continue;
            const std::string pair =
                planetName(a, c.lang) + " (" + ordinal(wealthHouses[i], c.lang) + ") + " +
                planetName(b, c.lang) + " (" + ordinal(wealthHouses[j], c.lang) + ")";
            yogas.push_back({{"pair", pair},
                             {"rel", rel},
                             {"note", c.hi() ? "धन देने वाले भावों के स्वामियों का संबंध — दशा में फलता है।"
                                             : "Lords of wealth houses linked — it gives most in "
                                               "their dashas."}});
        }
    r["yogas"] = yogas;

    ordered_json karakas = ordered_json::array();
    auto karaka = [&](Body b, const std::string &role) {
        const auto &pf = f.facts(b);
        karakas.push_back({{"planet", planetName(b)},
                           {"role", role},
                           {"house", pf.house},
                           {"sign", signName(chart.planet(b).sign, c.lang)},
                           {"dignity", dignityText(pf.dignity, c.lang)},
                           {"good", pf.strength >= 5.5}});
    };
    karaka(Body::Jupiter, tr(c.lang, "Natural karaka of wealth and wisdom", "धन और ज्ञान का कारक"));
    karaka(Body::Venus, tr(c.lang, "Comforts, luxury and art", "सुख-सुविधा, वैभव और कला"));
    karaka(Body::Mercury, tr(c.lang, "Trade, accounts and intellect", "व्यापार, हिसाब और बुद्धि"));
    karaka(f.houseLord(2), tr(c.lang, "Lord of the 2nd (savings)", "द्वितीयेश (बचत)"));
    karaka(f.houseLord(11), tr(c.lang, "Lord of the 11th (gains)", "एकादशेश (लाभ)"));
    r["karakas"] = karakas;

    ordered_json cautions = ordered_json::array();
    const Body lord12 = f.houseLord(12);
    const int at12 = f.facts(lord12).house;
    if (at12 == 2 || at12 == 11)
        cautions.push_back(
            c.hi() ? "12वें भाव के स्वामी " + planetName(lord12, c.lang) + " " + ordinal(at12, c.lang) +
                         " भाव में: खर्च आय के साथ बढ़ते हैं; बजट बनाएँ।"
                   : "The 12th lord " + planetName(lord12, c.lang) + " sits in the " +
                         ordinal(at12, c.lang) + ": spending grows with income — keep a budget.");
    for (int h : {2, 11})
        if (isDusthana(f.facts(f.houseLord(h)).house))
            cautions.push_back(c.hi() ? c.lordPlacement(h) +
                                            ": इस स्रोत से धन में उतार-चढ़ाव; आपात निधि रखें।"
                                      : "The " + c.lordPlacement(h).substr(4) +
                                            ": gains from this source fluctuate — keep a reserve.");
    const auto &rahu = f.facts(Body::Rahu);
    if (rahu.house == 2 || rahu.house == 5 || rahu.house == 11)
        cautions.push_back(c.hi() ? "राहु " + ordinal(rahu.house, c.lang) +
                                        " भाव में: सट्टे और जल्दी अमीर बनने की योजनाओं से बचें।"
                                  : "Rahu in the " + ordinal(rahu.house, c.lang) +
                                        " house: avoid speculation and get-rich-quick schemes.");
    if (f.facts(Body::Jupiter).dignity == Dignity::Debilitated)
        cautions.push_back(tr(c.lang,
                              "Jupiter is debilitated: take advice before large commitments.",
                              "गुरु नीच के हैं: बड़े निर्णयों से पहले सलाह लें।"));
    r["cautions"] = cautions;
    r["dasha_good"] = dashaPeriods(c, [&](Body lord) {
        std::string rules = rulesAny(c, lord, {2, 11, 9, 5});
        if (rules.empty() && lord == Body::Jupiter && f.facts(lord).strength >= 5)
            rules = tr(c.lang, "a strong Jupiter, karaka of wealth", "बलवान गुरु, धन कारक");
        return rules;
    });

    ordered_json reading = ordered_json::array();
    reading.push_back(c.hi() ? "धन क्षमता 100 में " + std::to_string(score) + " (" +
                                   scoreBand(score, c.lang) + ")। " + c.lordPlacement(2) + "; " +
                                   c.lordPlacement(11) + "।"
                             : "Wealth potential is " + std::to_string(score) + " of 100 (" +
                                   scoreBand(score, c.lang) + "): " + c.lordPlacement(2) +
                                   ", and " + c.lordPlacement(11) + ".");
    reading.push_back(
        yogas.empty()
            ? tr(c.lang,
                 "No distinct Dhana-yoga links the wealth lords; steady effort and saving build "
                 "wealth.",
                 "धन भावों के स्वामियों में कोई स्पष्ट धन योग नहीं; नियमित परिश्रम और बचत से धन बनता है।")
            : (c.hi() ? std::to_string(yogas.size()) + " धन योग मिले; उनकी दशाओं में आय बढ़ती है।"
                      : std::to_string(yogas.size()) +
                            " Dhana-yoga links found; income rises in the dashas of "
                            "their lords."));
    r["reading"] = reading;
    addNowCard(r, c, {Body::Jupiter, Body::Venus, Body::Saturn, Body::Mercury}, 2, f.houseLord(2));
    return r;
}

// ---- Relationships ---------------------------------------------------------------------

struct Domain
{
    const char *icon;
    int house;
    Body karaka;
    const char *en;
    const char *hi;
    const char *dharmaEn;
    const char *dharmaHi;
};

constexpr std::array<Domain, 6> kDomains = {{
    {"♥", 7, Body::Venus, "Spouse and partner", "जीवनसाथी", "Listen first; share decisions.",
     "पहले सुनें; निर्णय मिलकर लें।"},
    {"☾", 4, Body::Moon, "Mother and home", "माता और घर", "Give time and care without conditions.",
     "बिना शर्त समय और स्नेह दें।"},
    {"☉", 9, Body::Sun, "Father and teachers", "पिता और गुरु", "Respect their guidance; serve them.",
     "उनके मार्गदर्शन का आदर करें; सेवा करें।"},
    {"⚔", 3, Body::Mars, "Siblings", "भाई-बहन", "Support their efforts; settle quarrels quickly.",
     "उनके प्रयासों में साथ दें; झगड़े जल्दी सुलझाएँ।"},
    {"✿", 5, Body::Jupiter, "Children", "संतान", "Teach by example; praise honestly.",
     "अपने आचरण से सिखाएँ; सच्ची प्रशंसा करें।"},
    {"☍", 11, Body::Mercury, "Friends and network", "मित्र और संपर्क",
     "Keep your word; give before you ask.", "वचन निभाएँ; माँगने से पहले दें।"},
}};

ordered_json relationshipReport(const Context &c)
{
    const auto &f = c.facts;
    ordered_json r;
    const int score = percent(c.scores.overall[2]);
    r["score"] = score;
    r["band"] = scoreBand(score, c.lang);
    const auto &running = runningDasha(c.cast.dashas, c.now);
    r["current"] = {{"lord", planetName(running.lord)},
                    {"start", c.dayShown(running.start)},
                    {"end", c.dayShown(running.end)}};

    ordered_json domains = ordered_json::array();
    ordered_json focus = ordered_json::array();
    for (const auto &d : kDomains) {
        const Body lord = f.houseLord(d.house);
        const double strength = (f.houseStrength(d.house) + f.facts(d.karaka).strength) / 2;
        const std::string tone = strength >= 6 ? "good" : strength >= 4.5 ? "mid" : "low";
        const std::string state = tone == "good" ? tr(c.lang, "Harmonious", "सामंजस्यपूर्ण")
                                  : tone == "mid" ? tr(c.lang, "Mixed", "मिश्रित")
                                                  : tr(c.lang, "Needs effort", "प्रयास चाहिए");
        const bool active = running.lord == lord || running.lord == d.karaka;
        const Body weaker = f.facts(lord).strength <= f.facts(d.karaka).strength ? lord : d.karaka;
        const std::string note =
            c.hi() ? c.lordPlacement(d.house) + "; कारक " + planetName(d.karaka, c.lang) + " " +
                         ordinal(f.facts(d.karaka).house, c.lang) + " भाव में।"
                   : "The " + c.lordPlacement(d.house).substr(4) + "; its karaka " +
                         planetName(d.karaka, c.lang) + " is in the " +
                         ordinal(f.facts(d.karaka).house, c.lang) + ".";
        const std::string improve =
            c.hi() ? planetName(weaker, c.lang) + " को बल दें — उसके दिन उसका मंत्र और दान।"
                   : "Strengthen " + planetName(weaker, c.lang) +
                         " — its mantra and gift on its weekday.";
        ordered_json box = {{"icon", d.icon},
                            {"name", c.hi() ? d.hi : d.en},
                            {"tone", tone},
                            {"state", state},
                            {"active", active},
                            {"note", note},
                            {"dharma", c.hi() ? d.dharmaHi : d.dharmaEn},
                            {"improve", improve}};
        if (active)
            focus.push_back(box);
        domains.push_back(box);
    }
    r["focus"] = focus;
    ordered_json reading = ordered_json::array();
    reading.push_back(c.hi() ? "संबंधों का अंक 100 में " + std::to_string(score) + "। " +
                                   c.lordPlacement(7) + "।"
                             : "Relationships score " + std::to_string(score) +
                                   " of 100: " + c.lordPlacement(7) + ".");
    reading.push_back(
        c.hi() ? "चल रही " + planetName(running.lord, c.lang) + " महादशा " +
                     std::to_string(focus.size()) + " संबंधों को सक्रिय करती है।"
               : "The running " + planetName(running.lord, c.lang) + " mahadasha activates " +
                     (focus.empty() ? std::string("none") : std::to_string(focus.size())) +
                     " of these relationships now.");
    if (astro::isManglik(c.cast.chart))
        reading.push_back(tr(c.lang, "Mars in a Manglik house asks for patience in close bonds.",
                             "मांगलिक भाव में मंगल निकट संबंधों में धैर्य माँगता है।"));
    r["reading"] = reading;
    r["domains"] = domains;
    addNowCard(r, c, {Body::Venus, Body::Jupiter, Body::Mars, Body::Moon}, 9, Body::Venus);
    return r;
}

// ---- Spirituality ----------------------------------------------------------------------

ordered_json spiritualityReport(const Context &c)
{
    const auto &f = c.facts;
    const auto &chart = c.cast.chart;
    ordered_json r;
    const int score = percent(c.scores.overall[3]);
    r["score"] = score;
    r["band"] = scoreBand(score, c.lang);

    // The path follows the atmakaraka, the soul's significator.
    struct Path
    {
        const char *nameEn, *nameHi, *practiceEn, *practiceHi, *deityEn, *deityHi;
    };
    static constexpr std::array<Path, 7> kPaths = {{
        {"Path of light and duty", "प्रकाश और कर्तव्य का मार्ग",
         "Surya namaskar and Gayatri japa at sunrise", "सूर्योदय पर सूर्य नमस्कार और गायत्री जप", "Surya",
         "सूर्य देव"},
        {"Bhakti — the path of devotion", "भक्ति मार्ग", "Kirtan and prayer on Mondays",
         "सोमवार को कीर्तन और प्रार्थना", "Devi (the Mother)", "देवी माँ"},
        {"Karma through discipline", "अनुशासन से कर्म मार्ग", "Hanuman Chalisa and physical seva",
         "हनुमान चालीसा और शारीरिक सेवा", "Hanuman", "हनुमान जी"},
        {"Jnana through study", "स्वाध्याय से ज्ञान मार्ग", "Daily study of scripture (svadhyaya)",
         "प्रतिदिन शास्त्र का स्वाध्याय", "Vishnu", "विष्णु"},
        {"Jnana — the path of the guru", "गुरु और ज्ञान मार्ग", "Guru seva and Vedanta study",
         "गुरु सेवा और वेदांत अध्ययन", "Dakshinamurti (the Guru)", "दक्षिणामूर्ति"},
        {"Bhakti through beauty", "सौंदर्य से भक्ति मार्ग", "Devotional music and offering flowers",
         "भक्ति संगीत और पुष्प अर्पण", "Lakshmi", "लक्ष्मी"},
        {"Karma yoga — selfless service", "कर्म योग — निःस्वार्थ सेवा",
         "Silent seva and Shiva japa on Saturdays", "मौन सेवा और शनिवार को शिव जप", "Shiva", "शिव"},
    }};
    const Body ak = f.atmakaraka;
    const auto &path = kPaths[static_cast<std::size_t>(ak) % kPaths.size()];
    r["path"] = {{"name", c.hi() ? path.nameHi : path.nameEn},
                 {"practice", c.hi() ? path.practiceHi : path.practiceEn},
                 {"deity", c.hi() ? path.deityHi : path.deityEn}};
    r["atmakaraka"] = planetName(ak);
    r["ak_sign"] = signName(chart.planet(ak).sign, c.lang);
    const auto &running = runningDasha(c.cast.dashas, c.now);
    const bool spiritual = running.lord == Body::Jupiter || running.lord == Body::Ketu ||
                           running.lord == ak || !rulesAny(c, running.lord, {5, 9, 12}).empty();
    r["current"] = {{"lord", planetName(running.lord)},
                    {"start", c.dayShown(running.start)},
                    {"end", c.dayShown(running.end)},
                    {"spiritual", spiritual}};

    static constexpr std::array<std::pair<int, std::array<const char *, 2>>, 4> kHouses = {{
        {5, {"Mantra, merit from past lives", "मंत्र, पूर्व पुण्य"}},
        {8, {"Occult, transformation", "गूढ़ विद्या, रूपांतरण"}},
        {9, {"Dharma, guru and pilgrimage", "धर्म, गुरु और तीर्थ"}},
        {12, {"Moksha, retreat and letting go", "मोक्ष, एकांत और त्याग"}},
    }};
    ordered_json houses = ordered_json::array();
    for (const auto &[h, meaning] : kHouses) {
        const Body lord = f.houseLord(h);
        houses.push_back(
            {{"house", h},
             {"meaning", meaning[c.hi() ? 1 : 0]},
             {"lord", planetName(lord)},
             {"lord_house", f.facts(lord).house},
             {"supported", f.houseStrength(h) >= 5.5 || f.aspectsHouse(Body::Jupiter, h)}});
    }
    r["reading"] = ordered_json::array(); // filled below, kept in the answer's order
    r["houses"] = houses;

    ordered_json karakas = ordered_json::array();
    static constexpr std::array<std::pair<Body, std::array<const char *, 2>>, 5> kKarakas = {{
        {Body::Jupiter, {"Guru, grace and wisdom", "गुरु, कृपा और ज्ञान"}},
        {Body::Ketu, {"Detachment and moksha", "वैराग्य और मोक्ष"}},
        {Body::Saturn, {"Renunciation and discipline", "त्याग और अनुशासन"}},
        {Body::Moon, {"The mind in meditation", "ध्यान में मन"}},
        {Body::Sun, {"The soul and its light", "आत्मा और उसका प्रकाश"}},
    }};
    int involvedCount = 0;
    for (const auto &[body, role] : kKarakas) {
        const auto &pf = f.facts(body);
        const bool involved = pf.house == 9 || pf.house == 12 || f.aspectsHouse(body, 9) ||
                              f.aspectsHouse(body, 12) || !rulesAny(c, body, {9, 12}).empty();
        involvedCount += involved ? 1 : 0;
        karakas.push_back({{"planet", planetName(body)},
                           {"role", role[c.hi() ? 1 : 0]},
                           {"house", pf.house},
                           {"sign", signName(chart.planet(body).sign, c.lang)},
                           {"involved", involved}});
    }
    r["karakas"] = karakas;

    ordered_json yogas = ordered_json::array();
    if (f.facts(Body::Ketu).house == 12)
        yogas.push_back(tr(
            c.lang, "Ketu in the 12th: a classic mark of moksha — liberation through letting go.",
            "12वें भाव में केतु: मोक्ष का शास्त्रीय संकेत — त्याग से मुक्ति।"));
    const int jh = f.facts(Body::Jupiter).house;
    if (jh == 9 || jh == 12 || jh == 5)
        yogas.push_back(c.hi() ? "गुरु " + ordinal(jh, c.lang) + " भाव में: गुरु-कृपा और धर्म में रुचि।"
                               : "Jupiter in the " + ordinal(jh, c.lang) +
                                     " house: the guru's grace and a love of dharma.");
    for (int sign = 0; sign < 12; ++sign) {
        int count = 0;
        for (const auto &p : chart.planets)
            count += (p.sign == sign && p.body != Body::Rahu && p.body != Body::Ketu) ? 1 : 0;
        if (count >= 4)
            yogas.push_back(c.hi() ? signName(sign, c.lang) +
                                         " में चार या अधिक ग्रह: प्रव्रज्या योग — संन्यास की ओर झुकाव।"
                                   : "Four or more planets in " + signName(sign, c.lang) +
                                         ": Pravrajya yoga — a pull towards renunciation.");
    }
    if (chart.planet(Body::Jupiter).sign == chart.planet(Body::Rahu).sign)
        yogas.push_back(
            tr(c.lang, "Jupiter with Rahu (Guru-Chandala): test teachers before you trust them.",
               "गुरु-राहु युति (गुरु-चांडाल): गुरु पर भरोसे से पहले परखें।"));
    for (const auto &name : f.yogas)
        if (name == "Hamsa Yoga")
            yogas.push_back(tr(c.lang, "Hamsa yoga: a pure, discerning mind drawn to the sacred.",
                               "हंस योग: पवित्र, विवेकी मन जो पवित्र की ओर आकृष्ट है।"));
    r["yogas"] = yogas;

    ordered_json practices = ordered_json::array();
    practices.push_back(c.hi() ? path.practiceHi : path.practiceEn);
    if (f.facts(Body::Moon).strength < 5)
        practices.push_back(tr(c.lang, "Ten minutes of breath meditation daily to steady the Moon.",
                               "चंद्र को स्थिर करने के लिए रोज़ दस मिनट श्वास-ध्यान।"));
    if (f.facts(Body::Jupiter).strength < 5)
        practices.push_back(tr(c.lang, "Thursday study or satsang to strengthen Jupiter.",
                               "गुरु को बल देने के लिए गुरुवार को स्वाध्याय या सत्संग।"));
    if (f.facts(Body::Saturn).strength >= 5)
        practices.push_back(tr(c.lang, "Regular selfless service: Saturn rewards it.",
                               "नियमित निःस्वार्थ सेवा: शनि इसका फल देते हैं।"));
    practices.push_back(c.hi() ? "आत्मकारक " + planetName(ak, c.lang) + " का बीज मंत्र जपें।"
                               : "Chant the seed mantra of your atmakaraka, " +
                                     planetName(ak, c.lang) + ".");
    r["practices"] = practices;
    r["dashas"] = dashaPeriods(c, [&](Body lord) {
        std::string why = rulesAny(c, lord, {9, 12});
        if (why.empty() && (lord == Body::Jupiter || lord == Body::Ketu))
            why = c.hi() ? planetName(lord, c.lang) + ", आध्यात्मिक कारक"
                         : planetName(lord, c.lang) + ", a karaka of the spirit";
        return why;
    });

    ordered_json reading = ordered_json::array();
    reading.push_back(c.hi() ? "आध्यात्मिक झुकाव 100 में " + std::to_string(score) + "। आत्मकारक " +
                                   planetName(ak, c.lang) + " " +
                                   signName(chart.planet(ak).sign, c.lang) + " में है।"
                             : "Spiritual inclination scores " + std::to_string(score) +
                                   " of 100. Your atmakaraka " + planetName(ak, c.lang) +
                                   " is in " + signName(chart.planet(ak).sign, c.lang) + ".");
    reading.push_back(c.hi() ? c.lordPlacement(9) + "; " + c.lordPlacement(12) + "।"
                             : "For dharma and moksha, " + c.lordPlacement(9) + ", and " +
                                   c.lordPlacement(12) + ".");
    reading.push_back(
        c.hi()
            ? "पाँच आध्यात्मिक कारकों में से " + std::to_string(involvedCount) + " धर्म या मोक्ष भाव से जुड़े हैं।"
            : partOf(involvedCount, "the five spiritual karakas", "touches", "touch") +
                  " the houses of dharma or moksha.");
    r["reading"] = reading;
    addNowCard(r, c, {Body::Jupiter, Body::Saturn, Body::Ketu}, 20, Body::Jupiter);
    return r;
}

} // namespace

std::array<int, 3> wholeShares(const std::array<int, 3> &parts)
{
    std::array<int, 3> out{};
    const int total = parts[0] + parts[1] + parts[2];
    if (total <= 0)
        return out;
    std::array<int, 3> remainder{};
    int given = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = parts[i] * 100 / total;
        remainder[i] = parts[i] * 100 % total;
        given += out[i];
    }
    std::array<std::size_t, 3> order{0, 1, 2};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
    for (std::size_t k = 0; given < 100; ++k, ++given)
        ++out[order[k % 3]];
    return out;
}

std::array<int, 3> constitutionScores(const astro::Chart &chart)
{
    // 0 Vata, 1 Pitta, 2 Kapha
    auto ofSign = [](int sign) {
        switch (sign % 4) {
        case 0:
            return 1; // fire
        case 3:
            return 2; // water
        default:
            return 0; // earth, air
        }
    };
    auto ofPlanet = [&](const astro::PlanetPlace &p) {
        switch (p.body) {
        case Body::Sun:
        case Body::Mars:
        case Body::Ketu:
            return 1;
        case Body::Moon:
        case Body::Venus:
        case Body::Jupiter:
            return 2;
        case Body::Saturn:
        case Body::Rahu:
            return 0;
        case Body::Mercury:
            return ofSign(p.sign);
        }
        return 0;
    };
    std::array<int, 3> out{};
    out[static_cast<std::size_t>(ofSign(chart.lagnaSign))] += 3;
    out[static_cast<std::size_t>(ofSign(chart.planet(Body::Moon).sign))] += 2;
    out[static_cast<std::size_t>(ofPlanet(chart.planet(astro::signLord(chart.lagnaSign))))] += 2;
    for (const auto &p : chart.planets)
        if (p.house == 1)
            out[static_cast<std::size_t>(ofPlanet(p))] += 1;
    return out;
}

ordered_json lifeAreaReport(astro::Ephemeris &ephemeris, std::string_view kind,
                            const BirthInput &birth, const CastChart &cast, Lang lang, double now)
{
    Context c{ephemeris, birth, cast, astro::chartFacts(cast.chart), lang, now, {}, {}};
    c.scores = astro::lifeAreaScores(c.facts, astro::isManglik(cast.chart));
    c.sky = astro::transits(ephemeris, cast.chart, now, astro::Stays::Skip); // no dates shown
    if (kind == "medical")
        return medicalReport(c);
    if (kind == "wealth")
        return wealthReport(c);
    if (kind == "relationship")
        return relationshipReport(c);
    return spiritualityReport(c);
}

} // namespace readings
