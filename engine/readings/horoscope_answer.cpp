// The Moon-sign forecast: for each of the twelve signs, the transits of the period counted
// from that sign and scored by the classical gochar houses.
#include "astro/dates.h"
#include "astro/gochar.h"
#include "astro/mundane.h"
#include "astro/sky.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace readings {

namespace {

using astro::Body;

constexpr std::int64_t kIndiaOffsetSeconds = 19800;

struct Weighted
{
    Body body;
    double weight;
};

// Which planets speak for a period, and how much: the Moon sets the tone of a day; the
// slow planets that of a year.
std::vector<Weighted> periodPlanets(HoroscopePeriod period)
{
    switch (period) {
    case HoroscopePeriod::Daily:
        return {
            {Body::Moon, 2}, {Body::Sun, 1}, {Body::Mercury, 1}, {Body::Venus, 1}, {Body::Mars, 1}};
    case HoroscopePeriod::Weekly:
    case HoroscopePeriod::Monthly:
        return {{Body::Sun, 1}, {Body::Mercury, 1}, {Body::Venus, 1}, {Body::Mars, 1}};
    case HoroscopePeriod::Yearly:
        break;
    }
    return {{Body::Jupiter, 2}, {Body::Saturn, 2}, {Body::Rahu, 1}, {Body::Ketu, 1}};
}

// Noon in India of each day sampled: the day itself; Monday to Sunday of its week; every
// day of its month; every seventh day of its year.
std::vector<double> sampleTimes(HoroscopePeriod period, const astro::LocalDate &today)
{
    auto noon = [](const astro::LocalDate &d) {
        return astro::jdFromUnix(
            static_cast<double>(astro::daysFromCivil(d) * 86400 + 43200 - kIndiaOffsetSeconds));
    };
    std::vector<double> out;
    switch (period) {
    case HoroscopePeriod::Daily:
        out.push_back(noon(today));
        break;
    case HoroscopePeriod::Weekly: {
        const auto monday = astro::addDays(today, -((astro::weekday(today) + 6) % 7));
        for (int i = 0; i < 7; ++i)
            out.push_back(noon(astro::addDays(monday, i)));
        break;
    }
    case HoroscopePeriod::Monthly:
        for (int d = 1; d <= astro::daysInMonth(today.year, today.month); ++d)
            out.push_back(noon({today.year, today.month, d}));
        break;
    case HoroscopePeriod::Yearly:
        for (auto d = astro::LocalDate{today.year, 1, 1}; d.year == today.year;
             d = astro::addDays(d, 7))
            out.push_back(noon(d));
        break;
    }
    return out;
}

const char *houseArea(int house, Lang lang)
{
    static constexpr std::array<const char *, 12> kEn = {
        "self and health",      "money and family",   "courage and short trips",
        "home and peace",       "children and ideas", "work and rivals",
        "partner and dealings", "hidden matters",     "luck and elders",
        "career and standing",  "gains and friends",  "expenses and rest"};
    static constexpr std::array<const char *, 12> kHi = {
        "स्वयं और स्वास्थ्य", "धन और परिवार",  "साहस और छोटी यात्राएँ", "घर और शांति",
        "संतान और विचार", "काम और विरोधी", "साथी और व्यवहार",      "छिपे मामले",
        "भाग्य और बड़े",    "करियर और मान",  "लाभ और मित्र",         "खर्च और विश्राम"};
    return (lang == Lang::Hi ? kHi : kEn)[static_cast<std::size_t>(house - 1)];
}

std::string closing(int stars, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    if (stars >= 4)
        return hi ? "अच्छा समय: योजनाओं पर आगे बढ़ें।" : "A strong time: act on your plans.";
    if (stars == 3)
        return hi ? "संतुलित समय: लगातार प्रयास सफल होगा।" : "A balanced time: steady effort works.";
    return hi ? "धीरे चलें: जोखिम और जल्दबाज़ी से बचें।" : "Go gently: avoid risks and haste.";
}

// The house (1…12 from the Moon sign) a planet held most often over the samples.
int mostHeldHouse(const std::vector<int> &signs, int moonSign)
{
    std::array<int, 12> count{};
    for (int s : signs)
        ++count[static_cast<std::size_t>((s - moonSign + 12) % 12)];
    return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin()) + 1;
}

