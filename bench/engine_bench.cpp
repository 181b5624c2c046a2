// Cost of the engine's answers beside the number of library calls each makes, and the cost
// of one library call measured in the same run, so the ratio to that lower bound shows.
#include "astro/ephemeris.h"
#include "readings/readings.h"

#include "engine_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using bench::ephemeris;
using bench::kDelhi;
using bench::reportCalls;

constexpr std::int64_t kNow = 1730440000; // 2024-11-01 11:16 IST

// One position call (the Moon, the dearest body) at a moving instant so no cache helps.
void BM_EphemerisPositionCall(benchmark::State &state)
{
    double jd = 2460615.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ephemeris().position(astro::Body::Moon, jd));
        jd += 0.01;
    }
}
BENCHMARK(BM_EphemerisPositionCall);

void BM_EphemerisSunriseCall(benchmark::State &state)
{
    double jd = 2460615.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ephemeris().sunrise(jd, kDelhi.latitude, kDelhi.longitude));
        jd += 1.0;
    }
}
BENCHMARK(BM_EphemerisSunriseCall);

void BM_EphemerisAscendantCall(benchmark::State &state)
{
    double jd = 2460615.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ephemeris().ascendant(jd, kDelhi.latitude, kDelhi.longitude));
        jd += 0.01;
    }
}
BENCHMARK(BM_EphemerisAscendantCall);

void BM_PanchangDayWithMonthCalendar(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, readings::Lang::En, kNow));
    reportCalls(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanchangDayWithMonthCalendar)->Unit(benchmark::kMillisecond);
// Several threads on one Ephemeris, as the server's workers share it: the rate grows with
// the threads only while they do not wait on each other.
BENCHMARK(BM_PanchangDayWithMonthCalendar)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Threads(2)
    ->Threads(8);

void BM_Kundli(benchmark::State &state)
{
    const readings::BirthInput birth{"A", {1990, 1, 5}, 7, 5, kDelhi};
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readings::kundliAnswer(ephemeris(), birth, readings::Lang::En, kNow));
    reportCalls(state, before);
}
BENCHMARK(BM_Kundli)->Unit(benchmark::kMicrosecond);

void BM_Muhurta60Days(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::muhurtaAnswer(ephemeris(), "marriage", {2024, 11, 1}, 60,
                                                         kDelhi, readings::Lang::En, kNow));
    reportCalls(state, before);
}
BENCHMARK(BM_Muhurta60Days)->Unit(benchmark::kMillisecond);

// The sixteen divisional charts with the Varga-bala, and beside it the transits report,
// whose sign-ingress searches dominate its cost.
void BM_Report(benchmark::State &state, const char *kind)
{
    const readings::BirthInput birth{"A", {1990, 1, 5}, 7, 5, kDelhi};
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readings::reportAnswer(ephemeris(), kind, birth, readings::Lang::En, kNow));
    reportCalls(state, before);
}
BENCHMARK_CAPTURE(BM_Report, varga, "varga")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Report, gochar, "gochar")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Report, wealth, "wealth")->Unit(benchmark::kMicrosecond);

void BM_Varshaphal(benchmark::State &state)
{
    const readings::BirthInput birth{"A", {1990, 1, 5}, 7, 5, kDelhi};
    const auto before = ephemeris().calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readings::varshaphalAnswer(ephemeris(), birth, 2026, readings::Lang::En, kNow));
    reportCalls(state, before);
}
BENCHMARK(BM_Varshaphal)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
