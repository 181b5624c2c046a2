#include "http/fields.h"

#include "astro/dates.h"
#include "data/text.h"
#include "http/http_error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace http {
namespace {

std::string named(std::string_view field)
{
    return "\"" + std::string(field) + "\"";
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// n decimal digits at text[at..]; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t n)
{
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

astro::LocalDate parseDate(std::string_view text, std::string_view field)
{
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    const astro::LocalDate date{.year = shaped ? digits(text, 0, 4) : -1,
                                .month = shaped ? digits(text, 5, 2) : -1,
                                .day = shaped ? digits(text, 8, 2) : -1};
    if (date.year < 0 || date.month < 0 || date.day < 0)
        throw HttpError(Status::BadRequest,
                        named(field) + " must be a date in the form YYYY-MM-DD");
    if (!astro::isValidDate(date))
        throw HttpError(Status::UnprocessableEntity,
                        named(field) + " is not a calendar date: " + std::string(text));
    if (date < kFirstDate || date > kLastDate)
        throw HttpError(Status::UnprocessableEntity, named(field) + " must lie between " +
                                                         astro::isoDate(kFirstDate) + " and " +
                                                         astro::isoDate(kLastDate));
    return date;
}

double parseNumber(std::string_view text, std::string_view field, double min, double max)
{
    text = data::trimmed(text);
    // from_chars refuses a leading "+", which people do type before east longitudes.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan"; neither is a place or a time zone.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        throw HttpError(Status::BadRequest, named(field) + " must be a number");
    if (value < min || value > max) {
        char range[64];
        std::snprintf(range, sizeof range, " must lie between %g and %g", min, max);
        throw HttpError(Status::UnprocessableEntity, named(field) + range);
    }
    return value;
}

int parseInteger(std::string_view text, std::string_view field, int min, int max)
{
    text = data::trimmed(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() && end == text.data() + text.size() && (value < min || value > max)))
        throw HttpError(Status::UnprocessableEntity, named(field) + " must lie between " +
                                                         std::to_string(min) + " and " +
                                                         std::to_string(max));
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw HttpError(Status::BadRequest, named(field) + " must be a whole number");
    return static_cast<int>(value);
}

ClockTime parseClockTime(std::string_view text, std::string_view field)
{
    const auto colon = text.find(':');
    const auto hourDigits = colon;
    const auto minuteDigits = colon == std::string_view::npos ? 0 : text.size() - colon - 1;
    const bool shaped =
        colon != std::string_view::npos && hourDigits >= 1 && hourDigits <= 2 && minuteDigits == 2;
    const ClockTime time{.hour = shaped ? digits(text, 0, hourDigits) : -1,
                         .minute = shaped ? digits(text, colon + 1, 2) : -1};
    if (time.hour < 0 || time.minute < 0)
        throw HttpError(Status::BadRequest, named(field) + " must be a time in the form HH:MM");
    if (time.hour > 23 || time.minute > 59)
        throw HttpError(Status::UnprocessableEntity,
                        named(field) + " is not a time of day: " + std::string(text));
    return time;
}

void refuseDeepJson(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw HttpError(Status::BadRequest, "The request body is nested too deeply");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

nlohmann::ordered_json parseJsonObject(std::string_view body)
{
    if (data::trimmed(body).empty())
        throw HttpError(Status::BadRequest, "The request needs a JSON object as its body");
    refuseDeepJson(body);
    auto value = nlohmann::ordered_json::parse(body, nullptr, false);
    if (value.is_discarded())
        throw HttpError(Status::BadRequest, "The request body is not valid JSON");
    if (!value.is_object())
        throw HttpError(Status::BadRequest, "The request body must be a JSON object");
    return value;
}

} // namespace http
