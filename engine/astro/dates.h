#pragma once
// Civil-date arithmetic and the Julian-day scale the ephemeris works in.
#include "astro/types.h"

#include <cstdint>
#include <string>

namespace astro {

inline constexpr double kUnixEpochJd = 2440587.5;
inline constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(const LocalDate &date);
LocalDate civilFromDays(std::int64_t days);
LocalDate addDays(const LocalDate &date, int days);
// 0 = Sunday … 6 = Saturday.
int weekday(const LocalDate &date);
int daysInMonth(int year, int month);
bool isValidDate(const LocalDate &date);
// YYYY-MM-DD.
std::string isoDate(const LocalDate &date);

inline double jdFromUnix(double unixSeconds)
{
    return unixSeconds / kSecondsPerDay + kUnixEpochJd;
}
inline double unixFromJd(double jd)
{
    return (jd - kUnixEpochJd) * kSecondsPerDay;
}

} // namespace astro
