#pragma once
// The month calendar: tithi and Moon sign at each sunrise, Amanta lunar months, and the
// festivals that follow from them by rule.
#include "astro/day.h"
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <vector>

namespace astro {

// Amanta months from the new moon: 0 = Chaitra … 11 = Phalguna.
struct LunarMonth
{
    double newMoon = 0;     // Julian day (UT) the month begins
    double nextNewMoon = 0; // and ends
    int month = 0;
    bool adhika = false; // no solar ingress inside: an intercalary month, without festivals
};

enum class Festival {
    Ekadashi,
    Purnima,
    Amavasya,
    Sankranti, // detail: the sign entered
    MakarSankranti,
    ChaitraNavaratri,
    RamNavami,
    HanumanJayanti,
    AkshayaTritiya,
    GuruPurnima,
    RakshaBandhan,
    Janmashtami,
    GaneshChaturthi,
    Navaratri,
    Dussehra,
    Dhanteras,
    Diwali,
    GovardhanPuja,
    BhaiDooj,
    VasantPanchami,
    MahaShivaratri,
    HolikaDahan,
    Holi,
};

struct FestivalDay
{
    Festival festival;
    int detail = 0; // the sign for a Sankranti; 0 Shukla / 1 Krishna for an Ekadashi
};

struct CalendarDay
{
    LocalDate date;
    double sunrise = 0;
    int tithi = 0;         // 0 … 29 at sunrise
    double tithiAngle = 0; // Moon − Sun at sunrise
    int moonSign = 0;
    int sunSign = 0;
    int lunarMonth = 0; // of the sunrise
    bool adhika = false;
    std::vector<FestivalDay> festivals;
};

struct MonthCalendar
{
    int year = 0;
    int month = 0;
    int lead = 0; // empty cells before day 1 in a week starting on Sunday
    std::vector<CalendarDay> days;
};

// The days of a civil month with their festivals. One sunrise and one Sun-and-Moon
// position per day, plus the few searches the festival rules need.
MonthCalendar monthCalendar(Ephemeris &ephemeris, int year, int month, const Location &place);

// The new moons (Moon − Sun = 0) bracketing the span, each with its month.
std::vector<LunarMonth> lunarMonths(Ephemeris &ephemeris, double fromJd, double toJd);

} // namespace astro
