// What only a bought report prints: the Vimshottari tree to the antardashas and a forecast
// year by year from those periods and the slow planets' sign changes.
#include "astro/dates.h"
#include "astro/gochar.h"
#include "astro/timezone.h"
#include "readings/birth.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>

namespace readings {

namespace {

using astro::Body;
using nlohmann::ordered_json;

// The houses from the ascendant each report weighs, and what it calls their subject. Health
// is read the other way round: a period tied to the 6th, 8th or 12th asks for care.
struct Theme
{
    std::string_view kind;
    std::array<int, 4> houses;
    const char *en;
    const char *hi;
};

constexpr std::array<Theme, 4> kThemes = {{
    {"deep", {1, 5, 9, 10}, "life and growth", "जीवन और उन्नति"},
    {"wealth", {2, 11, 10, 9}, "money and career", "धन और करियर"},
    {"relationship", {7, 5, 11, 2}, "love and partnership", "प्रेम और साझेदारी"},
    {"medical", {1, 5, 9, 11}, "health and vitality", "स्वास्थ्य और ऊर्जा"},
}};

const Theme &themeOf(std::string_view kind)
{
    for (const auto &theme : kThemes)
        if (theme.kind == kind)
            return theme;
    throw std::invalid_argument("no forecast for " + std::string(kind));
}

bool isDusthana(int house)
{
    return house == 6 || house == 8 || house == 12;
}

// +1 when the lord sits in or rules one of the theme's houses (and not a dusthana), −1 when
// it sits in a dusthana, else 0.
int lordTone(const astro::Chart &chart, Body lord, const Theme &theme)
{
    const int house = chart.planet(lord).house;
    if (isDusthana(house))
        return -1;
    auto weighed = [&theme](int h) {
        return std::find(theme.houses.begin(), theme.houses.end(), h) != theme.houses.end();
    };
    if (weighed(house))
        return 1;
    for (int h = 1; h <= 12; ++h)
        if (weighed(h) && lord != Body::Rahu && lord != Body::Ketu &&
            astro::signLord(chart.lagnaSign + h - 1) == lord)
            return 1;
    return 0;
}

int houseFrom(int fromSign, int sign)
{
    return ((sign - fromSign) % 12 + 12) % 12 + 1;
}

bool among(int house, std::initializer_list<int> houses)
{
    return std::find(houses.begin(), houses.end(), house) != houses.end();
}

// Jupiter's good houses from the Moon are 2, 5, 7, 9, 11; Saturn's 3, 6 and 11, and its
// Sade Sati (12, 1, 2) and Dhaiya (4, 8) ask for care.
int transitTone(Body body, int houseFromMoon)
{
    if (body == Body::Jupiter)
        return among(houseFromMoon, {2, 5, 7, 9, 11}) ? 1 : 0;
    if (among(houseFromMoon, {3, 6, 11}))
        return 1;
    return among(houseFromMoon, {12, 1, 2, 4, 8}) ? -1 : 0;
}

struct Stay
{
    int sign;
    double since;
};

// The signs a slow planet is in from `from` to `to`, each with the moment it entered.
std::vector<Stay> stays(astro::Ephemeris &ephemeris, Body body, double from, double to)
{
    std::vector<Stay> out;
    auto stay = astro::signStay(ephemeris, body, from);
    out.push_back({stay.sign, stay.since});
    while (stay.until < to) {
        stay = astro::signStay(ephemeris, body, stay.until + 1.0 / 24);
        out.push_back({stay.sign, stay.since});
    }
    return out;
}

// New Year's midnight on the birth place's clock.
double newYearJd(const astro::Zone &zone, int year)
{
    return astro::jdFromUnix(static_cast<double>(astro::localToUtc(zone, {year, 1, 1}, 0)));
}

std::string signChanges(const std::vector<Stay> &list, Body body, int moonSign, double from,
                        double to, const BirthInput &birth, double birthJd, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    auto where = [&](int sign) {
        const int house = houseFrom(moonSign, sign);
        const int tone = transitTone(body, house);
        std::string out = signName(sign, lang) + " (" +
                          (hi ? "चंद्र से " + ordinal(house, lang) + " भाव"
                              : ordinal(house, lang) + " from the Moon");
        if (body == Body::Saturn && (house == 12 || house == 1 || house == 2))
            out += hi ? ", साढ़े साती" : ", Sade Sati";
        else if (body == Body::Saturn && (house == 4 || house == 8))
            out += hi ? ", ढैय्या" : ", Dhaiya";
        else
            out += tone > 0 ? (hi ? ", शुभ" : ", favourable")
                            : (tone < 0 ? (hi ? ", सावधानी" : ", go steady") : "");
        return out + ")";
    };
    std::string out;
    for (const auto &stay : list) {
        if (stay.since >= to)
            break;
        if (stay.since <= from)
            out = where(stay.sign);
        else
            out +=
                (out.empty() ? "" : "; ") +
                (hi ? dashaDayShown(birth, birthJd, stay.since) + " से " + where(stay.sign)
                    : "from " + dashaDayShown(birth, birthJd, stay.since) + " " + where(stay.sign));
    }
    return out;
}

// The sentence of one period for the report's subject.
std::string periodLine(const astro::Chart &chart, Body maha, Body antar, const Theme &theme,
                       Lang lang)
{
    const int house = chart.planet(antar).house;
    const int tone = lordTone(chart, antar, theme);
    if (lang == Lang::Hi) {
        const std::string subject = theme.hi;
        return planetName(maha, lang) + " महादशा में " + planetName(antar, lang) +
               " अंतर्दशा: " + planetName(antar, lang) + " लग्न से " + ordinal(house, lang) +
               " भाव में है, " +
               (tone > 0 ? "जो " + subject + " के लिए शुभ है।"
                : tone < 0 ? "जो " + subject + " में सावधानी माँगता है।"
                           : "जो " + subject + " के लिए स्थिर समय देता है।");
    }
    return planetName(antar) + " antardasha of the " + planetName(maha) +
           " mahadasha: " + planetName(antar) + " sits in the " + ordinal(house, lang) +
           " house from the ascendant, " +
           (tone > 0   ? std::string("which favours ") + theme.en + "."
            : tone < 0 ? std::string("which asks for care with ") + theme.en + "."
                       : std::string("a steady time for ") + theme.en + ".");
}

const char *rating(int score)
{
    return score > 0 ? "Favourable" : (score < 0 ? "Challenging" : "Mixed");
}

} // namespace

ordered_json forecastAnswer(astro::Ephemeris &ephemeris, std::string_view kind,
                            const BirthInput &birth, Lang lang, std::int64_t nowUtcSeconds,
                            int years)
{
    const auto &theme = themeOf(kind);
    const auto cast = castChart(ephemeris, birth);
    const auto &chart = cast.chart;
    const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    const int moonSign = chart.planet(Body::Moon).sign;
    auto day = [&](double jd) { return dashaDate(birth, cast.jd, jd); };

    ordered_json tree = ordered_json::array();
    std::vector<std::pair<Body, astro::Dasha>> periods; // (mahadasha lord, antardasha)
    for (const auto &maha : cast.dashas) {
        ordered_json antar = ordered_json::array();
        for (const auto &sub : astro::antardashas(maha)) {
            antar.push_back({{"lord", planetName(sub.lord)},
                             {"start", day(sub.start)},
                             {"end", day(sub.end)},
                             {"current", now >= sub.start && now < sub.end}});
            periods.emplace_back(maha.lord, sub);
        }
        tree.push_back({{"lord", planetName(maha.lord)},
                        {"start", day(maha.start)},
                        {"end", day(maha.end)},
                        {"current", now >= maha.start && now < maha.end},
                        {"antar", std::move(antar)}});
    }

    // Calendar years as the birth place counts them, from the one running there now.
    const auto &zone = birth.place.zone;
    const int first = astro::dateAt(zone, nowUtcSeconds).year;
    const double from = newYearJd(zone, first);
    const double to = newYearJd(zone, first + years);
    const auto jupiter = stays(ephemeris, Body::Jupiter, from, to);
    const auto saturn = stays(ephemeris, Body::Saturn, from, to);

    ordered_json forecast = ordered_json::array();
    for (int year = first; year < first + years; ++year) {
        const double start = newYearJd(zone, year);
        const double end = newYearJd(zone, year + 1);
        ordered_json running = ordered_json::array();
        std::vector<std::string> lines;
        int score = 0;
        for (const auto &[maha, sub] : periods) {
            if (sub.end <= start || sub.start >= end)
                continue;
            running.push_back({{"maha", planetName(maha)},
                               {"antar", planetName(sub.lord)},
                               {"start", day(sub.start)},
                               {"end", day(sub.end)}});
            lines.push_back(periodLine(chart, maha, sub.lord, theme, lang));
            score += lordTone(chart, sub.lord, theme);
        }
        // The slow planets as they stand at mid-year weigh the year.
        const double middle = (start + end) / 2;
        for (const auto *list : {&jupiter, &saturn}) {
            int sign = list->front().sign;
            for (const auto &stay : *list)
                if (stay.since <= middle)
                    sign = stay.sign;
            score += transitTone(list == &jupiter ? Body::Jupiter : Body::Saturn,
                                 houseFrom(moonSign, sign));
        }
        forecast.push_back({{"year", year},
                            {"rating", rating(score)},
                            {"periods", std::move(running)},
                            {"jupiter", signChanges(jupiter, Body::Jupiter, moonSign, start, end,
                                                    birth, cast.jd, lang)},
                            {"saturn", signChanges(saturn, Body::Saturn, moonSign, start, end,
                                                   birth, cast.jd, lang)},
                            {"lines", lines}});
    }
    return {{"tree", std::move(tree)}, {"years", std::move(forecast)}};
}

} // namespace readings
