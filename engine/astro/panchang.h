#pragma once
// One day's Panchang: the five limbs at sunrise with their end times, and the day's periods.
#include "astro/day.h"
#include "astro/sky.h"

#include <optional>
#include <vector>

namespace astro {

struct LagnaStep
{
    int sign = 0;
    Window window;
};

// What the seasonal Muhurta rules read: the lunar month and the setting (asta) of the two
// benefics whose setting stops marriages and house-warmings.
struct Seasons
{
    int lunarMonth = 0; // Amanta, 0 = Chaitra … 11 = Phalguna
    bool adhika = false;
    bool jupiterCombust = false; // set, or within its days of old age or infancy (see isAsta)
    bool venusCombust = false;
};

// Every span of the four limbs from sunrise to the next sunrise, in order; the first of each
// is the one in force at sunrise.
struct LimbTimeline
{
    std::vector<Span> tithi;
    std::vector<Span> nakshatra;
    std::vector<Span> yoga;
    std::vector<Span> karana;
};

struct Panchang
{
    DayFrame frame;
    Sky sunriseSky;
    Span tithi;     // 0 … 29: Shukla Pratipada … Purnima, Krishna Pratipada … Amavasya
    Span nakshatra; // 0 … 26
    Span yoga;      // 0 … 26
    Span karana;    // 0 … 59 half-tithis of the lunar month
    int moonSign = 0;
    int sunSign = 0;
    DayPeriods periods;
    std::vector<Window> varjyam; // the Varjyam windows that touch the day
    std::vector<Choghadiya> dayChoghadiya;
    std::vector<Choghadiya> nightChoghadiya;
    std::vector<Hora> horas;
    std::vector<LagnaStep> lagna;   // rising signs from sunrise to the next sunrise
    std::optional<Seasons> seasons; // at sunrise; absent when not asked for
    LimbTimeline timeline;          // empty unless asked for
};

struct PanchangParts
{
    bool lagna = true;   // the rising-sign timeline (about a hundred library calls)
    bool varjyam = true; // needs the nakshatras through the day
    // End times of tithi, yoga and karana; without them those spans end at the next sunrise.
    bool limbEnds = true;
    bool seasons = true; // a new-moon search and two planets
    // Every limb change through the day (the Muhurta windows). Without limbEnds the tithi,
    // yoga and karana at sunrise are given from sunrise, their starts not searched for.
    bool timeline = false;
};

// Whether Jupiter or Venus counts as set (asta) for Muhurta at an angle `elongation` from
// the Sun (degrees, 0 … 180); other bodies never do. Almanacs' orbs, not the birth chart's.
bool isAsta(Body body, double elongation, bool retrograde);
// Days before setting (old age) and after rising (infancy) that close Muhurtas as well.
inline constexpr double kAstaMarginDays = 3;

Panchang computePanchang(Ephemeris &ephemeris, const LocalDate &date, const Location &place,
                         PanchangParts parts = {});

// Karana names: 0 Kimstughna, then Bava … Vishti seven times, then Shakuni, Chatushpada, Naga.
// Returns 0 … 10 in that list of eleven names.
int karanaName(int karana);
inline bool isVishti(int karana)
{
    return karanaName(karana) == 7;
}

} // namespace astro
