#include "http/astro_inputs.h"

#include "astro/dates.h"
#include "astro/timezone.h"
#include "data/atlas.h"
#include "http/fields.h"
#include "http/http_error.h"

#include <cmath>

namespace http {
namespace {

constexpr double kDefaultZoneHours = 5.5;
constexpr std::size_t kMaxActivityLength = 40;

std::optional<std::string> nonEmpty(std::optional<std::string> text)
{
    if (text && text->empty())
        return std::nullopt;
    return text;
}

void checkLength(const std::string &text, std::string_view field)
{
    if (text.size() > kMaxTextLength)
        throw HttpError(Status::UnprocessableEntity,
                        "\"" + std::string(field) + "\" must be at most " +
                            std::to_string(kMaxTextLength) + " bytes long");
}

PlaceFields placeFromQuery(const Request &request)
{
    return {.city = nonEmpty(request.param("city")),
            .latitude = nonEmpty(request.param("lat")),
            .longitude = nonEmpty(request.param("lon")),
            .zoneHours = nonEmpty(request.param("tz")),
            .label = request.param("place").value_or(""),
            .lang = request.param("lang").value_or("")};
}

// Place fields of a JSON body keep their text form for numbers, so that query and body share
// one set of checks; a value of another type is refused here.
std::optional<std::string> numberField(const nlohmann::ordered_json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number())
        throw HttpError(Status::BadRequest, "\"" + std::string(key) + "\" must be a number");
    if (found->is_number_float() && !std::isfinite(found->get<double>()))
        throw HttpError(Status::BadRequest, "\"" + std::string(key) + "\" must be a number");
    return found->dump();
}

std::optional<std::string> textField(const nlohmann::ordered_json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw HttpError(Status::BadRequest, "\"" + std::string(key) + "\" must be a text");
    return found->get<std::string>();
}

PlaceFields placeFromBody(const nlohmann::ordered_json &body)
{
    return {.city = nonEmpty(textField(body, "city")),
            .latitude = numberField(body, "lat"),
            .longitude = numberField(body, "lon"),
            .zoneHours = numberField(body, "tz"),
            .label = textField(body, "place").value_or(""),
            .lang = textField(body, "lang").value_or("")};
}

} // namespace

astro::Location resolvePlace(const PlaceFields &fields)
{
    if (fields.latitude.has_value() != fields.longitude.has_value())
        throw HttpError(Status::BadRequest, "\"lat\" and \"lon\" must be given together");
    if (fields.latitude) {
        checkLength(fields.label, "place");
        const auto hours =
            fields.zoneHours ? parseNumber(*fields.zoneHours, "tz", -12, 14) : kDefaultZoneHours;
        return {.latitude = parseNumber(*fields.latitude, "lat", -90, 90),
                .longitude = parseNumber(*fields.longitude, "lon", -180, 180),
                .zone = {.name = "", .fixedHours = hours},
                .label = fields.label};
    }
    const auto name = fields.city.value_or("Delhi");
    const auto *city = data::atlas().resolve(name);
    if (!city) {
        // Echo only a bounded part of the name back.
        const auto shown = name.size() > 60 ? name.substr(0, 60) + "…" : name;
        throw HttpError(Status::NotFound, "Unknown city: " + shown);
    }
    return {.latitude = city->latitude,
            .longitude = city->longitude,
            .zone = {.name = city->zone, .fixedHours = 0},
            .label = data::atlas().label(*city, fields.lang)};
}

readings::Lang parseLang(std::string_view text)
{
    return text == "hi" ? readings::Lang::Hi : readings::Lang::En;
}

PanchangInput panchangInput(const Request &request, std::int64_t nowUtcSeconds)
{
    const auto day = nonEmpty(request.param("d"));
    auto place = resolvePlace(placeFromQuery(request));
    return {.day = day ? parseDate(*day, "d") : astro::dateAt(place.zone, nowUtcSeconds),
            .place = std::move(place),
            .lang = parseLang(request.param("lang").value_or(""))};
}

MuhurtaInput muhurtaInput(const Request &request, std::int64_t nowUtcSeconds)
{
    auto activity = nonEmpty(request.param("activity")).value_or("general");
    if (activity.size() > kMaxActivityLength)
        throw HttpError(Status::UnprocessableEntity, "\"activity\" is not an activity");
    const auto start = nonEmpty(request.param("start"));
    const auto days = nonEmpty(request.param("days"));
    auto place = resolvePlace(placeFromQuery(request));
    MuhurtaInput input{.activity = std::move(activity),
                       .start = start ? parseDate(*start, "start")
                                      : astro::dateAt(place.zone, nowUtcSeconds),
                       .days = days ? parseInteger(*days, "days", 1, kMaxMuhurtaDays) : 30,
                       .place = std::move(place),
                       .lang = parseLang(request.param("lang").value_or(""))};
    if (astro::addDays(input.start, input.days - 1) > kLastDate)
        throw HttpError(Status::UnprocessableEntity,
                        "The span of days must end by " + astro::isoDate(kLastDate));
    return input;
}

