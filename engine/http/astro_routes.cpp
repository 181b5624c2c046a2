#include "http/astro_routes.h"

#include "data/cities.h"
#include "http/astro_inputs.h"
#include "http/depth_routes.h"
#include "http/http_error.h"
#include "http/place_routes.h"
#include "http/profile.h"
#include "http/sky_inputs.h"
#include "pdf/reports.h"
#include "readings/readings.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace http {

std::int64_t systemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

nlohmann::ordered_json metaAnswer()
{
    // The earlier list's names: every app offers them offline, the atlas resolves them all.
    std::vector<std::string> names(data::earlierCityNames().begin(),
                                   data::earlierCityNames().end());
    // "engine" lets the app tell its own engine from another program on the port.
    return {{"cities", names}, {"engine", {{"name", "rader-engine"}, {"version", RADER_VERSION}}}};
}

namespace {

// The kind is only ever compared with the table of reports: nothing in the request names a
// file.
Response pdfReport(astro::Ephemeris &ephemeris, const Request &request, std::int64_t now)
{
    const auto kind = request.captures.at("kind");
    if (!pdf::isReportKind(kind))
        throw HttpError(Status::NotFound, "Unknown report kind");
    const auto query = reportQuery(request);
    if (kind == "varshaphal" && query.year && *query.year < query.birth.date.year)
        throw HttpError(Status::UnprocessableEntity, "\"year\" must not be before the birth year");
    const pdf::ReportInput input{.birth = query.birth,
                                 .lang = query.lang,
                                 .year = query.year,
                                 .chartStyle = query.chartStyle};
    Response response{.bytes = pdf::renderReport(kind, ephemeris, input, now),
                      .contentType = "application/pdf"};
    response.headers.emplace_back("Content-Disposition",
                                  "inline; filename=\"rader-" + kind + ".pdf\"");
    return response;
}

} // namespace

void addAstroRoutes(Router &router, astro::Ephemeris &defaults, Clock clock)
{
    // Every reading is computed with the request's profile and says which one it was.
    const auto profiles = std::make_shared<ProfileEphemerides>(defaults);
    using Reading = std::function<Response(astro::Ephemeris &, const Request &)>;
    auto add = [&router, profiles](const char *method, const char *pattern, Reading reading) {
        router.add(method, pattern, [profiles, reading](const Request &request) {
            auto &ephemeris = profiles->forRequest(request);
            return withProfile(reading(ephemeris, request), ephemeris);
        });
    };
    router.add("GET", "/api/v1/astro/meta",
               [](const Request &) { return Response{.body = metaAnswer()}; });
    addPlaceRoutes(router);
    add("GET", "/api/v1/astro/panchang", [clock](auto &ephemeris, const Request &request) {
        const auto now = clock();
        const auto input = panchangInput(request, now);
        return Response{
            .body = readings::panchangAnswer(ephemeris, input.day, input.place, input.lang, now)};
    });
    add("POST", "/api/v1/astro/kundli", [clock](auto &ephemeris, const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{.body = readings::kundliAnswer(ephemeris, input.birth, input.lang,
                                                       clock(), input.spanMinutes)};
    });
    add("POST", "/api/v1/astro/remedies", [clock](auto &ephemeris, const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{.body =
                            readings::remediesAnswer(ephemeris, input.birth, input.lang, clock())};
    });
    add("POST", "/api/v1/astro/deep-report", [clock](auto &ephemeris, const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{
            .body = readings::deepReportAnswer(ephemeris, input.birth, input.lang, clock())};
    });
    add("POST", "/api/v1/astro/report/{kind}", [clock](auto &ephemeris, const Request &request) {
        const auto &kind = request.captures.at("kind");
        if (!readings::isReportKind(kind))
            throw HttpError(Status::NotFound, "Unknown report kind: " + kind);
        const auto input = kundliInput(request.body);
        return Response{
            .body = readings::reportAnswer(ephemeris, kind, input.birth, input.lang, clock())};
    });
    add("POST", "/api/v1/astro/varshaphal", [clock](auto &ephemeris, const Request &request) {
        const auto input = varshaphalInput(request.body);
        return Response{.body = readings::varshaphalAnswer(ephemeris, input.birth, input.year,
                                                           input.lang, clock())};
    });
    add("POST", "/api/v1/astro/milan", [](auto &ephemeris, const Request &request) {
        const auto input = milanInput(request.body);
        return Response{.body =
                            readings::milanAnswer(ephemeris, input.boy, input.girl, input.lang)};
    });
    add("GET", "/api/v1/astro/muhurta", [clock](auto &ephemeris, const Request &request) {
        const auto now = clock();
        const auto input = muhurtaInput(request, now);
        return Response{.body = readings::muhurtaAnswer(ephemeris, input.activity, input.start,
                                                        input.days, input.place, input.lang, now)};
    });
    add("GET", "/api/v1/astro/horoscope", [clock](auto &ephemeris, const Request &request) {
        const auto input = horoscopeInput(request);
        return Response{.body = readings::horoscopeAnswer(ephemeris, input.period, input.lang,
                                                          clock(), input.zone)};
    });
    add("GET", "/api/v1/astro/medini", [clock](auto &ephemeris, const Request &request) {
        const auto input = mediniInput(request, clock());
        return Response{.body = readings::mediniAnswer(ephemeris, input.day, input.place)};
    });
    add("GET", "/api/v1/astro/medini/year", [clock](auto &ephemeris, const Request &request) {
        const auto input = mediniYearInput(request, clock());
        return Response{.body = readings::mediniYearAnswer(ephemeris, input.year, input.place)};
    });
    add("GET", "/api/v1/astro/pdf/{kind}", [clock](auto &ephemeris, const Request &request) {
        return pdfReport(ephemeris, request, clock());
    });
    addDepthRoutes(router, profiles, clock);
}

} // namespace http
