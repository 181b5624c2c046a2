#include "http/sky_inputs.h"

#include "astro/timezone.h"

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
    HoroscopeInput input{.lang = parseLang(request.param("lang").value_or("")),
                         .zone = cityOf(request).zone};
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
    auto place = cityOf(request);
    return {.day = day ? parseDate(*day, "d") : astro::dateAt(place.zone, nowUtcSeconds),
            .place = std::move(place)};
}

MediniYearInput mediniYearInput(const Request &request, std::int64_t nowUtcSeconds)
{
    const auto year = given(request, "year");
    auto place = cityOf(request);
    return {.year = year ? parseInteger(*year, "year", kFirstDate.year, kLastDate.year)
                         : astro::dateAt(place.zone, nowUtcSeconds).year,
            .place = std::move(place)};
}

} // namespace http
