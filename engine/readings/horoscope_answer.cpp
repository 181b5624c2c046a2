// The Moon-sign forecast: for each of the twelve signs, the transits of the period counted
// from that sign and scored by the classical gochar houses.
#include "astro/dates.h"
#include "astro/gochar.h"
#include "astro/mundane.h"
#include "astro/sky.h"
#include "astro/timezone.h"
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

// Noon on the zone's clock of a day.
double noonOf(const astro::LocalDate &d, const astro::Zone &zone)
{
    return astro::jdFromUnix(static_cast<double>(astro::localToUtc(zone, d, 43200)));
}

// The days of the period that holds today: the day itself; Monday to Sunday of its week;
// its calendar month; its calendar year.
struct Span
{
    astro::LocalDate first;
    astro::LocalDate last;
};

Span periodSpan(HoroscopePeriod period, const astro::LocalDate &today)
{
    switch (period) {
    case HoroscopePeriod::Daily:
        break;
    case HoroscopePeriod::Weekly: {
        const auto monday = astro::addDays(today, -((astro::weekday(today) + 6) % 7));
        return {monday, astro::addDays(monday, 6)};
    }
    case HoroscopePeriod::Monthly:
        return {{today.year, today.month, 1},
                {today.year, today.month, astro::daysInMonth(today.year, today.month)}};
    case HoroscopePeriod::Yearly:
        return {{today.year, 1, 1}, {today.year, 12, 31}};
    }
    return {today, today};
}

// Noon of each day sampled: every day of the span, every seventh of a year.
std::vector<double> sampleTimes(HoroscopePeriod period, const Span &span, const astro::Zone &zone)
{
    std::vector<double> out;
    const int step = period == HoroscopePeriod::Yearly ? 7 : 1;
    for (auto d = span.first; !(span.last < d); d = astro::addDays(d, step))
        out.push_back(noonOf(d, zone));
    return out;
}

const char *monthShort(int month, Lang lang)
{
    static constexpr std::array<const char *, 12> kEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::array<const char *, 12> kHi = {"जनवरी", "फ़रवरी", "मार्च", "अप्रैल",
                                                         "मई",    "जून",    "जुलाई", "अगस्त",
                                                         "सितंबर", "अक्टूबर", "नवंबर", "दिसंबर"};
    return (lang == Lang::Hi ? kHi : kEn)[static_cast<std::size_t>(month - 1) % 12];
}

// "18 Dec"
std::string dayText(const astro::LocalDate &d, Lang lang)
{
    return std::to_string(d.day) + " " + monthShort(d.month, lang);
}

// "15–21 Dec 2026", "29 Dec 2025 – 4 Jan 2026"
std::string spanText(const Span &span, Lang lang)
{
    if (span.first.year != span.last.year)
        return dayText(span.first, lang) + " " + std::to_string(span.first.year) + " – " +
               dayText(span.last, lang) + " " + std::to_string(span.last.year);
    if (span.first.month != span.last.month)
        return dayText(span.first, lang) + " – " + dayText(span.last, lang) + " " +
               std::to_string(span.last.year);
    return std::to_string(span.first.day) + "–" + dayText(span.last, lang) + " " +
           std::to_string(span.last.year);
}

// The heading that names the period of a text.
std::string periodHeading(HoroscopePeriod period, const Span &span, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    switch (period) {
    case HoroscopePeriod::Weekly:
        return (hi ? "सप्ताह " : "Week of ") + spanText(span, lang) + ": ";
    case HoroscopePeriod::Monthly:
        return std::string(hi ? monthShort(span.first.month, Lang::Hi)
                              : monthName(span.first.month).c_str()) +
               " " + std::to_string(span.first.year) + ": ";
    case HoroscopePeriod::Yearly:
        return (hi ? "वर्ष " : "The year ") + std::to_string(span.first.year) + ": ";
    case HoroscopePeriod::Daily:
        break;
    }
    return {};
}

// A planet entering a sign inside the period, on the zone's date.
struct Ingress
{
    Body body;
    int sign;
    astro::LocalDate day;
};

// Every sign change of the planets from the Sun to Rahu inside the span (Ketu mirrors Rahu),
// found between daily samples and dated by the ingress search.
std::vector<Ingress> ingresses(astro::Ephemeris &ephemeris, const Span &span,
                               const astro::Zone &zone)
{
    std::vector<Ingress> out;
    std::vector<double> days;
    for (auto d = astro::addDays(span.first, -1); !(span.last < d); d = astro::addDays(d, 1))
        days.push_back(noonOf(d, zone));
    for (Body body : {Body::Sun, Body::Mercury, Body::Venus, Body::Mars, Body::Jupiter,
                      Body::Saturn, Body::Rahu}) {
        int before = astro::signOf(ephemeris.position(body, days.front()).longitude);
        for (std::size_t i = 1; i < days.size(); ++i) {
            const int sign = astro::signOf(ephemeris.position(body, days[i]).longitude);
            if (sign == before)
                continue;
            before = sign;
            const auto stay = astro::signStay(ephemeris, body, days[i]);
            const auto day = astro::dateAt(
                zone, static_cast<std::int64_t>(std::llround(astro::unixFromJd(stay.since))));
            if (!(day < span.first) && !(span.last < day))
                out.push_back({body, sign, day});
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Ingress &a, const Ingress &b) { return a.day < b.day; });
    return out;
}

