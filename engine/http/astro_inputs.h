#pragma once
// The validated inputs of the astrology requests, read from a query or a JSON body.
// Every reader throws HttpError with the status and message the client shows.
#include "astro/types.h"
#include "http/router.h"
#include "pdf/chart.h"
#include "readings/readings.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace http {

inline constexpr int kMaxMuhurtaDays = 90;
inline constexpr std::size_t kMaxTextLength = 200; // names and place labels, in bytes

// A place as given: either the four coordinate fields or a city name. Coordinates win when
// both "lat" and "lon" are given, as the client reads its own saved places.
struct PlaceFields
{
    std::optional<std::string> city;
    std::optional<std::string> latitude;
    std::optional<std::string> longitude;
    std::optional<std::string> zoneHours;
    std::string label;
    std::string lang; // the language of the place's label, as the request's "lang"
};

// A place of the atlas by id or name (404 when unknown; "Delhi" when nothing is given),
// labelled "Name, State, Country", or coordinates with a fixed offset (5.5 hours when "tz"
// is absent).
astro::Location resolvePlace(const PlaceFields &fields);

readings::Lang parseLang(std::string_view text);

struct PanchangInput
{
    astro::LocalDate day;
    astro::Location place;
    readings::Lang lang = readings::Lang::En;
};
// Query "d" (today at the place by the engine's clock when absent), the place, "lang".
PanchangInput panchangInput(const Request &request, std::int64_t nowUtcSeconds);

struct MuhurtaInput
{
    std::string activity;
    astro::LocalDate start;
    int days = 30;
    astro::Location place;
    readings::Lang lang = readings::Lang::En;
};
// Query "activity" ("general" when absent), "start", "days", the place, "lang".
MuhurtaInput muhurtaInput(const Request &request, std::int64_t nowUtcSeconds);

struct KundliInput
{
    readings::BirthInput birth;
    readings::Lang lang = readings::Lang::En;
    // Minutes either side of the birth that the Kundli's list of changes covers.
    int spanMinutes = readings::kDefaultChangeSpanMinutes;
};
// The person body: "name", "dob", "tob" (12:00 when absent), "lang", then "city" or
// "lat", "lon", "tz", "place"; "span_minutes" for the Kundli's list of changes.
KundliInput kundliInput(std::string_view body);
// One person's birth details from a JSON object, as the Kundli body has them.
readings::BirthInput birthInput(const nlohmann::ordered_json &json);

struct VarshaphalInput
{
    readings::BirthInput birth;
    readings::Lang lang = readings::Lang::En;
    int year = 0;
};
// The person body and "year" (a whole number, or its text): 400 when missing or unreadable,
// 422 before the birth year or after the last year the ephemeris covers.
VarshaphalInput varshaphalInput(std::string_view body);

struct MilanInput
{
    readings::BirthInput boy;
    readings::BirthInput girl;
    readings::Lang lang = readings::Lang::En;
};
// {"a": boy, "b": girl}, each a person body; the language is the first person's "lang".
// Errors name the person they belong to.
MilanInput milanInput(std::string_view body);

// One person's birth details from a query: the same fields and checks as the person body,
// all as texts.
readings::BirthInput birthFromQuery(const Request &request);

struct ReportQuery
{
    readings::BirthInput birth;
    readings::Lang lang = readings::Lang::En;
    std::optional<int> year;
    pdf::ChartStyle chartStyle = pdf::ChartStyle::South;
};
// The query of the app's PDF links: the person, "lang", "year" (for the annual chart) and
// "chart_style" (south, the default, north or east).
ReportQuery reportQuery(const Request &request);
// "chart_style" of a PDF link: south when absent; 400 for an unknown name.
pdf::ChartStyle chartStyleOf(const Request &request);

} // namespace http
