#pragma once
// Readers of single request values. Each throws HttpError: 400 when the text cannot be read,
// 422 when it reads but lies outside what the engine accepts. `field` names the value in
// the message.
#include "astro/types.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace http {

// The ephemeris files cover 1800 to 2399; a margin of a year keeps the searches around a
// date (previous new moon, next sunrise) inside them.
inline constexpr astro::LocalDate kFirstDate{1801, 1, 1};
inline constexpr astro::LocalDate kLastDate{2398, 12, 31};

// YYYY-MM-DD, a real calendar date within kFirstDate..kLastDate.
astro::LocalDate parseDate(std::string_view text, std::string_view field);

// A finite decimal number (a leading "+" and surrounding blanks are allowed) within
// min..max, bounds included.
double parseNumber(std::string_view text, std::string_view field, double min, double max);

// A whole decimal number within min..max.
int parseInteger(std::string_view text, std::string_view field, int min, int max);

struct ClockTime
{
    int hour = 0;
    int minute = 0;
};
// H:MM or HH:MM on a 24-hour clock.
ClockTime parseClockTime(std::string_view text, std::string_view field);

// More levels of arrays and objects than any request needs. Writing a JSON value out (and
// comparing or copying it) recurses once per level, so a body of a few hundred kilobytes
// nested tens of thousands deep would overflow a worker's stack.
inline constexpr int kMaxJsonDepth = 64;

// 400 when the text's arrays and objects nest deeper than kMaxJsonDepth; brackets inside
// strings do not count. Any text may be given: it need not be valid JSON.
void refuseDeepJson(std::string_view text);

// A request body that must be one JSON object, nested at most kMaxJsonDepth deep.
nlohmann::ordered_json parseJsonObject(std::string_view body);

} // namespace http
