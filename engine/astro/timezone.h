#pragma once
// UTC offsets of a Zone, with history and summer time for IANA names.
#include "astro/types.h"

#include <cstdint>

namespace astro {

// Offset from UTC in seconds at the given UTC instant (seconds since 1970-01-01 UTC).
// An unknown IANA name throws std::invalid_argument.
int utcOffsetSeconds(const Zone &zone, std::int64_t utcSeconds);

// The UTC instant of a local wall-clock time (seconds after local midnight) in the zone.
// Times skipped by a summer-time jump resolve forwards, as a clock on the wall would show.
std::int64_t localToUtc(const Zone &zone, const LocalDate &date, int secondsOfDay);

// The calendar date on the zone's wall clock at the UTC instant: "today" at a place.
LocalDate dateAt(const Zone &zone, std::int64_t utcSeconds);

// True when the name is an IANA zone this system knows (an empty name always is).
bool isKnownZone(const Zone &zone);

} // namespace astro
