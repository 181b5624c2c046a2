#pragma once
// Dasha periods to any depth: Vimshottari (nine lords over 120 years) and Yogini (eight
// yoginis over 36 years), both started from the Moon's place in its nakshatra.
#include "astro/ephemeris.h"

#include <string_view>
#include <vector>

namespace astro {

enum class DashaSystem { Vimshottari, Yogini };

// Days in a dasha year: the solar year of 365.25 days, or the 360-day savana year that
// some almanacs count in.
inline constexpr double kSolarYearDays = 365.25;
inline constexpr double kSavanaYearDays = 360.0;

struct DashaPeriod
{
    int lord = 0;     // index into the system's cycle (dashaCycleSize)
    double start = 0; // Julian days, UT; the birth for the period running at birth
    double end = 0;
    double fullStart = 0; // where the period would have begun; before `start` only at birth
};

// Cycle length of the system: 9 lords or 8 yoginis.
int dashaCycleSize(DashaSystem system);
// Years of one member of the cycle, and of the whole cycle (120 or 36).
double dashaCycleYears(DashaSystem system, int lord);
double dashaTotalYears(DashaSystem system);
// The planet that rules a member of the cycle (each yogini has one).
Body dashaPlanet(DashaSystem system, int lord);
// Vimshottari: the planet's English name; Yogini: the yogini's name ("Mangala").
std::string_view dashaName(DashaSystem system, int lord);

// The first-level periods from birth, one full cycle: the first is only the balance left of
// the period running at birth (its share of the birth nakshatra still to come).
std::vector<DashaPeriod> dashaPeriods(DashaSystem system, double birthJd, double moonLongitude,
                                      double yearDays = kSolarYearDays);
// The sub-periods of a period, its own member first and then round the cycle; each takes the
// period's full length × its member's years / the cycle's years. Those wholly before the
// period's start (at birth) are dropped, and the one running at birth is cut to it.
std::vector<DashaPeriod> dashaSubPeriods(DashaSystem system, const DashaPeriod &period);

// Of the period running at birth, the years still to come.
double balanceYears(DashaSystem system, double moonLongitude);

} // namespace astro
