#include "http/sky_inputs.h"

#include "http/astro_inputs.h"
#include "http/fields.h"
#include "http/http_error.h"

namespace http {

namespace {

std::optional<std::string> given(const Request &request, const char *key)
{
    auto value = request.param(key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// The world sky is asked for by city name only: coordinates are not read.
astro::Location cityOf(const Request &request)
{
    return resolvePlace({.city = given(request, "city")});
}

} // namespace

HoroscopeInput horoscopeInput(const Request &request)
{
    const auto text = given(request, "period").value_or("daily");
    HoroscopeInput input{.lang = parseLang(request.param("lang").value_or(""))};
    if (text == "daily")
        input.period = readings::HoroscopePeriod::Daily;
    else if (text == "weekly")
        input.period = readings::HoroscopePeriod::Weekly;
    else if (text == "monthly")
        input.period = readings::HoroscopePeriod::Monthly;
    else if (text == "yearly")
        input.period = readings::HoroscopePeriod::Yearly;
    else
        throw HttpError(Status::UnprocessableEntity,
                        "\"period\" must be daily, weekly, monthly or yearly");
    return input;
}

MediniInput mediniInput(const Request &request, std::int64_t nowUtcSeconds)
{
    const auto day = given(request, "d");
    return {.day = day ? parseDate(*day, "d") : indiaDate(nowUtcSeconds), .place = cityOf(request)};
}

MediniYearInput mediniYearInput(const Request &request, std::int64_t nowUtcSeconds)
{
    const auto year = given(request, "year");
    return {.year = year ? parseInteger(*year, "year", kFirstDate.year, kLastDate.year)
                         : indiaDate(nowUtcSeconds).year,
            .place = cityOf(request)};
}

} // namespace http
