#pragma once
// Plain inputs shared by every computation of the engine.
#include <compare>
#include <string>

namespace astro {

// An IANA zone name ("Asia/Kolkata"), or an empty name with a fixed offset in hours.
struct Zone
{
    std::string name;
    double fixedHours = 0;
};

struct Location
{
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    Zone zone;
    std::string label;
};

// A civil date in the proleptic Gregorian calendar.
struct LocalDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    friend auto operator<=>(const LocalDate &, const LocalDate &) = default; // by year, month, day
};

} // namespace astro
