// The Kundli answer: chart data for the South Indian chart, key facts, doshas, dashas and
// remedies chosen by rule from the chart.
#include "astro/dates.h"
#include "astro/day.h"
#include "astro/kundli.h"
#include "astro/sky.h"
#include "readings/birth.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <array>
#include <cmath>

namespace readings {

namespace {

using astro::Body;
using astro::signLord;
using nlohmann::ordered_json;

double round2(double v)
{
    return std::round(v * 100) / 100;
}

struct Remedy
{
    std::string title;
    std::string detail;
};

// The planet's own mantra, day and gift.
Remedy planetRemedy(Body body, Lang lang, const std::string &why)
{
    struct Texts
    {
        const char *en;
        const char *hi;
    };
    static constexpr std::array<Texts, 9> kDetail = {{
        {"Offer water to the rising Sun and chant \"Om Suryaya Namah\" on Sundays; gift wheat or "
         "jaggery.",
         "रविवार को उगते सूर्य को जल अर्पित करें और \"ॐ सूर्याय नमः\" जपें; गेहूँ या गुड़ दान करें।"},
        {"Chant \"Om Chandraya Namah\" on Mondays; gift rice or milk; keep regular sleep.",
         "सोमवार को \"ॐ चन्द्राय नमः\" जपें; चावल या दूध दान करें; नियमित नींद रखें।"},
        {"Recite the Hanuman Chalisa on Tuesdays; gift red lentils (masoor dal).",
         "मंगलवार को हनुमान चालीसा पढ़ें; मसूर दाल दान करें।"},
        {"Chant \"Om Budhaya Namah\" on Wednesdays; feed green fodder to cows.",
         "बुधवार को \"ॐ बुधाय नमः\" जपें; गाय को हरा चारा खिलाएँ।"},
        {"Chant \"Om Gurave Namah\" on Thursdays; gift yellow lentils or turmeric; respect "
         "teachers.",
         "गुरुवार को \"ॐ गुरवे नमः\" जपें; चने की दाल या हल्दी दान करें; गुरुजनों का सम्मान करें।"},
        {"Chant \"Om Shukraya Namah\" on Fridays; gift white sweets or curd.",
         "शुक्रवार को \"ॐ शुक्राय नमः\" जपें; सफ़ेद मिठाई या दही दान करें।"},
        {"Light a sesame-oil lamp on Saturdays and chant \"Om Shanaischaraya Namah\"; serve the "
         "elderly and workers.",
         "शनिवार को तिल के तेल का दीपक जलाएँ और \"ॐ शनैश्चराय नमः\" जपें; वृद्धों और श्रमिकों की सेवा करें।"},
        {"Chant \"Om Rahave Namah\"; gift black sesame or a blanket on Saturdays.",
         "\"ॐ राहवे नमः\" जपें; शनिवार को काले तिल या कंबल दान करें।"},
        {"Chant \"Om Ketave Namah\"; feed dogs; worship Lord Ganesha.",
         "\"ॐ केतवे नमः\" जपें; कुत्तों को भोजन दें; गणेश जी की पूजा करें।"},
    }};
    const auto &t = kDetail[static_cast<std::size_t>(body)];
    return {why, lang == Lang::Hi ? t.hi : t.en};
}

std::string hiPlanet(Body body)
{
    static constexpr std::array<const char *, 9> kNames = {"सूर्य", "चन्द्र", "मंगल", "बुध", "गुरु",
                                                           "शुक्र", "शनि",  "राहु", "केतु"};
    return kNames[static_cast<std::size_t>(body)];
}

// The sign in which each planet from the Sun to Saturn is debilitated.
int debilitation(Body body)
{
    static constexpr std::array<int, 7> kSigns = {6, 7, 3, 11, 9, 5, 0};
    const auto i = static_cast<std::size_t>(body);
    return i < kSigns.size() ? kSigns[i] : -1;
}

std::vector<Remedy> remediesFor(const astro::Chart &chart, bool manglik, bool kaalSarp,
                                bool sadeSati, Body dashaLord, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    std::vector<Remedy> out;
    if (manglik)
        out.push_back(planetRemedy(Body::Mars, lang, hi ? "मंगल दोष के लिए" : "For Manglik dosha"));
    if (sadeSati)
        out.push_back(planetRemedy(Body::Saturn, lang, hi ? "साढ़े साती के लिए" : "For Sade Sati"));
    if (kaalSarp)
        out.push_back({hi ? "काल सर्प दोष के लिए" : "For Kaal Sarp dosha",
                       hi ? "शिव मंदिर में काल सर्प शांति पूजा कराएँ; \"ॐ नमः शिवाय\" का जप करें।"
                          : "Have a Kaal Sarp shanti puja done at a Shiva temple; chant \"Om Namah "
                            "Shivaya\"."});
    for (const auto &p : chart.planets)
        if (debilitation(p.body) == p.sign)
            out.push_back(planetRemedy(p.body, lang,
                                       hi ? hiPlanet(p.body) + " नीच राशि में"
                                          : planetName(p.body) + " is debilitated"));
    out.push_back(planetRemedy(dashaLord, lang,
                               hi ? "चल रही " + hiPlanet(dashaLord) + " महादशा"
                                  : "Running " + planetName(dashaLord) + " mahadasha"));
    static constexpr std::array<std::array<const char *, 2>, 9> kGems = {
        {{"Ruby", "माणिक्य"},
         {"Pearl", "मोती"},
         {"Red Coral", "मूंगा"},
         {"Emerald", "पन्ना"},
         {"Yellow Sapphire", "पुखराज"},
         {"Diamond", "हीरा"},
         {"Blue Sapphire", "नीलम"},
         {"Hessonite", "गोमेद"},
         {"Cat's Eye", "लहसुनिया"}}};
    const Body lagnaLord = signLord(chart.lagnaSign);
    const auto &gem = kGems[static_cast<std::size_t>(lagnaLord)];
    out.push_back(
        {hi ? "लग्नेश " + hiPlanet(lagnaLord) + " का रत्न"
            : "Gemstone of your ascendant lord " + planetName(lagnaLord),
         hi ? std::string(gem[1]) + " — किसी योग्य ज्योतिषी से पूछकर ही धारण करें।"
            : std::string(gem[0]) + " — wear it only after a qualified astrologer confirms it."});
    return out;
}

} // namespace

nlohmann::ordered_json kundliObject(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                    const CastChart &cast, Lang lang, double now)
{
    const double jd = cast.jd;
    const astro::Chart &chart = cast.chart;
    const auto &moon = chart.planet(Body::Moon);
    const auto &sun = chart.planet(Body::Sun);

    ordered_json k;
    k["name"] = birth.name;

    ordered_json bySign = ordered_json::object();
    for (int sign = 0; sign < 12; ++sign)
        for (const auto &p : chart.planets)
            if (p.sign == sign)
                bySign[std::to_string(sign)].push_back(planetShort(p.body) +
                                                       (p.retrograde ? "(R)" : ""));
    k["by_sign"] = bySign;
    ordered_json shortNames = ordered_json::array();
    for (int sign = 0; sign < 12; ++sign)
        shortNames.push_back(signShort(sign, lang));
    k["rashi_short"] = shortNames;
    k["lagna_i"] = chart.lagnaSign;
    k["lagna"] = signName(chart.lagnaSign, lang);
    k["lagna_deg"] = round2(std::fmod(chart.ascendant, 30.0));
    k["moon_sign"] = signName(moon.sign, lang);
    k["moon_sign_i"] = moon.sign;
    k["sun_sign"] = signName(sun.sign, lang);
    k["sun_sign_i"] = sun.sign;
    k["nakshatra"] = nakshatraName(moon.nakshatra, lang) +
                     (lang == Lang::Hi ? " (चरण " : " (pada ") + std::to_string(moon.pada) + ")";

    const bool manglik = astro::isManglik(chart);
    const bool kaalSarp = astro::hasKaalSarp(chart);
    const int saturnNow = astro::signOf(ephemeris.position(Body::Saturn, now).longitude);
    const bool sadeSati = astro::inSadeSati(moon.sign, saturnNow);
    k["doshas"] = {{"manglik", manglik}, {"kaal_sarp", kaalSarp}, {"sade_sati", sadeSati}};

    ordered_json planets = ordered_json::array();
    for (const auto &p : chart.planets)
        planets.push_back(
            {{"name", planetName(p.body)},
             {"retro", p.retrograde},
             {"sign", signName(p.sign, lang)},
             {"sign_i", p.sign},
             {"deg", round2(std::fmod(p.longitude, 30.0))},
             {"house", p.house},
             {"nakshatra", nakshatraName(p.nakshatra, lang) + " " + std::to_string(p.pada)}});
    k["planets"] = planets;

    const auto &dashas = cast.dashas;
    Body running = dashas.front().lord;
    ordered_json dashaList = ordered_json::array();
    for (const auto &d : dashas) {
        const bool current = now >= d.start && now < d.end;
        if (current)
            running = d.lord;
        auto date = [&](double t) { return dashaDate(birth, jd, t); };
        dashaList.push_back({{"lord", planetName(d.lord)},
                             {"start", date(d.start)},
                             {"end", date(d.end)},
                             {"current", current}});
    }
    k["dasha"] = dashaList;

    ordered_json remedies = ordered_json::array();
    for (const auto &r : remediesFor(chart, manglik, kaalSarp, sadeSati, running, lang))
        remedies.push_back({{"title", r.title}, {"detail", r.detail}});
    k["remedies"] = remedies;
    return k;
}

nlohmann::ordered_json kundliAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth, Lang lang,
                                    std::int64_t nowUtcSeconds, int spanMinutes)
{
    const CastChart cast = castChart(ephemeris, birth);
    auto k = kundliObject(ephemeris, birth, cast, lang,
                          astro::jdFromUnix(static_cast<double>(nowUtcSeconds)));
    // Without a time (noon stands in) or a place there is no birth moment to be sure of.
    if (birth.timeGiven && birth.placeGiven)
        k["birth_time"] = birthTimeObject(ephemeris, birth, cast, lang, spanMinutes);
    return {{"k", std::move(k)}};
}

} // namespace readings
