#pragma once
// The routes of the depth an astrologer opens: the dasha tree level by level and the
// planets' strengths, both computed with the request's profile.
#include "http/astro_routes.h"
#include "http/profile.h"

#include <memory>

namespace http {

// POST /api/v1/astro/dasha: the person body and "system" ("vimshottari" or "yogini"),
// "dasha_year" (365.25 or 360), "maha" and "antar" (indices of the periods to open).
// POST /api/v1/astro/strength: the person body; the Ashtakavarga.
void addDepthRoutes(Router &router, std::shared_ptr<ProfileEphemerides> profiles, Clock clock);

} // namespace http
