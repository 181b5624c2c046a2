#pragma once
// What the engine benchmarks share: one ephemeris for the whole run, Delhi, and the count of
// library calls per iteration.
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

inline const astro::Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};

inline astro::Ephemeris &ephemeris()
{
    static astro::Ephemeris e;
    return e;
}

// Reports the library calls made since `before`, per iteration.
inline void reportCalls(benchmark::State &state, std::uint64_t before)
{
    const auto calls = ephemeris().calls() - before;
    state.counters["ephemeris_calls"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}

} // namespace bench
