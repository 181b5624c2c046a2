#include "astro/dasha.h"

#include "astro/sky.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace astro {

namespace {

struct Member
{
    Body planet;
    double years;
    std::string_view name;
};

constexpr std::array<Member, 9> kVimshottari = {{{Body::Ketu, 7, "Ketu"},
                                                 {Body::Venus, 20, "Venus"},
                                                 {Body::Sun, 6, "Sun"},
                                                 {Body::Moon, 10, "Moon"},
                                                 {Body::Mars, 7, "Mars"},
                                                 {Body::Rahu, 18, "Rahu"},
                                                 {Body::Jupiter, 16, "Jupiter"},
                                                 {Body::Saturn, 19, "Saturn"},
                                                 {Body::Mercury, 17, "Mercury"}}};

constexpr std::array<Member, 8> kYogini = {{{Body::Moon, 1, "Mangala"},
                                            {Body::Sun, 2, "Pingala"},
                                            {Body::Jupiter, 3, "Dhanya"},
                                            {Body::Mars, 4, "Bhramari"},
                                            {Body::Mercury, 5, "Bhadrika"},
                                            {Body::Saturn, 6, "Ulka"},
                                            {Body::Venus, 7, "Siddha"},
                                            {Body::Rahu, 8, "Sankata"}}};

const Member &member(DashaSystem system, int lord)
{
    const int n = dashaCycleSize(system);
    const auto i = static_cast<std::size_t>(((lord % n) + n) % n);
    return system == DashaSystem::Yogini ? kYogini[i] : kVimshottari[i];
}

// The member running at birth: the nakshatra's lord, or for Yogini the (nakshatra + 3)th
// yogini counted from Mangala with the nakshatras numbered from 1.
int firstMember(DashaSystem system, int nakshatra)
{
    return system == DashaSystem::Yogini ? (nakshatra + 3) % 8 : nakshatra % 9;
}

} // namespace

int dashaCycleSize(DashaSystem system)
{
    return system == DashaSystem::Yogini ? 8 : 9;
}

double dashaCycleYears(DashaSystem system, int lord)
{
    return member(system, lord).years;
}

double dashaTotalYears(DashaSystem system)
{
    return system == DashaSystem::Yogini ? 36 : 120;
}

Body dashaPlanet(DashaSystem system, int lord)
{
    return member(system, lord).planet;
}

std::string_view dashaName(DashaSystem system, int lord)
{
    return member(system, lord).name;
}

double balanceYears(DashaSystem system, double moonLongitude)
{
    const double moon = normalizeDegrees(moonLongitude);
    const int nakshatra = std::clamp(static_cast<int>(moon / kNakshatraSpan), 0, 26);
    const double elapsed = (moon - nakshatra * kNakshatraSpan) / kNakshatraSpan;
    return dashaCycleYears(system, firstMember(system, nakshatra)) * (1 - elapsed);
}

std::vector<DashaPeriod> dashaPeriods(DashaSystem system, double birthJd, double moonLongitude,
                                      double yearDays)
{
    const double moon = normalizeDegrees(moonLongitude);
    const int nakshatra = std::clamp(static_cast<int>(moon / kNakshatraSpan), 0, 26);
    const int first = firstMember(system, nakshatra);
    const int n = dashaCycleSize(system);
    const double balance = balanceYears(system, moon) * yearDays;
    std::vector<DashaPeriod> out;
    double start = birthJd;
    for (int i = 0; i < n; ++i) {
        const int lord = (first + i) % n;
        const double full = dashaCycleYears(system, lord) * yearDays;
        const double length = i == 0 ? balance : full;
        out.push_back({.lord = lord,
                       .start = start,
                       .end = start + length,
                       .fullStart = start + length - full});
        start += length;
    }
    return out;
}

std::vector<DashaPeriod> dashaSubPeriods(DashaSystem system, const DashaPeriod &period)
{
    const int n = dashaCycleSize(system);
    const double length = period.end - period.fullStart;
    const double total = dashaTotalYears(system);
    std::vector<DashaPeriod> out;
    double start = period.fullStart;
    for (int i = 0; i < n; ++i) {
        const int lord = (period.lord + i) % n;
        // The last one ends exactly at the period's end, free of rounding.
        const double end =
            i + 1 == n ? period.end : start + length * dashaCycleYears(system, lord) / total;
        if (end > period.start)
            out.push_back({.lord = lord,
                           .start = std::max(start, period.start),
                           .end = end,
                           .fullStart = start});
        start = end;
    }
    return out;
}

} // namespace astro
