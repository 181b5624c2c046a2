#pragma once
// The printable reports. GET /api/v1/astro/pdf/{kind} prints what the kind's screen shows
// (the same answer JSON: one computation, two renderings); the kinds sold as reports also
// have a longer document that only an order's buyer downloads.
#include "astro/ephemeris.h"
#include "pdf/chart.h"
#include "readings/readings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

struct ReportInput
{
    readings::BirthInput birth;
    readings::Lang lang = readings::Lang::En;
    std::optional<int> year; // the varshaphal's year; none for the one running at "now"
    ChartStyle chartStyle = ChartStyle::South;
};

bool isReportKind(std::string_view kind);

// The PDF's bytes for a known kind (std::invalid_argument for any other); "now" picks the
// running dasha and Sade Sati as the answers do.
std::string renderReport(std::string_view kind, astro::Ephemeris &ephemeris,
                         const ReportInput &input, std::int64_t nowUtcSeconds);

// The kinds an order can buy ("deep", "wealth", "relationship", "medical").
bool isPaidReportKind(std::string_view kind);

// The bought document: the birth chart and planets, the kind's screen sections, its
// divisional charts, every mahadasha with its antardashas, a year-by-year forecast and the
// remedies in full (std::invalid_argument for a kind that isPaidReportKind refuses).
std::string renderPaidReport(std::string_view kind, astro::Ephemeris &ephemeris,
                             const ReportInput &input, std::int64_t nowUtcSeconds);

} // namespace pdf
