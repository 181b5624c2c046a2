// The topic reports behind the Kundli view's deeper readings: the divisional charts with
// their Varga-bala, the transits over the birth chart, and the four life areas. Every answer
// carries the chart object of the Kundli answer, cast once per request.
#include "astro/dates.h"
#include "astro/gochar.h"
#include "astro/varga.h"
#include "readings/birth.h"
#include "readings/life_areas.h"
#include "readings/readings.h"
#include "readings/texts.h"
#include "readings/transit_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace readings {

namespace {

using astro::Body;
using nlohmann::ordered_json;

const char *tr(Lang lang, const char *en, const char *hi)
{
    return lang == Lang::Hi ? hi : en;
}

std::string vargaAbout(int division, Lang lang)
{
    struct About
    {
        int division;
        const char *en;
        const char *hi;
    };
    static constexpr std::array<About, 16> kAbout = {{
        {1, "Rashi — the body and the whole life", "राशि — शरीर और संपूर्ण जीवन"},
        {2, "Hora — wealth and resources", "होरा — धन और संसाधन"},
        {3, "Drekkana — siblings and courage", "द्रेष्काण — भाई-बहन और साहस"},
        {4, "Chaturthamsa — home, property and fortune", "चतुर्थांश — घर, संपत्ति और भाग्य"},
        {7, "Saptamsa — children and creativity", "सप्तांश — संतान और सृजन"},
        {9, "Navamsa — marriage, dharma and inner strength", "नवांश — विवाह, धर्म और आंतरिक बल"},
        {10, "Dasamsa — career and status", "दशमांश — करियर और प्रतिष्ठा"},
        {12, "Dwadasamsa — parents and lineage", "द्वादशांश — माता-पिता और वंश"},
        {16, "Shodasamsa — vehicles, comforts and happiness", "षोडशांश — वाहन, सुख-सुविधा"},
        {20, "Vimsamsa — devotion and spiritual practice", "विंशांश — भक्ति और साधना"},
        {24, "Chaturvimsamsa — learning and education", "चतुर्विंशांश — विद्या और शिक्षा"},
        {27, "Bhamsa — strengths and weaknesses", "भांश — बल और दुर्बलताएँ"},
        {30, "Trimsamsa — misfortunes and health", "त्रिंशांश — अरिष्ट और स्वास्थ्य"},
        {40, "Khavedamsa — maternal legacy, auspicious effects", "खवेदांश — मातृ पक्ष, शुभ फल"},
        {45, "Akshavedamsa — paternal legacy, character", "अक्षवेदांश — पितृ पक्ष, चरित्र"},
        {60, "Shashtiamsa — past karma, the finest reading", "षष्ट्यंश — पूर्व कर्म, सूक्ष्मतम फल"},
    }};
    for (const auto &a : kAbout)
        if (a.division == division)
            return tr(lang, a.en, a.hi);
    return {};
}

// Vimshopaka bands of the classical texts, out of 20.
std::string balaBand(double score, Lang lang)
{
    if (score >= 15)
        return tr(lang, "Excellent", "उत्कृष्ट");
    if (score >= 10)
        return tr(lang, "Good", "अच्छा");
    if (score >= 5)
        return tr(lang, "Average", "मध्यम");
    return tr(lang, "Weak", "कमज़ोर");
}

ordered_json vargaReport(const astro::Chart &chart, Lang lang)
{
    ordered_json r;
    ordered_json vargas = ordered_json::array();
    std::vector<std::string> navamsaVargottama;
    int navamsaLagna = 0;
    for (const int division : astro::kVargaDivisions) {
        const auto v = astro::vargaChart(chart, division);
        ordered_json rows = ordered_json::array();
        for (const auto &p : chart.planets) {
            const auto &place = v.planets[static_cast<std::size_t>(p.body)];
            rows.push_back({{"planet", planetName(p.body)},
                            {"short", planetShort(p.body)},
                            {"sign_i", place.sign},
                            {"retro", p.retrograde},
                            {"vargottama", division != 1 && place.vargottama}});
            if (division == 9 && place.vargottama)
                navamsaVargottama.push_back(planetName(p.body, lang));
        }
        if (division == 9)
            navamsaLagna = v.lagnaSign;
        vargas.push_back(
            {{"code", "D" + std::to_string(division)},
             {"about", vargaAbout(division, lang)},
             {"chart",
              {{"rows", rows}, {"lagna_i", v.lagnaSign}, {"lagna", signName(v.lagnaSign, lang)}}}});
    }
    const auto bala = astro::vimshopakaBala(chart);
    ordered_json balaRows = ordered_json::array();
    for (std::size_t b = 0; b < bala.size(); ++b)
        balaRows.push_back({{"name", planetName(static_cast<Body>(b))},
                            {"score", bala[b]},
                            {"band", balaBand(bala[b], lang)},
                            {"strong", bala[b] >= 10}});
    const auto best = static_cast<Body>(std::max_element(bala.begin(), bala.end()) - bala.begin());
    const auto worst = static_cast<Body>(std::min_element(bala.begin(), bala.end()) - bala.begin());

    auto joined = [](const std::vector<std::string> &items) {
        std::string out;
        for (const auto &item : items)
            out += (out.empty() ? "" : ", ") + item;
        return out;
    };
    auto num = [](double v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", v);
        std::string s = text;
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        return s;
    };
    const bool hi = lang == Lang::Hi;
    ordered_json reading = ordered_json::array();
    reading.push_back(
        hi ? "हर वर्गीय कुंडली एक ग्रह के अंश को राशि के छोटे भागों में बाँटकर बनती है। D1 (राशि) पूरा जीवन "
             "दिखाती है; बाकी कुंडलियाँ एक-एक क्षेत्र को सूक्ष्मता से पढ़ती हैं।"
           : "Each divisional chart divides every sign into smaller parts and places the planets "
             "by their exact degree. D1 (Rashi) shows the whole life; the others each zoom in on "
             "one area.");
    reading.push_back(
        hi ? "आपका नवांश लग्न " + signName(navamsaLagna, lang) + " है। " +
                 (navamsaVargottama.empty()
                      ? std::string("नवांश में कोई ग्रह वर्गोत्तम नहीं है।")
                      : "वर्गोत्तम ग्रह (D1 और D9 में एक ही राशि): " + joined(navamsaVargottama) +
                            " — ये स्थिर और भरोसेमंद फल देते हैं।")
           : "Your Navamsa ascendant is " + signName(navamsaLagna, lang) + ". " +
                 (navamsaVargottama.empty()
                      ? std::string("No planet is vargottama in the Navamsa.")
                      : "Vargottama planets (same sign in D1 and D9): " +
                            joined(navamsaVargottama) + " — they give steady, reliable results."));
    reading.push_back(hi ? "वर्ग-बल (20 में से) में सबसे बली " + planetName(best, lang) + " (" +
                               num(bala[static_cast<std::size_t>(best)]) + ") और सबसे निर्बल " +
                               planetName(worst, lang) + " (" +
                               num(bala[static_cast<std::size_t>(worst)]) + ") है।"
                         : "By Varga-bala (out of 20) the strongest planet is " +
                               planetName(best, lang) + " (" +
                               num(bala[static_cast<std::size_t>(best)]) + ") and the weakest " +
                               planetName(worst, lang) + " (" +
                               num(bala[static_cast<std::size_t>(worst)]) + ").");
    r["reading"] = reading;
    r["vargas"] = vargas;
    r["bala"] = balaRows;
    return r;
}

std::string shaniPhaseText(astro::ShaniPhase phase, Lang lang)
{
    switch (phase) {
    case astro::ShaniPhase::Rising:
        return tr(lang, "Sade Sati — rising phase (12th from Moon)",
                  "साढ़े साती — आरंभिक चरण (चंद्र से 12वाँ)");
    case astro::ShaniPhase::Peak:
        return tr(lang, "Sade Sati — peak phase (over the Moon)", "साढ़े साती — मध्य चरण (चंद्र पर)");
    case astro::ShaniPhase::Setting:
        return tr(lang, "Sade Sati — setting phase (2nd from Moon)",
                  "साढ़े साती — अंतिम चरण (चंद्र से दूसरा)");
    case astro::ShaniPhase::Kantaka:
        return tr(lang, "Kantaka Shani (4th from Moon)", "कंटक शनि (चंद्र से चौथा)");
    case astro::ShaniPhase::Ashtama:
        return tr(lang, "Ashtama Shani (8th from Moon)", "अष्टम शनि (चंद्र से आठवाँ)");
    }
    return {};
}

} // namespace

