#pragma once
// The astrology endpoints under /api/v1/astro/.
#include "astro/ephemeris.h"
#include "http/router.h"

#include <cstdint>
#include <functional>

namespace http {

// The engine's "now" in seconds since 1970-01-01 UTC; tests fix it.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClock();

// GET meta, GET panchang, POST kundli, GET muhurta, GET pdf/{kind}. The ephemeris and clock
// must outlive the router.
void addAstroRoutes(Router &router, astro::Ephemeris &ephemeris, Clock clock);

// {"cities": [...]}: the names of the engine's first city list, in alphabetical order.
nlohmann::ordered_json metaAnswer();

} // namespace http
