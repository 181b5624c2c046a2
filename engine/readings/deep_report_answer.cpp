// The deep personal report: the four life areas scored by two schools from one set of chart
// facts, a reading composed from those facts, the chart snapshot, numerology, the dasha
// timeline and the first remedies.
#include "astro/chart_facts.h"
#include "astro/dates.h"
#include "astro/matching.h"
#include "astro/numerology.h"
#include "readings/birth.h"
#include "readings/remedies.h"
#include "readings/texts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace readings {

namespace {

using astro::Body;
using astro::Dignity;
using nlohmann::ordered_json;

struct Band
{
    const char *band;
    const char *note;
};

// Texts the client translates: English in every language.
Band bandFor(double total)
{
    if (total >= 32)
        return {"Exceptional", "Strong support across every area — use the good periods well."};
    if (total >= 28)
        return {"Strong", "A well-supported chart with one or two areas to tend."};
    if (total >= 20)
        return {"Balanced", "A balanced chart: steady effort brings steady results."};
    return {"Needs care", "Some areas need patience and care; remedies help."};
}

std::string dignityWords(Dignity dignity, Lang lang)
{
    static constexpr std::array<std::array<const char *, 2>, 7> kWords = {{
        {"exalted", "उच्च का"},
        {"in its moolatrikona", "मूलत्रिकोण में"},
        {"in its own sign", "स्वराशि में"},
        {"in a friendly sign", "मित्र राशि में"},
        {"in a neutral sign", "सम राशि में"},
        {"in an enemy sign", "शत्रु राशि में"},
        {"debilitated", "नीच का"},
    }};
    return kWords[static_cast<std::size_t>(dignity)][lang == Lang::Hi ? 1 : 0];
}

std::string areaName(int area, Lang lang)
{
    static constexpr std::array<const char *, astro::kLifeAreaCount> kHindi = {"स्वास्थ्य", "धन",
                                                                               "संबंध", "आध्यात्म"};
    return lang == Lang::Hi ? kHindi[static_cast<std::size_t>(area)]
                            : astro::kLifeAreaNames[static_cast<std::size_t>(area)];
}

std::string yogaWords(const std::string &yoga, Lang lang)
{
    if (lang != Lang::Hi)
        return yoga;
    static const std::array<std::pair<const char *, const char *>, 11> kHindi = {{
        {"Gajakesari Yoga", "गजकेसरी योग"},
        {"Budhaditya Yoga", "बुधादित्य योग"},
        {"Chandra-Mangala Yoga", "चन्द्र-मंगल योग"},
        {"Ruchaka Yoga", "रुचक योग"},
        {"Bhadra Yoga", "भद्र योग"},
        {"Hamsa Yoga", "हंस योग"},
        {"Malavya Yoga", "मालव्य योग"},
        {"Shasha Yoga", "शश योग"},
        {"Raja Yoga", "राज योग"},
        {"Dhana Yoga", "धन योग"},
        {"Viparita Raja Yoga", "विपरीत राज योग"},
    }};
    for (const auto &[en, hi] : kHindi)
        if (yoga == en)
            return hi;
    return yoga;
}

std::string nadiName(astro::Nadi nadi, Lang lang)
{
    static constexpr std::array<std::array<const char *, 2>, 3> kNames = {
        {{"Adi", "आदि"}, {"Madhya", "मध्य"}, {"Antya", "अन्त्य"}}};
    return kNames[static_cast<std::size_t>(nadi)][lang == Lang::Hi ? 1 : 0];
}

const char *nadiDosha(astro::Nadi nadi)
{
    static constexpr std::array<const char *, 3> kDoshas = {"Vata", "Pitta", "Kapha"};
    return kDoshas[static_cast<std::size_t>(nadi)];
}

struct Rating
{
    const char *text; // translated by the client
    const char *color;
    const char *hindi; // for the reading
};

// A period is as good as its lord: its strength, helped by ruling a trikona, hurt by ruling
// only dusthanas.
Rating dashaRating(const astro::ChartFacts &facts, Body lord)
{
    double score = facts.facts(lord).strength;
    bool trikona = false;
    bool other = false;
    for (int house = 1; house <= 12; ++house) {
        if (facts.houseLord(house) != lord)
            continue;
        if (house == 1 || house == 5 || house == 9)
            trikona = true;
        if (house != 6 && house != 8 && house != 12)
            other = true;
    }
    const bool rulesAny = lord != Body::Rahu && lord != Body::Ketu;
    if (trikona)
        score += 1;
    if (rulesAny && !other)
        score -= 1;
    if (score >= 6.5)
        return {"Favourable", "green", "अनुकूल"};
    if (score >= 4.5)
        return {"Mixed", "gold", "मिश्रित"};
    return {"Challenging", "amber", "चुनौतीपूर्ण"};
}

std::vector<std::string> compose(const BirthInput &birth, const CastChart &cast,
                                 const astro::ChartFacts &facts, const astro::AreaScores &scores,
                                 const astro::Dasha &running, bool manglik, bool sadeSati,
                                 bool kaalSarp, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    const auto &chart = cast.chart;
    const auto &moon = chart.planet(Body::Moon);
    std::vector<std::string> out;

    const Body lagnaLord = facts.houseLord(1);
    const auto &lordFacts = facts.facts(lagnaLord);
    out.push_back(hi ? "आपका लग्न " + signName(chart.lagnaSign, lang) + " है; लग्नेश " +
                           planetName(lagnaLord, lang) + " " + ordinal(lordFacts.house, lang) +
                           " भाव में " + dignityWords(lordFacts.dignity, lang) + " है।"
                     : "Your ascendant is " + signName(chart.lagnaSign, lang) + ", ruled by " +
                           planetName(lagnaLord, lang) + ", which sits " +
                           dignityWords(lordFacts.dignity, lang) + " in the " +
                           ordinal(lordFacts.house, lang) + " house.");

    const auto nadi = astro::nadiOf(moon.nakshatra);
    out.push_back(hi ? "चन्द्रमा " + signName(moon.sign, lang) + " राशि और " +
                           nakshatraName(moon.nakshatra, lang) +
                           " नक्षत्र में है, जो मन और भावनाओं का रंग तय करता है; आपकी नाड़ी " +
                           nadiName(nadi, lang) + " है।"
                     : "The Moon in " + signName(moon.sign, lang) + ", in the nakshatra " +
                           nakshatraName(moon.nakshatra, lang) +
                           ", colours the mind and feelings; your nadi is " + nadiName(nadi, lang) +
                           ".");

    const auto &overall = scores.overall;
    const auto best =
        static_cast<int>(std::max_element(overall.begin(), overall.end()) - overall.begin());
    const auto least =
        static_cast<int>(std::min_element(overall.begin(), overall.end()) - overall.begin());
    auto score = [&overall](int area) {
        const double v = overall[static_cast<std::size_t>(area)];
        char text[16];
        std::snprintf(text, sizeof text, v == std::floor(v) ? "%.0f" : "%.1f", v);
        return std::string(text) + "/10";
    };
    out.push_back(
        hi ? "सबसे मज़बूत क्षेत्र " + areaName(best, lang) + " (" + score(best) + ") है; सबसे अधिक ध्यान " +
                 areaName(least, lang) + " (" + score(least) + ") माँगता है।"
           : "Your strongest area is " + areaName(best, lang) + " (" + score(best) + "); " +
                 areaName(least, lang) + " (" + score(least) + ") asks for the most care.");

    const Rating rating = dashaRating(facts, running.lord);
    const auto &runFacts = facts.facts(running.lord);
    const std::string until = dashaDayShown(birth, cast.jd, running.end);
    out.push_back(
        hi ? "अभी " + planetName(running.lord, lang) + " की महादशा " + until +
                 " तक चल रही है; इसका स्वामी " + ordinal(runFacts.house, lang) + " भाव में " +
                 dignityWords(runFacts.dignity, lang) + " है, इसलिए यह समय " + rating.hindi + " है।"
           : "You are running the " + planetName(running.lord, lang) + " mahadasha until " + until +
                 "; its lord sits " + dignityWords(runFacts.dignity, lang) + " in the " +
                 ordinal(runFacts.house, lang) + " house, so the period reads as " +
                 [&] {
                     std::string r = rating.text;
                     r[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
                     return r;
                 }() +
                 ".");

    if (facts.yogas.empty()) {
        out.push_back(hi ? "कोई प्रमुख शास्त्रीय योग नहीं बनता; परिणाम निरंतर प्रयास से आते हैं।"
                         : "No major classical yoga stands out; results come through steady "
                           "effort.");
    } else {
        std::string list;
        for (const auto &y : facts.yogas)
            list += (list.empty() ? "" : ", ") + yogaWords(y, lang);
        out.push_back(hi ? "नियम से मिले योग: " + list + "।" : "Yogas found by rule: " + list + ".");
    }

    std::vector<std::string> doshas;
    if (manglik)
        doshas.emplace_back(hi ? "मंगल दोष" : "Manglik dosha");
    if (sadeSati)
        doshas.emplace_back(hi ? "साढ़े साती" : "Sade Sati");
    if (kaalSarp)
        doshas.emplace_back(hi ? "काल सर्प दोष" : "Kaal Sarp dosha");
    if (!doshas.empty()) {
        std::string list;
        for (const auto &d : doshas)
            list += (list.empty() ? "" : ", ") + d;
        out.push_back(hi ? "ध्यान देने योग्य: " + list + " — नीचे दिए उपाय सहायक हैं।"
                         : "To keep in mind: " + list + " — the remedies below help.");
    }
    return out;
}

ordered_json areasJson(const std::array<double, astro::kLifeAreaCount> &values)
{
    ordered_json out = ordered_json::object();
    for (int i = 0; i < astro::kLifeAreaCount; ++i)
        out[astro::kLifeAreaNames[static_cast<std::size_t>(i)]] =
            values[static_cast<std::size_t>(i)];
    return out;
}

} // namespace

ordered_json deepReportAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth, Lang lang,
                              std::int64_t nowUtcSeconds)
{
    const CastChart cast = castChart(ephemeris, birth);
    const auto &chart = cast.chart;
    const auto facts = astro::chartFacts(chart);
    const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    const auto &moon = chart.planet(Body::Moon);
    const bool manglik = astro::isManglik(chart);
    const bool kaalSarp = astro::hasKaalSarp(chart);
    const bool sadeSati = astro::inSadeSati(
        moon.sign, astro::signOf(ephemeris.position(Body::Saturn, now).longitude));
    const auto scores = astro::lifeAreaScores(facts, manglik);
    const astro::Dasha &running = runningDasha(cast.dashas, now);

    ordered_json r;
    double total = 0;
    for (const double v : scores.overall)
        total += v;
    const Band band = bandFor(total);
    const auto nadi = astro::nadiOf(moon.nakshatra);
    std::vector<std::string> yogas;
    for (const auto &y : facts.yogas)
        yogas.push_back(yogaWords(y, lang));
    r["mem"] = {
        {"total", total},
        {"band", band.band},
        {"note", band.note},
        {"overall", areasJson(scores.overall)},
        {"disc",
         {{"Parashari", areasJson(scores.parashari)}, {"Karaka", areasJson(scores.karaka)}}},
        {"chart",
         {{"lagna", signName(chart.lagnaSign, lang)},
          {"moon_sign", signName(moon.sign, lang)},
          {"nakshatra", nakshatraName(moon.nakshatra, lang) +
                            (lang == Lang::Hi ? " (चरण " : " (pada ") + std::to_string(moon.pada) +
                            ")"},
          {"nadi", nadiName(nadi, lang)},
          {"dosha", nadiDosha(nadi)},
          {"mahadasha", planetName(running.lord)},
          {"atmakaraka", planetName(facts.atmakaraka)},
          {"yogas", yogas},
          {"manglik", manglik},
          {"sade_sati", sadeSati},
          {"kaal_sarp", kaalSarp}}}};

    const auto num = astro::numerology(birth.date, birth.name);
    const Body driverPlanet = astro::numberPlanet(num.driver);
    const Body conductorPlanet = astro::numberPlanet(num.conductor);
    ordered_json numJson = {{"driver", num.driver},
                            {"conductor", num.conductor},
                            {"m_dr", {{"title", planetName(driverPlanet)}}},
                            {"m_cn", {{"title", planetName(conductorPlanet)}}}};
    if (num.name) {
        numJson["expression"] = num.name->expression;
        numJson["soul"] = num.name->soul;
        numJson["personality"] = num.name->personality;
    }
    ordered_json counts = ordered_json::object();
    for (int digit = 1; digit <= 9; ++digit)
        counts[std::to_string(digit)] = num.counts[static_cast<std::size_t>(digit)];
    numJson["grid"] = {{"layout", astro::kLoShuLayout}, {"counts", counts}};
    const auto lucky = remedyCard({driverPlanet, ""}, lang);
    numJson["lucky"] = {{"color", lucky["colour"]}, {"day", lucky["day"]}, {"gem", lucky["gem"]}};
    r["num"] = numJson;

    r["reading"] = compose(birth, cast, facts, scores, running, manglik, sadeSati, kaalSarp, lang);

    ordered_json dasha = ordered_json::array();
    for (const auto &d : cast.dashas) {
        const Rating rating = dashaRating(facts, d.lord);
        dasha.push_back({{"lord", planetName(d.lord)},
                         {"from", dashaDayShown(birth, cast.jd, d.start)},
                         {"to", dashaDayShown(birth, cast.jd, d.end)},
                         {"rating", rating.text},
                         {"color", rating.color},
                         {"current", &d == &running && now >= d.start && now < d.end}});
    }
    r["dasha"] = dasha;

    ordered_json cards = ordered_json::array();
    const auto picks = birth.timeGiven && birth.placeGiven
                           ? chartRemedyPicks(facts, running.lord, lang)
                           : dateRemedyPicks(birth.date, lang);
    for (const auto &pick : picks)
        cards.push_back(remedyCard(pick, lang));
    r["rem"] = {{"cards", cards}};
    return {{"r", r}};
}

} // namespace readings
