#pragma once
// The validated inputs of the horoscope and world-sky requests.
#include "astro/types.h"
#include "http/router.h"
#include "readings/readings.h"

#include <cstdint>

namespace http {

struct HoroscopeInput
{
    readings::HoroscopePeriod period = readings::HoroscopePeriod::Daily;
    readings::Lang lang = readings::Lang::En;
    astro::Zone zone; // whose date is "today"
};
// Query "period" (daily, weekly, monthly or yearly; daily when absent), "lang" and "city"
// (Delhi when absent), whose date the period is counted from.
HoroscopeInput horoscopeInput(const Request &request);

struct MediniInput
{
    astro::LocalDate day;
    astro::Location place;
};
// Query "d" (today at the city when absent) and "city" (Delhi when absent).
MediniInput mediniInput(const Request &request, std::int64_t nowUtcSeconds);

struct MediniYearInput
{
    int year = 0;
    astro::Location place;
};
// Query "year" (this year at the city when absent; 1801…2398) and "city".
MediniYearInput mediniYearInput(const Request &request, std::int64_t nowUtcSeconds);

} // namespace http
