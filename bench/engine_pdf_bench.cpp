// Time to produce the printable reports, from the birth details to the PDF's bytes (the
// answers' computation included), and the size of what is sent.
#include "astro/ephemeris.h"
#include "pdf/reports.h"

#include "engine_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using bench::ephemeris;
using bench::kDelhi;
using bench::reportCalls;

// Every render gets this same time, so each iteration asks for the same report.
constexpr std::int64_t kNow = 1730440000; // 2024-11-01 11:16 IST

// Renders one kind of report for a fixed birth in Delhi with the shared ephemeris. The "bytes"
// counter keeps the last document's size, and DoNotOptimize keeps the rendered result from being
// discarded.
void renderKind(benchmark::State &state, const char *kind, readings::Lang lang)
{
    const pdf::ReportInput input{.birth = {"Asha", {1990, 1, 5}, 7, 5, kDelhi}, .lang = lang};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto document = pdf::renderReport(kind, ephemeris(), input, kNow);
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Each kind is measured in English and in Hindi, so the two results show what the language adds.
void BM_KundliPdf(benchmark::State &state)
{
    renderKind(state, "kundli", readings::Lang::En);
}
BENCHMARK(BM_KundliPdf)->Unit(benchmark::kMillisecond);

void BM_KundliPdfHindi(benchmark::State &state)
{
    renderKind(state, "kundli", readings::Lang::Hi);
}
BENCHMARK(BM_KundliPdfHindi)->Unit(benchmark::kMillisecond);

void BM_LifePdf(benchmark::State &state)
{
    renderKind(state, "life", readings::Lang::En);
}
BENCHMARK(BM_LifePdf)->Unit(benchmark::kMillisecond);

void BM_LifePdfHindi(benchmark::State &state)
{
    renderKind(state, "life", readings::Lang::Hi);
}
BENCHMARK(BM_LifePdfHindi)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
