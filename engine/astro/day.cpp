#include "astro/day.h"

#include "astro/dates.h"
#include "astro/timezone.h"

#include <array>

namespace astro {

double localJd(const Location &place, const LocalDate &date, int secondsOfDay)
{
    return jdFromUnix(static_cast<double>(localToUtc(place.zone, date, secondsOfDay)));
}

namespace {

constexpr int kSixAm = 6 * 3600;
constexpr int kSixPm = 18 * 3600;

} // namespace

double sunriseOf(Ephemeris &ephemeris, const LocalDate &date, const Location &place)
{
    const double midnight = localJd(place, date, 0);
    if (auto rise = ephemeris.sunrise(midnight, place.latitude, place.longitude))
        return *rise;
    return localJd(place, date, kSixAm);
}

DayFrame dayFrame(Ephemeris &ephemeris, const LocalDate &date, const Location &place)
{
    DayFrame frame;
    frame.date = date;
    frame.weekday = weekday(date);
    frame.localMidnight = localJd(place, date, 0);
    const auto rise = ephemeris.sunrise(frame.localMidnight, place.latitude, place.longitude);
    const auto set = rise ? ephemeris.sunset(*rise, place.latitude, place.longitude) : std::nullopt;
    const auto next = set ? ephemeris.sunrise(*set, place.latitude, place.longitude) : std::nullopt;
    if (rise && set && next) {
        frame.sunrise = *rise;
        frame.sunset = *set;
        frame.nextSunrise = *next;
        return frame;
    }
    frame.sunEstimated = true;
    frame.sunrise = localJd(place, date, kSixAm);
    frame.sunset = localJd(place, date, kSixPm);
    frame.nextSunrise = localJd(place, addDays(date, 1), kSixAm);
    return frame;
}

namespace {

// Which eighth of the daytime (1-based, Sunday first) each period takes.
constexpr std::array<int, 7> kRahuEighth = {8, 2, 7, 5, 6, 4, 3};
constexpr std::array<int, 7> kYamagandaEighth = {5, 4, 3, 2, 1, 7, 6};
constexpr std::array<int, 7> kGulikaEighth = {7, 6, 5, 4, 3, 2, 1};

Window part(double from, double length, int parts, int number)
{
    const double size = length / parts;
    return {from + (number - 1) * size, from + number * size};
}

} // namespace

DayPeriods dayPeriods(const DayFrame &f)
{
    DayPeriods p;
    const int w = f.weekday;
    p.rahuKaal = part(f.sunrise, f.dayLength(), 8, kRahuEighth[w]);
    p.yamaganda = part(f.sunrise, f.dayLength(), 8, kYamagandaEighth[w]);
    p.gulika = part(f.sunrise, f.dayLength(), 8, kGulikaEighth[w]);
    // Abhijit is the eighth of the fifteen day muhurtas, centred on local noon.
    p.abhijit = part(f.sunrise, f.dayLength(), 15, 8);
    // Pradosh: six ghatis of the 30 of the night, from sunset.
    p.pradosh = {f.sunset, f.sunset + f.nightLength() / 5};
    // Dur Muhurtam: fixed day muhurtas by weekday; on Tuesday the second is the seventh
    // muhurta of the night.
    auto day = [&](int n) { return part(f.sunrise, f.dayLength(), 15, n); };
    switch (w) {
    case 0:
        p.durMuhurtam = {day(14)};
        break;
    case 1:
        p.durMuhurtam = {day(9), day(12)};
        break;
    case 2:
        p.durMuhurtam = {day(4), part(f.sunset, f.nightLength(), 15, 7)};
        break;
    case 3:
        p.durMuhurtam = {day(8)};
        break;
    case 4:
        p.durMuhurtam = {day(6), day(12)};
        break;
    case 5:
        p.durMuhurtam = {day(4), day(9)};
        break;
    default:
        p.durMuhurtam = {{day(1).start, day(2).end}};
        break;
    }
    return p;
}

bool isGood(ChoghadiyaKind kind)
{
    return kind == ChoghadiyaKind::Amrit || kind == ChoghadiyaKind::Shubh ||
           kind == ChoghadiyaKind::Labh || kind == ChoghadiyaKind::Chal;
}

std::vector<Choghadiya> choghadiyas(const DayFrame &f, bool night)
{
    // Day choghadiyas run Udveg, Chal, Labh, Amrit, Kaal, Shubh, Rog from the weekday's
    // start; night ones run Shubh, Amrit, Chal, Rog, Kaal, Labh, Udveg.
    static constexpr std::array<ChoghadiyaKind, 7> kDay = {
        ChoghadiyaKind::Udveg, ChoghadiyaKind::Chal,  ChoghadiyaKind::Labh, ChoghadiyaKind::Amrit,
        ChoghadiyaKind::Kaal,  ChoghadiyaKind::Shubh, ChoghadiyaKind::Rog};
    static constexpr std::array<ChoghadiyaKind, 7> kNight = {
        ChoghadiyaKind::Shubh, ChoghadiyaKind::Amrit, ChoghadiyaKind::Chal, ChoghadiyaKind::Rog,
        ChoghadiyaKind::Kaal,  ChoghadiyaKind::Labh,  ChoghadiyaKind::Udveg};
    const auto &cycle = night ? kNight : kDay;
    const int first = night ? (2 * f.weekday) % 7 : (3 * f.weekday) % 7;
    const double from = night ? f.sunset : f.sunrise;
    const double length = night ? f.nightLength() : f.dayLength();
    std::vector<Choghadiya> out;
    for (int i = 0; i < 8; ++i)
        out.push_back({cycle[(first + i) % 7], part(from, length, 8, i + 1)});
    return out;
}

Body weekdayLord(int weekday)
{
    static constexpr std::array<Body, 7> kLords = {
        Body::Sun, Body::Moon, Body::Mars, Body::Mercury, Body::Jupiter, Body::Venus, Body::Saturn};
    return kLords[weekday % 7];
}

std::vector<Hora> horas(const DayFrame &f)
{
    // Hora lords follow the planets from slowest to fastest: Saturn, Jupiter, Mars, Sun,
    // Venus, Mercury, Moon; each hour steps one place on.
    static constexpr std::array<Body, 7> kOrder = {
        Body::Saturn, Body::Jupiter, Body::Mars, Body::Sun, Body::Venus, Body::Mercury, Body::Moon};
    int at = 0;
    while (kOrder[at] != weekdayLord(f.weekday))
        ++at;
    std::vector<Hora> out;
    for (int i = 0; i < 24; ++i) {
        const bool night = i >= 12;
        const Window w = night ? part(f.sunset, f.nightLength(), 12, i - 11)
                               : part(f.sunrise, f.dayLength(), 12, i + 1);
        out.push_back({kOrder[(at + i) % 7], w, night});
    }
    return out;
}

Window varjyamOf(int nakshatra, double start, double end)
{
    // Tyajya ghatis: where, in the nakshatra's 60 ghatis, its four-ghati Varjyam begins.
    static constexpr std::array<int, 27> kTyajya = {50, 24, 30, 40, 14, 11, 30, 20, 32,
                                                    30, 20, 18, 21, 20, 14, 14, 10, 14,
                                                    20, 24, 20, 10, 10, 18, 16, 24, 30};
    const double ghati = (end - start) / 60.0;
    const double from = start + kTyajya[nakshatra % 27] * ghati;
    return {from, from + 4 * ghati};
}

} // namespace astro