std::string transitLine(const astro::Transit &t, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    const std::string planet = planetName(t.body, lang);
    std::string line =
        hi ? planet + " चंद्र से " + ordinal(t.houseFromMoon, lang) + " भाव में"
           : planet + " transits the " + ordinal(t.houseFromMoon, lang) + " house from your Moon";
    if (t.good)
        line += hi ? " — शुभ गोचर।" : " — a favourable transit.";
    else if (t.vedha)
        line +=
            hi ? " — शुभ भाव, पर " + planetName(*t.vedha, lang) + " के वेध से फल रुका है।"
               : " — a good house, but " + planetName(*t.vedha, lang) + " obstructs it (vedha).";
    else
        line += hi ? " — धैर्य रखें, सोच-समझकर चलें।" : " — go steady and plan with care.";
    return line;
}

ordered_json transitRows(astro::Ephemeris &ephemeris, const BirthInput &birth,
                         const CastChart &cast, Lang lang, double now)
{
    ordered_json rows = ordered_json::array();
    for (const auto &t : astro::transits(ephemeris, cast.chart, now))
        rows.push_back({{"planet", planetName(t.body)},
                        {"retro", t.retrograde},
                        {"sign", signName(t.sign, lang)},
                        {"good", t.good},
                        {"house_lagna", t.houseFromLagna},
                        {"house_moon", t.houseFromMoon},
                        {"since", dashaDayShown(birth, now, t.stay.since)},
                        {"until", dashaDayShown(birth, now, t.stay.until)},
                        {"line", transitLine(t, lang)}});
    return rows;
}