// "Venus enters Dhanu on 18 Dec, your 5th house — favourable."
std::string ingressLine(const Ingress &in, int moonSign, Lang lang)
{
    const int house = (in.sign - moonSign + 12) % 12 + 1;
    const bool good = astro::gocharGood(in.body, house);
    if (lang == Lang::Hi)
        return planetName(in.body, lang) + " " + dayText(in.day, lang) + " को " +
               signName(in.sign, lang) + " में, आपके " + ordinal(house, lang) + " भाव में — " +
               (good ? "शुभ" : "सावधानी") + "। ";
    return planetName(in.body, lang) + " enters " + signName(in.sign, lang) + " on " +
           dayText(in.day, lang) + ", your " + ordinal(house, lang) + " house — " +
           (good ? "favourable" : "take care") + ". ";
}

// "15, 16 and 20 Dec", "18–19 Dec": runs of consecutive days joined.
std::string daysText(const std::vector<astro::LocalDate> &days, Lang lang)
{
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < days.size();) {
        std::size_t j = i;
        while (j + 1 < days.size() && astro::addDays(days[j], 1) == days[j + 1])
            ++j;
        const bool lastOfMonth = j + 1 == days.size() || days[j + 1].month != days[j].month;
        std::string part = std::to_string(days[i].day);
        if (j > i)
            part += (days[j].month == days[i].month
                         ? "–"
                         : " " + std::string(monthShort(days[i].month, lang)) + " – ") +
                    std::to_string(days[j].day);
        if (lastOfMonth)
            part += std::string(" ") + monthShort(days[j].month, lang);
        parts.push_back(part);
        i = j + 1;
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k)
        out +=
            (k == 0 ? "" : (k + 1 == parts.size() ? (lang == Lang::Hi ? " और " : " and ") : ", ")) +
            parts[k];
    return out;
}

// The Moon's passage through the period from this Moon sign: the days it favours and the
// days of the 8th house (Chandrashtama).
std::string moonLine(const std::vector<int> &moonSigns, const Span &span, int moonSign,
                     HoroscopePeriod period, Lang lang)
{
    std::vector<astro::LocalDate> good;
    std::vector<astro::LocalDate> eighth;
    auto day = span.first;
    for (int sign : moonSigns) {
        const int house = (sign - moonSign + 12) % 12 + 1;
        if (house == 8)
            eighth.push_back(day);
        else if (astro::gocharGood(Body::Moon, house))
            good.push_back(day);
        day = astro::addDays(day, 1);
    }
    const bool hi = lang == Lang::Hi;
    std::string out;
    // A month has too many good days to name: it names the 8th-house days only.
    if (period == HoroscopePeriod::Weekly && !good.empty())
        out += hi ? "चन्द्र " + daysText(good, lang) + " को साथ देगा। "
                  : "The Moon favours you on " + daysText(good, lang) + ". ";
    if (!eighth.empty())
        out += hi ? "चन्द्र " + daysText(eighth, lang) + " को आपके 8वें भाव में: तब धीरे चलें। "
                  : "The Moon crosses your 8th house on " + daysText(eighth, lang) +
                        ": go gently then. ";
    else if (period == HoroscopePeriod::Weekly)
        out += hi ? "इस सप्ताह चन्द्र आपके 8वें भाव में नहीं आता। "
                  : "The Moon stays out of your 8th house this week. ";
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
                                       Lang lang, std::int64_t nowUtcSeconds,
                                       const astro::Zone &zone)
{
    const auto today = astro::dateAt(zone, nowUtcSeconds);
    const auto planets = periodPlanets(period);
    const Span span = periodSpan(period, today);
    const auto times = sampleTimes(period, span, zone);
    // A week or a month reads its own sky: the sign changes inside it and the Moon's days.
    const bool ownSky = period == HoroscopePeriod::Weekly || period == HoroscopePeriod::Monthly;
    std::vector<Ingress> changes;
    if (period != HoroscopePeriod::Daily)
        changes = ingresses(ephemeris, span, zone);
    if (period == HoroscopePeriod::Yearly)
        std::erase_if(changes, [](const Ingress &in) {
            return in.body != Body::Jupiter && in.body != Body::Saturn && in.body != Body::Rahu;
        });
    std::vector<int> moonSigns;
    if (ownSky)
        for (double t : times)
            moonSigns.push_back(astro::signOf(ephemeris.position(Body::Moon, t).longitude));

    // Each planet's sign at each sample, read once for all twelve Moon signs.
    std::vector<std::vector<int>> signs(planets.size());
    for (std::size_t p = 0; p < planets.size(); ++p)
        for (double t : times)
            signs[p].push_back(astro::signOf(ephemeris.position(planets[p].body, t).longitude));

    const double noonToday = noonOf(today, zone);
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
        std::string text = dayLine + periodHeading(period, span, lang);
        for (const auto &in : changes)
            text += ingressLine(in, moonSign, lang);
        if (ownSky)
            text += moonLine(moonSigns, span, moonSign, period, lang);
        text += good + care;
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
