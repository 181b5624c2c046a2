// The place search as the user types, the way the route answers it: what a keystroke costs
// after the picker's pause. The goal is under 5 ms per request.
#include "data/atlas.h"
#include "http/place_routes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A short beginning matches thousands of names; a misspelling scans every name for near
// ones; a long exact name and a name with its state are the common last keystrokes.
const char *const kTyped[] = {
    "s", "san", "Almroa", "Kumbhakonam", "Springfield, Ill", "Thiruvananthapuram", "zzzzqx"};

void placesAnswer(benchmark::State &state)
{
    data::atlas(); // built once per process, at the engine's first request
    const std::string typed = kTyped[state.range(0)];
    state.SetLabel(typed);
    for (auto _ : state)
        benchmark::DoNotOptimize(http::placesAnswer(typed, "hi"));
}
BENCHMARK(placesAnswer)->DenseRange(0, std::size(kTyped) - 1)->Unit(benchmark::kMillisecond);

void atlasBuild(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(data::Atlas());
}
BENCHMARK(atlasBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
