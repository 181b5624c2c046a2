// CPU time of the horoscope and world-sky answers, with the library calls each makes.
#include "astro/ephemeris.h"
#include "readings/readings.h"

#include "engine_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using bench::ephemeris;
using bench::kDelhi;
using bench::reportCalls;

constexpr std::int64_t kNow = 1765785600; // 2025-12-15 13:30 IST
constexpr std::int64_t kDay = 86400;

// A different day each time, so nothing the library caches between calls helps.
void BM_MediniDay(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    int offset = 0;
    for (auto _ : state) {
        const astro::LocalDate day{2025, 1 + offset % 12, 1 + offset % 28};
        benchmark::DoNotOptimize(readings::mediniAnswer(ephemeris(), day, kDelhi));
        ++offset;
    }
    reportCalls(state, before);
}
BENCHMARK(BM_MediniDay)->Unit(benchmark::kMillisecond);

// The year chart and the eclipse searches of a calendar year.
void BM_MediniYear(benchmark::State &state)
{
    const auto before = ephemeris().calls();
    int year = 1950;
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::mediniYearAnswer(ephemeris(), year++, kDelhi));
    reportCalls(state, before);
}
BENCHMARK(BM_MediniYear)->Unit(benchmark::kMillisecond);

// Argument: 0 daily, 1 weekly, 2 monthly, 3 yearly.
void BM_Horoscope(benchmark::State &state)
{
    const auto period = static_cast<readings::HoroscopePeriod>(state.range(0));
    const auto before = ephemeris().calls();
    std::int64_t now = kNow;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            readings::horoscopeAnswer(ephemeris(), period, readings::Lang::En, now));
        now += kDay;
    }
    reportCalls(state, before);
}
BENCHMARK(BM_Horoscope)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
