#include "http/depth_routes.h"

#include "http/astro_inputs.h"
#include "http/fields.h"
#include "http/http_error.h"
#include "readings/depth.h"

#include <stdexcept>

namespace http {

namespace {

constexpr int kMaxIndex = 8; // a level has at most nine periods

std::optional<int> indexField(const nlohmann::ordered_json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return parseInteger(it->dump(), key, 0, kMaxIndex);
    if (it->is_string())
        return parseInteger(it->get<std::string>(), key, 0, kMaxIndex);
    throw HttpError(Status::BadRequest, "\"" + std::string(key) + "\" must be a whole number");
}

readings::DashaQuery dashaQuery(const nlohmann::ordered_json &body)
{
    readings::DashaQuery query;
    if (const auto it = body.find("system"); it != body.end() && !it->is_null()) {
        const auto system = it->is_string() ? it->get<std::string>() : std::string();
        if (system == "yogini")
            query.system = astro::DashaSystem::Yogini;
        else if (system != "vimshottari")
            throw HttpError(Status::BadRequest, "\"system\" must be vimshottari or yogini");
    }
    if (const auto it = body.find("dasha_year"); it != body.end() && !it->is_null()) {
        const auto text = it->is_string() ? it->get<std::string>() : it->dump();
        if (text == "360")
            query.yearDays = astro::kSavanaYearDays;
        else if (text != "365.25")
            throw HttpError(Status::BadRequest, "\"dasha_year\" must be 365.25 or 360");
    }
    query.maha = indexField(body, "maha");
    query.antar = indexField(body, "antar");
    return query;
}

} // namespace

void addDepthRoutes(Router &router, std::shared_ptr<ProfileEphemerides> profiles, Clock clock)
{
    router.add("POST", "/api/v1/astro/dasha", [profiles, clock](const Request &request) {
        auto &ephemeris = profiles->forRequest(request);
        const auto input = kundliInput(request.body);
        const auto query = dashaQuery(parseJsonObject(request.body));
        try {
            return withProfile(
                Response{.body = readings::dashaAnswer(ephemeris, input.birth, query, clock())},
                ephemeris);
        } catch (const std::out_of_range &error) {
            throw HttpError(Status::UnprocessableEntity, error.what());
        }
    });
    router.add("POST", "/api/v1/astro/strength", [profiles](const Request &request) {
        auto &ephemeris = profiles->forRequest(request);
        const auto input = kundliInput(request.body);
        return withProfile(
            Response{.body = readings::strengthAnswer(ephemeris, input.birth, input.lang)},
            ephemeris);
    });
}

} // namespace http
