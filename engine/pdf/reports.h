#pragma once
// The printable reports behind GET /api/v1/astro/pdf/{kind}. Each kind renders the same
// answer JSON its screen shows (one computation, two renderings).
#include "astro/ephemeris.h"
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
};

bool isReportKind(std::string_view kind);

// The PDF's bytes for a known kind (std::invalid_argument for any other); "now" picks the
// running dasha and Sade Sati as the answers do.
std::string renderReport(std::string_view kind, astro::Ephemeris &ephemeris,
                         const ReportInput &input, std::int64_t nowUtcSeconds);

} // namespace pdf
