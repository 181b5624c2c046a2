#include "http/astro_routes.h"

#include "data/cities.h"
#include "http/astro_inputs.h"
#include "http/http_error.h"
#include "http/place_routes.h"
#include "http/sky_inputs.h"
#include "pdf/reports.h"
#include "readings/readings.h"

#include <algorithm>
#include <chrono>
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
    const pdf::ReportInput input{.birth = query.birth, .lang = query.lang, .year = query.year};
    Response response{.bytes = pdf::renderReport(kind, ephemeris, input, now),
                      .contentType = "application/pdf"};
    response.headers.emplace_back("Content-Disposition",
                                  "inline; filename=\"rader-" + kind + ".pdf\"");
    return response;
}

} // namespace

void addAstroRoutes(Router &router, astro::Ephemeris &ephemeris, Clock clock)
{
    router.add("GET", "/api/v1/astro/meta",
               [](const Request &) { return Response{.body = metaAnswer()}; });
    addPlaceRoutes(router);
    router.add("GET", "/api/v1/astro/panchang", [&ephemeris, clock](const Request &request) {
        const auto now = clock();
        const auto input = panchangInput(request, now);
        return Response{
            .body = readings::panchangAnswer(ephemeris, input.day, input.place, input.lang, now)};
    });
    router.add("POST", "/api/v1/astro/kundli", [&ephemeris, clock](const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{.body =
                            readings::kundliAnswer(ephemeris, input.birth, input.lang, clock())};
    });
    router.add("POST", "/api/v1/astro/remedies", [&ephemeris, clock](const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{.body =
                            readings::remediesAnswer(ephemeris, input.birth, input.lang, clock())};
    });
    router.add("POST", "/api/v1/astro/deep-report", [&ephemeris, clock](const Request &request) {
        const auto input = kundliInput(request.body);
        return Response{
            .body = readings::deepReportAnswer(ephemeris, input.birth, input.lang, clock())};
    });
    router.add("POST", "/api/v1/astro/report/{kind}", [&ephemeris, clock](const Request &request) {
        const auto &kind = request.captures.at("kind");
        if (!readings::isReportKind(kind))
            throw HttpError(Status::NotFound, "Unknown report kind: " + kind);
        const auto input = kundliInput(request.body);
        return Response{
            .body = readings::reportAnswer(ephemeris, kind, input.birth, input.lang, clock())};
    });
    router.add("POST", "/api/v1/astro/varshaphal", [&ephemeris, clock](const Request &request) {
        const auto input = varshaphalInput(request.body);
        return Response{.body = readings::varshaphalAnswer(ephemeris, input.birth, input.year,
                                                           input.lang, clock())};
    });
    router.add("POST", "/api/v1/astro/milan", [&ephemeris](const Request &request) {
        const auto input = milanInput(request.body);
        return Response{.body =
                            readings::milanAnswer(ephemeris, input.boy, input.girl, input.lang)};
    });
    router.add("GET", "/api/v1/astro/muhurta", [&ephemeris, clock](const Request &request) {
        const auto now = clock();
        const auto input = muhurtaInput(request, now);
        return Response{.body = readings::muhurtaAnswer(ephemeris, input.activity, input.start,
                                                        input.days, input.place, input.lang, now)};
    });
    router.add("GET", "/api/v1/astro/horoscope", [&ephemeris, clock](const Request &request) {
        const auto input = horoscopeInput(request);
        return Response{.body = readings::horoscopeAnswer(ephemeris, input.period, input.lang,
                                                          clock(), input.zone)};
    });
    router.add("GET", "/api/v1/astro/medini", [&ephemeris, clock](const Request &request) {
        const auto input = mediniInput(request, clock());
        return Response{.body = readings::mediniAnswer(ephemeris, input.day, input.place)};
    });
    router.add("GET", "/api/v1/astro/medini/year", [&ephemeris, clock](const Request &request) {
        const auto input = mediniYearInput(request, clock());
        return Response{.body = readings::mediniYearAnswer(ephemeris, input.year, input.place)};
    });
    router.add("GET", "/api/v1/astro/pdf/{kind}", [&ephemeris, clock](const Request &request) {
        return pdfReport(ephemeris, request, clock());
    });
}

} // namespace http