namespace {

// The checks a person's details get, from a body or a query alike.
readings::BirthInput birthFrom(const std::optional<std::string> &dob,
                               const std::optional<std::string> &tob, std::string name,
                               const PlaceFields &place)
{
    if (!dob)
        throw HttpError(Status::BadRequest, "\"dob\" is required");
    const auto date = parseDate(*dob, "dob");
    const auto time = tob ? parseClockTime(*tob, "tob") : ClockTime{.hour = 12, .minute = 0};
    checkLength(name, "name");
    return {.name = std::move(name),
            .date = date,
            .hour = time.hour,
            .minute = time.minute,
            .place = resolvePlace(place),
            .timeGiven = tob.has_value(),
            .placeGiven = place.city.has_value() || (place.latitude && place.longitude)};
}

} // namespace

readings::BirthInput birthInput(const nlohmann::ordered_json &json)
{
    return birthFrom(textField(json, "dob"), nonEmpty(textField(json, "tob")),
                     textField(json, "name").value_or(""), placeFromBody(json));
}

readings::BirthInput birthFromQuery(const Request &request)
{
    return birthFrom(request.param("dob"), nonEmpty(request.param("tob")),
                     request.param("name").value_or(""), placeFromQuery(request));
}

pdf::ChartStyle chartStyleOf(const Request &request)
{
    const auto name = nonEmpty(request.param("chart_style"));
    if (!name)
        return pdf::ChartStyle::South;
    const auto style = pdf::chartStyleNamed(*name);
    if (!style)
        throw HttpError(Status::BadRequest, "\"chart_style\" must be south, north or east");
    return *style;
}

ReportQuery reportQuery(const Request &request)
{
    const auto year = nonEmpty(request.param("year"));
    return {.birth = birthFromQuery(request),
            .lang = parseLang(request.param("lang").value_or("")),
            .year =
                year ? std::optional(parseInteger(*year, "year", kFirstDate.year, kLastDate.year))
                     : std::nullopt,
            .chartStyle = chartStyleOf(request)};
}

KundliInput kundliInput(std::string_view body)
{
    const auto json = parseJsonObject(body);
    KundliInput input{.birth = birthInput(json),
                      .lang = parseLang(textField(json, "lang").value_or(""))};
    const auto span = json.find("span_minutes");
    if (span != json.end()) {
        if (!span->is_number_integer())
            throw HttpError(Status::BadRequest, "\"span_minutes\" must be a whole number");
        input.spanMinutes = parseInteger(span->dump(), "span_minutes", 1,
                                         readings::kMaxChangeSpanMinutes);
    }
    return input;
}

VarshaphalInput varshaphalInput(std::string_view body)
{
    const auto json = parseJsonObject(body);
    const auto year = json.find("year");
    std::string text;
    if (year != json.end() && year->is_number_integer())
        text = year->dump();
    else if (year != json.end() && year->is_string())
        text = year->get<std::string>();
    else
        throw HttpError(Status::BadRequest, "\"year\" must be a whole number");
    VarshaphalInput input{.birth = birthInput(json),
                          .lang = parseLang(textField(json, "lang").value_or("")),
                          .year = parseInteger(text, "year", -100000, 100000)};
    if (input.year < input.birth.date.year)
        throw HttpError(Status::UnprocessableEntity, "\"year\" must not be before the birth year");
    if (input.year > kLastDate.year)
        throw HttpError(Status::UnprocessableEntity,
                        "\"year\" must not be after " + std::to_string(kLastDate.year));
    return input;
}

MilanInput milanInput(std::string_view body)
{
    const auto json = parseJsonObject(body);
    // Each person's own error, prefixed with whose details they are.
    auto person = [&json](const char *key, const char *who) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_object())
            throw HttpError(Status::BadRequest,
                            std::string(who) + ": \"" + key + "\" must hold the birth details");
        try {
            return birthInput(*it);
        } catch (const HttpError &error) {
            throw HttpError(error.status(), std::string(who) + ": " + error.what());
        }
    };
    MilanInput input{.boy = person("a", "Boy's details"), .girl = person("b", "Girl's details")};
    const auto a = json.find("a");
    input.lang = parseLang(textField(*a, "lang").value_or(""));
    return input;
}

} // namespace http
