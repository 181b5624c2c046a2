#include "http/place_routes.h"

#include "data/atlas.h"
#include "http/http_error.h"

namespace http {

nlohmann::ordered_json placesAnswer(std::string_view typed, std::string_view lang)
{
    if (typed.size() > kMaxPlaceQueryLength)
        throw HttpError(Status::UnprocessableEntity, "\"q\" must be at most " +
                                                         std::to_string(kMaxPlaceQueryLength) +
                                                         " bytes long");
    const auto &atlas = data::atlas();
    auto places = nlohmann::ordered_json::array();
    for (const auto *place : atlas.search(typed))
        places.push_back({{"id", place->id},
                          {"name", place->name},
                          {"state", atlas.stateName(*place, lang)},
                          {"country", atlas.countryName(*place, lang)},
                          {"label", atlas.label(*place, lang)},
                          {"lat", place->latitude},
                          {"lon", place->longitude},
                          {"zone", place->zone}});
    return {{"places", std::move(places)}};
}

void addPlaceRoutes(Router &router)
{
    router.add("GET", "/api/v1/astro/places", [](const Request &request) {
        return Response{.body = placesAnswer(request.param("q").value_or(""),
                                             request.param("lang").value_or(""))};
    });
}

} // namespace http
