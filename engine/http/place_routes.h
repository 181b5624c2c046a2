#pragma once
// The atlas's routes: places as the user types their name.
#include "http/router.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace http {

inline constexpr std::size_t kMaxPlaceQueryLength = 100; // bytes

// GET /api/v1/astro/places?q=...&lang=...: {"places": [...]}, the best matches first.
void addPlaceRoutes(Router &router);

// The answer for what the user typed; state and country in `lang` where the atlas has them.
nlohmann::ordered_json placesAnswer(std::string_view typed, std::string_view lang);

} // namespace http
