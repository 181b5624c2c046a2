#pragma once
// The Hindu day from sunrise to the next sunrise and the periods measured on it.
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <optional>
#include <vector>

namespace astro {

struct Window
{
    double start = 0; // Julian days, UT
    double end = 0;
    bool contains(double jd) const { return jd >= start && jd < end; }
    bool overlaps(const Window &o) const { return start < o.end && o.start < end; }
};

struct DayFrame
{
    LocalDate date;
    int weekday = 0;          // 0 = Sunday
    double localMidnight = 0; // Julian day (UT) of the local midnight that starts the date
    double sunrise = 0;
    double sunset = 0;
    double nextSunrise = 0;
    // True where the Sun does not rise or set that day (polar day or night): 06:00 and
    // 18:00 local time stand in so that the day still has its divisions.
    bool sunEstimated = false;
    double dayLength() const { return sunset - sunrise; }
    double nightLength() const { return nextSunrise - sunset; }
};

// Julian day (UT) of a local wall-clock time on a date.
double localJd(const Location &place, const LocalDate &date, int secondsOfDay);

// Sunrise, sunset and the next sunrise of a civil date at a place: three library calls.
DayFrame dayFrame(Ephemeris &ephemeris, const LocalDate &date, const Location &place);
// Only the sunrise of a date (one library call), with the same polar fallback.
double sunriseOf(Ephemeris &ephemeris, const LocalDate &date, const Location &place);

struct DayPeriods
{
    Window rahuKaal;
    Window yamaganda;
    Window gulika;
    Window abhijit;
    Window pradosh;
    std::vector<Window> durMuhurtam; // one or two windows by weekday
};
DayPeriods dayPeriods(const DayFrame &frame);

enum class ChoghadiyaKind { Udveg, Chal, Labh, Amrit, Kaal, Shubh, Rog };
bool isGood(ChoghadiyaKind kind);

struct Choghadiya
{
    ChoghadiyaKind kind;
    Window window;
};
// Eight from sunrise to sunset, or eight from sunset to the next sunrise.
std::vector<Choghadiya> choghadiyas(const DayFrame &frame, bool night);

struct Hora
{
    Body lord;
    Window window;
    bool night = false;
};
// Twelve day horas then twelve night horas, starting with the weekday's lord.
std::vector<Hora> horas(const DayFrame &frame);
Body weekdayLord(int weekday);

// Varjyam windows (from each nakshatra's tyajya ghatis) of the nakshatras in `spans`.
Window varjyamOf(int nakshatra, double start, double end);

} // namespace astro
