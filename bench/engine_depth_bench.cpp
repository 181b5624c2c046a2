// CPU per request of the depth answers: the dasha tree opened along the running branch and
// along a chosen one, the Ashtakavarga, and the Kundli under a non-default profile beside the
// default one (a profile's ephemeris is made once and kept, so both should cost the same).
#include "astro/ephemeris.h"
#include "readings/depth.h"
#include "readings/readings.h"

#include "engine_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using bench::ephemeris;
using bench::kDelhi;
using bench::reportCalls;

constexpr std::int64_t kNow = 1730440000; // 2024-11-01 11:16 IST

const readings::BirthInput kAsha{
    .name = "Asha", .date = {1990, 1, 5}, .hour = 7, .minute = 5, .place = kDelhi};

void BM_DashaTreeRunningBranch(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::dashaAnswer(ephemeris(), kAsha, {}, kNow));
    reportCalls(state, before);
}
BENCHMARK(BM_DashaTreeRunningBranch)->Unit(benchmark::kMicrosecond);

void BM_DashaTreeChosenBranchYogini(benchmark::State &state)
{
    const readings::DashaQuery query{.system = astro::DashaSystem::Yogini, .maha = 5, .antar = 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::dashaAnswer(ephemeris(), kAsha, query, kNow));
}
BENCHMARK(BM_DashaTreeChosenBranchYogini)->Unit(benchmark::kMicrosecond);

void BM_Ashtakavarga(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::strengthAnswer(ephemeris(), kAsha, readings::Lang::En));
    reportCalls(state, before);
}
BENCHMARK(BM_Ashtakavarga)->Unit(benchmark::kMicrosecond);

// The Kundli with the default profile and with Raman's ayanamsa and the true node.
void BM_KundliByProfile(benchmark::State &state)
{
    static astro::Ephemeris raman(
        {.ayanamsa = astro::Ayanamsa::Raman, .node = astro::NodeKind::True});
    astro::Ephemeris &sky = state.range(0) == 0 ? ephemeris() : raman;
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::kundliAnswer(sky, kAsha, readings::Lang::En, kNow));
}
BENCHMARK(BM_KundliByProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
