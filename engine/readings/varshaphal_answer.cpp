// The annual chart answer: the solar return chart with Muntha, the five officers and the
// year lord, Mudda dasha, the sahams and the Tajika yogas, with texts from these facts.
#include "astro/dates.h"
#include "astro/sky.h"
#include "astro/varshaphal.h"
#include "readings/birth.h"
#include "readings/local_clock.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace readings {

namespace {

using astro::Body;
using nlohmann::ordered_json;

std::string tr(Lang lang, const char *en, const char *hi)
{
    return lang == Lang::Hi ? hi : en;
}

double round2(double v)
{
    return std::round(v * 100) / 100;
}

// A strength out of 75 as every screen, sentence and PDF shows it: to one decimal.
double shownStrength(double v)
{
    return std::round(v * 10) / 10;
}

std::string officeRole(astro::Office office, Lang lang)
{
    switch (office) {
    case astro::Office::Muntha:
        return tr(lang, "Muntha lord", "मुंथेश");
    case astro::Office::JanmaLagna:
        return tr(lang, "Birth-ascendant lord", "जन्म लग्नेश");
    case astro::Office::VarshaLagna:
        return tr(lang, "Year-ascendant lord", "वर्ष लग्नेश");
    case astro::Office::TriRashi:
        return tr(lang, "Tri-rashi lord", "त्रिराशिपति");
    case astro::Office::DinRatri:
        return tr(lang, "Day/night lord", "दिन-रात्रिपति");
    }
    return {};
}

std::string sahamMeaning(const char *name, Lang lang)
{
    struct Meaning
    {
        const char *name;
        const char *en;
        const char *hi;
    };
    static constexpr std::array<Meaning, 21> kMeanings = {{
        {"Punya", "Merit, fortune and good deeds", "पुण्य, भाग्य और सत्कर्म"},
        {"Vidya", "Learning and education", "विद्या और शिक्षा"},
        {"Yasas", "Fame and reputation", "यश और प्रतिष्ठा"},
        {"Mitra", "Friends and allies", "मित्र और सहयोगी"},
        {"Mahatmya", "Greatness and honour", "महत्ता और सम्मान"},
        {"Asha", "Hopes and wishes", "आशाएँ और इच्छाएँ"},
        {"Samartha", "Capability and drive", "सामर्थ्य और उत्साह"},
        {"Bhratri", "Brothers and sisters", "भाई-बहन"},
        {"Gaurava", "Respect and dignity", "गौरव और मान"},
        {"Pitri", "Father", "पिता"},
        {"Matri", "Mother", "माता"},
        {"Putra", "Children", "संतान"},
        {"Jeeva", "Livelihood and life force", "जीविका और प्राण"},
        {"Karma", "Work and action", "कर्म और कार्य"},
        {"Roga", "Illness", "रोग"},
        {"Kali", "Quarrels and strife", "कलह और संघर्ष"},
        {"Vivaha", "Marriage", "विवाह"},
        {"Mrityu", "Danger and endings", "संकट और अंत"},
        {"Paradesa", "Travel and foreign lands", "यात्रा और विदेश"},
        {"Artha", "Money and gains", "धन और लाभ"},
        {"Vanik", "Trade and business", "व्यापार"},
    }};
    for (const auto &m : kMeanings)
        if (std::strcmp(m.name, name) == 0)
            return lang == Lang::Hi ? m.hi : m.en;
    return {};
}

std::string aspectName(int angle, Lang lang)
{
    switch (angle) {
    case 0:
        return tr(lang, "conjunction", "युति");
    case 60:
        return tr(lang, "sextile (60°)", "षडाष्टक मित्र दृष्टि (60°)");
    case 90:
        return tr(lang, "square (90°)", "केंद्र दृष्टि (90°)");
    case 120:
        return tr(lang, "trine (120°)", "त्रिकोण दृष्टि (120°)");
    default:
        return tr(lang, "opposition (180°)", "प्रतियुति (180°)");
    }
}

std::string yogaText(const astro::TajikaYoga &y, Lang lang)
{
    const std::string a = planetName(y.a, lang);
    const std::string b = planetName(y.b, lang);
    switch (y.kind) {
    case astro::TajikaYogaKind::Ithasala:
        return lang == Lang::Hi
                   ? "इत्थशाल: तेज़ " + a + " धीमे " + b + " की ओर बढ़ रहा है — कार्य सिद्ध होते हैं।"
                   : "Ithasala: the faster " + a + " applies to " + b +
                         " — matters of both come to fruition.";
    case astro::TajikaYogaKind::Ishrafa:
        return lang == Lang::Hi
                   ? "ईशराफ: " + a + " " + b + " से अलग हो रहा है — अवसर बीत चुका, धैर्य रखें।"
                   : "Ishrafa: " + a + " separates from " + b +
                         " — the moment has passed; results need patience.";
    case astro::TajikaYogaKind::Kamboola:
        return lang == Lang::Hi ? "कंबूल: चन्द्र " + a + " और " + b + " के इत्थशाल को बल देता है।"
                                : "Kamboola: the Moon joins the Ithasala of " + a + " and " + b +
                                      ", strengthening it.";
    }
    return {};
}

ordered_json balaJson(const astro::PanchaVargiya &b)
{
    return {{"total", shownStrength(b.total)}, {"kshetra", round2(b.kshetra)},
            {"uchcha", round2(b.uchcha)},      {"hadda", round2(b.hadda)},
            {"drekkana", round2(b.drekkana)},  {"navamsa", round2(b.navamsa)}};
}

} // namespace