namespace {

ordered_json gocharReport(astro::Ephemeris &ephemeris, const BirthInput &birth,
                          const CastChart &cast, Lang lang, double now)
{
    ordered_json r;
    r["date"] = dashaDayShown(birth, now, now);
    r["transits"] = transitRows(ephemeris, birth, cast, lang, now);
    const int moonSign = cast.chart.planet(Body::Moon).sign;
    const auto sade = astro::sadeSati(ephemeris, moonSign, now);
    const auto small = astro::dhaiya(ephemeris, moonSign, now);
    auto shani = [&](const astro::ShaniSpan &span) {
        return ordered_json{{"phase", shaniPhaseText(span.phase, lang)},
                            {"since", dashaDayShown(birth, now, span.start)},
                            {"until", dashaDayShown(birth, now, span.end)}};
    };
    if (sade)
        r["sade_sati"] = shani(*sade);
    if (small)
        r["dhaiya"] = shani(*small);

    int good = 0;
    std::string jupiterHouse;
    for (const auto &t : r["transits"])
        good += t["good"].get<bool>() ? 1 : 0;
    const auto &jupiter = r["transits"][static_cast<std::size_t>(Body::Jupiter)];
    const auto &saturn = r["transits"][static_cast<std::size_t>(Body::Saturn)];
    const bool hi = lang == Lang::Hi;
    ordered_json reading = ordered_json::array();
    reading.push_back(hi ? "आज नौ में से " + std::to_string(good) +
                               " ग्रह आपकी चंद्र राशि से शुभ भावों में हैं (वेध सहित)।"
                         : partOf(good, "the nine planets", "is", "are") +
                               (good <= 1 ? " in a favourable house" : " in favourable houses") +
                               " from your Moon today (vedha applied).");
    reading.push_back(jupiter["line"].get<std::string>() + " " +
                      (hi ? "गुरु का गोचर वर्ष भर की दिशा तय करता है।"
                          : "Jupiter's transit sets the tone of the year."));
    std::string saturnText = saturn["line"].get<std::string>();
    if (sade)
        saturnText += hi ? " साढ़े साती चल रही है: अनुशासन, सेवा और धैर्य से यह समय फल देता है।"
                         : " Sade Sati is running: discipline, service and patience make it "
                           "fruitful.";
    else if (small)
        saturnText += hi ? " शनि की ढैय्या चल रही है: स्वास्थ्य और घर पर ध्यान दें।"
                         : " Saturn's dhaiya is running: mind your health and home.";
    reading.push_back(saturnText);
    r["reading"] = reading;
    return r;
}

} // namespace

bool isReportKind(std::string_view kind)
{
    for (const char *known :
         {"varga", "gochar", "medical", "wealth", "relationship", "spirituality"})
        if (kind == known)
            return true;
    return false;
}

ordered_json reportAnswer(astro::Ephemeris &ephemeris, std::string_view kind,
                          const BirthInput &birth, Lang lang, std::int64_t nowUtcSeconds)
{
    if (!isReportKind(kind))
        throw std::invalid_argument("unknown report kind");
    const CastChart cast = castChart(ephemeris, birth);
    const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    ordered_json r;
    if (kind == "varga")
        r = vargaReport(cast.chart, lang);
    else if (kind == "gochar")
        r = gocharReport(ephemeris, birth, cast, lang, now);
    else
        r = lifeAreaReport(ephemeris, kind, birth, cast, lang, now);
    return {{"r", r}, {"k", kundliObject(ephemeris, birth, cast, lang, now)}};
}

} // namespace readings