std::string line(Body body, int house, bool good, Lang lang)
{
    if (lang == Lang::Hi)
        return planetName(body, lang) + " आपके " + ordinal(house, lang) + " भाव (" +
               houseArea(house, lang) + ") में — " + (good ? "शुभ" : "सावधानी") + "।";
    return planetName(body, lang) + " in your " + ordinal(house, lang) + " house (" +
           houseArea(house, lang) + ") — " + (good ? "favourable" : "take care") + ".";
}

} // namespace

nlohmann::ordered_json horoscopeAnswer(astro::Ephemeris &ephemeris, HoroscopePeriod period,
                                       Lang lang, std::int64_t nowUtcSeconds)
{
    const auto local = nowUtcSeconds + kIndiaOffsetSeconds;
    const auto today = astro::civilFromDays(local >= 0 ? local / 86400 : (local - 86399) / 86400);
    const auto planets = periodPlanets(period);
    const auto times = sampleTimes(period, today);

    // Each planet's sign at each sample, read once for all twelve Moon signs.
    std::vector<std::vector<int>> signs(planets.size());
    for (std::size_t p = 0; p < planets.size(); ++p)
        for (double t : times)
            signs[p].push_back(astro::signOf(ephemeris.position(planets[p].body, t).longitude));

    const double noonToday = sampleTimes(HoroscopePeriod::Daily, today).front();
    const auto moonNow = ephemeris.position(Body::Moon, noonToday);
    const int moonToday = astro::signOf(moonNow.longitude);
    // The day's own lunar limbs open a daily text: the Moon can stay two days in one sign.
    std::string dayLine;
    if (period == HoroscopePeriod::Daily) {
        const auto sunNow = ephemeris.position(Body::Sun, noonToday);
        const int nak =
            std::clamp(static_cast<int>(moonNow.longitude / astro::kNakshatraSpan), 0, 26);
        const int tithi = std::clamp(
            static_cast<int>(astro::normalizeDegrees(moonNow.longitude - sunNow.longitude) / 12), 0,
            29);
        dayLine = lang == Lang::Hi ? "आज चन्द्र " + nakshatraName(nak, lang) + " नक्षत्र में, " +
                                         tithiName(tithi, lang) + " तिथि। "
                                   : "Today the Moon moves through " + nakshatraName(nak, lang) +
                                         " on " + tithiName(tithi, lang) + ". ";
    }
    const int saturnSign = astro::signOf(ephemeris.position(Body::Saturn, times.front()).longitude);

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int moonSign = 0; moonSign < 12; ++moonSign) {
        double score = 0;
        double total = 0;
        std::string good;
        std::string care;
        for (std::size_t p = 0; p < planets.size(); ++p) {
            int favourable = 0;
            for (int s : signs[p])
                favourable += astro::gocharGood(planets[p].body, (s - moonSign + 12) % 12 + 1);
            score += planets[p].weight * favourable / static_cast<double>(signs[p].size());
            total += planets[p].weight;
            const int house = mostHeldHouse(signs[p], moonSign);
            const bool isGood = astro::gocharGood(planets[p].body, house);
            (isGood ? good : care) += line(planets[p].body, house, isGood, lang) + " ";
        }
        const int stars = static_cast<int>(std::lround(5 * score / total));
        std::string text = dayLine + good + care;
        if (period == HoroscopePeriod::Yearly && astro::inSadeSati(moonSign, saturnSign))
            text += lang == Lang::Hi ? "साढ़े साती चल रही है: धैर्य रखें। "
                                     : "Sade Sati is running: patience pays. ";
        text += closing(stars, lang);
        list.push_back({{"sign_i", moonSign},
                        {"sign", signName(moonSign, lang)},
                        {"stars", stars},
                        {"text", text}});
    }
    return {{"r", {{"moon_sign", signName(moonToday, lang)}, {"signs", list}}}};
}

} // namespace readings
