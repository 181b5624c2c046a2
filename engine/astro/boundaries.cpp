#include "astro/boundaries.h"

#include <cmath>

namespace astro {

namespace {

constexpr double kMinute = 1.0 / 1440.0;
// Two instants closer than this are one boundary (a window cut at a limb's change).
constexpr double kSame = 1.0 / 86400.0;

} // namespace

std::vector<NearLimb> limbsNearSunrise(const Panchang &day, double within)
{
    const double rise = day.frame.sunrise;
    std::vector<NearLimb> out;
    const std::pair<Limb, const Span *> limbs[] = {{Limb::Tithi, &day.tithi},
                                                   {Limb::Nakshatra, &day.nakshatra},
                                                   {Limb::Yoga, &day.yoga},
                                                   {Limb::Karana, &day.karana}};
    for (const auto &[limb, span] : limbs) {
        // A start at sunrise itself is where the search began, not a change of limb.
        const double began = (span->start - rise) / kMinute;
        const double ends = (span->end - rise) / kMinute;
        if (span->start < rise - kSame && -began <= within)
            out.push_back({limb, began});
        else if (span->end > rise && ends <= within)
            out.push_back({limb, ends});
    }
    return out;
}

std::optional<double> windowNearBoundary(const Window &window, const Panchang &day,
                                         const std::vector<Window> &periods, double within)
{
    std::vector<double> changes;
    for (const auto *spans : {&day.timeline.tithi, &day.timeline.nakshatra, &day.timeline.yoga,
                              &day.timeline.karana})
        for (const Span &s : *spans)
            if (s.end < day.frame.nextSunrise)
                changes.push_back(s.end);
    std::vector<double> others = {day.frame.sunrise, day.frame.nextSunrise};
    for (const Window &p : periods) {
        others.push_back(p.start);
        others.push_back(p.end);
    }
    std::optional<double> best;
    auto consider = [&](double a, double b) {
        const double gap = std::abs(a - b);
        if (gap > kSame && gap <= within * kMinute && (!best || gap < *best))
            best = gap;
    };
    for (const double edge : {window.start, window.end}) {
        bool edgeIsChange = false;
        for (const double c : changes)
            edgeIsChange |= std::abs(c - edge) <= kSame;
        for (const double c : changes)
            consider(edge, c);
        if (edgeIsChange)
            for (const double o : others)
                consider(edge, o);
    }
    if (!best)
        return std::nullopt;
    return std::round(*best / kMinute * 10) / 10;
}

} // namespace astro
