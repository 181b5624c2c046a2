// CPU per request of the depth answers: the dasha tree opened along the running branch and
// along a chosen one, the strengths (Ashtakavarga and Shadbala; the Shadbala alone beside them),
// and the Kundli under a non-default profile beside the
// default one (a profile's ephemeris is made once and kept, so both should cost the same).
#include "astro/ephemeris.h"
#include "astro/shadbala.h"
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

void BM_Strengths(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::strengthAnswer(ephemeris(), kAsha, readings::Lang::En));
    reportCalls(state, before);
}
BENCHMARK(BM_Strengths)->Unit(benchmark::kMicrosecond);

// The Shadbala's own share: reading its sky (two sunrises, a sunset, the midheaven …) and the
// six strengths of the seven planets.
void BM_Shadbala(benchmark::State &state)
{
    const double jd = 2447896.5 + (7 + 5 / 60.0 - 5.5) / 24.0; // Asha's birth, UT
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(astro::shadbala(
            astro::shadbalaSky(ephemeris(), jd, kDelhi.latitude, kDelhi.longitude)));
    reportCalls(state, before);
}
BENCHMARK(BM_Shadbala)->Unit(benchmark::kMicrosecond);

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
