#pragma once
// Values that sit on a boundary: where an almanac with another sunrise rule or ayanamsa can
// move a limb's change across an instant a verdict depends on. The usual differences between
// almanacs are a minute or two.
#include "astro/panchang.h"

#include <optional>
#include <vector>

namespace astro {

inline constexpr double kNearBoundaryMinutes = 2.0;

struct NearLimb
{
    Limb limb = Limb::Tithi;
    double minutes = 0; // the limb's start (negative) or end (positive), from sunrise
};

// The limbs in force at sunrise that began or end within `within` minutes of it: another
// almanac may name the day by the limb before or after.
std::vector<NearLimb> limbsNearSunrise(const Panchang &day, double within = kNearBoundaryMinutes);

// The smallest gap, in minutes, between an edge of `window` and another boundary of the day
// when one of the two is a change of limb (from the day's timeline) and the gap is at most
// `within`: the order of the two, and so the window, may differ in another almanac. The
// other boundaries are the edges of `periods` and the two sunrises.
std::optional<double> windowNearBoundary(const Window &window, const Panchang &day,
                                         const std::vector<Window> &periods,
                                         double within = kNearBoundaryMinutes);

} // namespace astro
