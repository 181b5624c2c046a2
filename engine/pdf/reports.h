#pragma once
// The printable reports behind GET /api/v1/astro/pdf/{kind}. Each kind renders the same
// answer JSON its screen shows (one computation, two renderings); a kind whose answer the
// engine does not compute yet is known but not available.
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
    std::optional<int> year; // the varshaphal's year
};

enum class ReportState { Unknown, Planned, Ready };
ReportState reportState(std::string_view kind);

// The PDF's bytes for a Ready kind (std::invalid_argument for any other); "now" picks the
// running dasha and Sade Sati as the answers do.
std::string renderReport(std::string_view kind, astro::Ephemeris &ephemeris,
                         const ReportInput &input, std::int64_t nowUtcSeconds);

} // namespace pdf