ordered_json varshaphalAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth, int year,
                              Lang lang, std::int64_t nowUtcSeconds)
{
    const CastChart natal = castChart(ephemeris, birth);
    const int age = year - birth.date.year;
    const auto v =
        astro::varsha(ephemeris, natal.chart, age, birth.place.latitude, birth.place.longitude);
    const double nextReturn = astro::solarReturn(ephemeris, natal.chart, age + 1);
    const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    const bool hi = lang == Lang::Hi;

    ordered_json out;
    ordered_json &r = out["v"];
    ordered_json bySign = ordered_json::object();
    for (int sign = 0; sign < 12; ++sign)
        for (const auto &p : v.chart.planets)
            if (p.sign == sign)
                bySign[std::to_string(sign)].push_back(planetShort(p.body) +
                                                       (p.retrograde ? "(R)" : ""));
    r["by_sign"] = bySign;
    ordered_json shortNames = ordered_json::array();
    for (int sign = 0; sign < 12; ++sign)
        shortNames.push_back(signShort(sign, lang));
    r["rashi_short"] = shortNames;
    r["varsha_lagna_i"] = v.chart.lagnaSign;
    r["varsha_lagna"] = signName(v.chart.lagnaSign, lang);
    r["muntha_i"] = v.munthaSign;
    r["muntha_sign"] = signName(v.munthaSign, lang);
    r["muntha_house"] = v.munthaHouse;
    r["sr_dt"] = localDateTime(birth, v.jd);
    r["age"] = age;
    r["day_birth"] = v.dayBirth;

    ordered_json officers = ordered_json::array();
    for (const auto &o : v.officers)
        officers.push_back({{"planet", planetName(o.planet)},
                            {"role", officeRole(o.office, lang)},
                            {"aspects_lagna", o.aspectsLagna},
                            {"bala", balaJson(o.bala)}});
    const auto &lord = v.officers[static_cast<std::size_t>(v.yearLord)];
    r["varshesha"] = {{"planet", planetName(lord.planet)},
                      {"role", officeRole(lord.office, lang)},
                      {"bala", balaJson(lord.bala)}};

    // Muntha is well placed in the 9th, 10th and 11th houses and troubled in the 4th, 6th,
    // 7th, 8th and 12th.
    const int mh = v.munthaHouse;
    const bool munthaGood = mh == 9 || mh == 10 || mh == 11;
    const bool munthaBad = mh == 4 || mh == 6 || mh == 7 || mh == 8 || mh == 12;
    // The sentence quotes the same rounded number the strength rows carry.
    const double strength = shownStrength(lord.bala.total);
    char total[32];
    std::snprintf(total, sizeof total, "%.1f", strength);
    std::string text = hi ? "इस वर्ष के स्वामी " + planetName(lord.planet, lang) + " (" +
                                officeRole(lord.office, lang) + ") हैं, बल " + total + "/75। मुंथा " +
                                ordinal(mh, lang) + " भाव में है" +
                                (munthaGood ? " — उन्नति और सफलता का वर्ष।"
                                 : munthaBad ? " — सावधानी और धैर्य से चलें।"
                                             : " — मिश्रित फल।")
                          : "The year lord is " + planetName(lord.planet, lang) + " (" +
                                officeRole(lord.office, lang) + ") with strength " + total +
                                "/75. Muntha falls in the " + ordinal(mh, lang) + " house" +
                                (munthaGood  ? " — a year of progress and success."
                                 : munthaBad ? " — move with care and patience."
                                             : " — mixed results.");
    text += strength >= 37.5 ? tr(lang, " A strong year lord carries the year's promises through.",
                                  " बली वर्षेश वर्ष के वादे पूरे करता है।")
                             : tr(lang, " A weak year lord asks for steady effort.",
                                  " निर्बल वर्षेश निरंतर प्रयास माँगता है।");
    r["yearly_text"] = text;
    r["officers"] = officers;

    ordered_json mudda = ordered_json::array();
    for (const auto &p : astro::muddaDasha(natal.chart, age, v.jd, nextReturn)) {
        std::string why;
        for (const auto &o : v.officers)
            if (o.planet == p.lord)
                why += (why.empty() ? "" : ", ") + officeRole(o.office, lang);
        ordered_json period = {{"lord", planetName(p.lord)},
                               {"start", localDateTime(birth, p.start)},
                               {"end", localDateTime(birth, p.end)}};
        if (!why.empty())
            period["why"] = why;
        period["current"] = now >= p.start && now < p.end;
        mudda.push_back(period);
    }
    r["mudda_dasha"] = mudda;

    ordered_json sahams = ordered_json::array();
    for (const auto &s : astro::sahams(v.chart, v.dayBirth))
        sahams.push_back({{"name", s.name},
                          {"sign", signName(astro::signOf(s.longitude), lang)},
                          {"deg", round2(std::fmod(s.longitude, 30.0))},
                          {"meaning", sahamMeaning(s.name, lang)}});
    r["sahams"] = sahams;

    ordered_json yogas = ordered_json::array();
    for (const auto &y : astro::tajikaYogas(v.chart))
        yogas.push_back({{"pair", planetName(y.a, lang) + " – " + planetName(y.b, lang)},
                         {"aspect", aspectName(y.angle, lang)},
                         {"orb", y.orb},
                         {"yoga", yogaText(y, lang)},
                         {"applying", y.applying}});
    r["yogas"] = yogas;
    return out;
}

} // namespace readings
