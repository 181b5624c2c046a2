// The dasha tree as the client opens it: every first-level period, then one period's
// sub-periods and one sub-period's own, so no answer carries the whole tree.
#include "astro/dates.h"
#include "astro/day.h"
#include "readings/birth.h"
#include "readings/depth.h"
#include "readings/texts.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace readings {

namespace {

using astro::DashaPeriod;
using astro::DashaSystem;
using nlohmann::ordered_json;

std::string utcInstant(double jd)
{
    const double unix = astro::unixFromJd(jd);
    const auto days = static_cast<std::int64_t>(std::floor(unix / 86400.0));
    const auto seconds = static_cast<int>(std::lround(unix - static_cast<double>(days) * 86400.0));
    const auto date = astro::civilFromDays(days + seconds / 86400);
    const int s = seconds % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02dZ", astro::isoDate(date).c_str(), s / 3600,
                  s / 60 % 60, s % 60);
    return text;
}

// Whole years, months and days of a span counted in years of `yearDays` and twelfths of them.
ordered_json yearsMonthsDays(double years, double yearDays)
{
    const double days = years * yearDays;
    const double month = yearDays / 12;
    int y = static_cast<int>(std::floor(days / yearDays + 1e-9));
    double rest = days - y * yearDays;
    int m = static_cast<int>(std::floor(rest / month + 1e-9));
    rest -= m * month;
    int d = static_cast<int>(std::lround(rest));
    if (d >= static_cast<int>(std::lround(month))) { // rounding reached a whole month
        d = 0;
        if (++m == 12) {
            m = 0;
            ++y;
        }
    }
    return {{"y", y}, {"m", m}, {"d", d}};
}

ordered_json periodJson(DashaSystem system, const DashaPeriod &p, int index,
                        const BirthInput &birth, double birthJd, double nowJd)
{
    // The native's age in calendar years, whatever the dasha year.
    const double age = (p.start - birthJd) / astro::kSolarYearDays;
    const auto ageParts = yearsMonthsDays(age, astro::kSolarYearDays);
    return {{"index", index},
            {"lord", std::string(astro::dashaName(system, p.lord))},
            {"planet", planetName(astro::dashaPlanet(system, p.lord))},
            {"start", dashaDate(birth, birthJd, p.start)},
            {"end", dashaDate(birth, birthJd, p.end)},
            {"start_utc", utcInstant(p.start)},
            {"end_utc", utcInstant(p.end)},
            {"age_y", ageParts["y"]},
            {"age_m", ageParts["m"]},
            {"current", nowJd >= p.start && nowJd < p.end}};
}

int runningIndex(const std::vector<DashaPeriod> &periods, double nowJd)
{
    for (std::size_t i = 0; i < periods.size(); ++i)
        if (nowJd >= periods[i].start && nowJd < periods[i].end)
            return static_cast<int>(i);
    return -1;
}

const DashaPeriod &pick(const std::vector<DashaPeriod> &periods, int index, const char *what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= periods.size())
        throw std::out_of_range(std::string("\"") + what + "\" must be below " +
                                std::to_string(periods.size()));
    return periods[static_cast<std::size_t>(index)];
}

} // namespace

nlohmann::ordered_json dashaAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                   const DashaQuery &query, std::int64_t nowUtcSeconds)
{
    const double birthJd =
        astro::localJd(birth.place, birth.date, birth.hour * 3600 + birth.minute * 60);
    const double nowJd = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    // The Moon alone decides the dashas: one library call.
    const double moon = ephemeris.position(astro::Body::Moon, birthJd).longitude;
    const auto system = query.system;
    const auto mahas = astro::dashaPeriods(system, birthJd, moon, query.yearDays);

    auto list = [&](const std::vector<DashaPeriod> &periods) {
        ordered_json out = ordered_json::array();
        for (std::size_t i = 0; i < periods.size(); ++i)
            out.push_back(
                periodJson(system, periods[i], static_cast<int>(i), birth, birthJd, nowJd));
        return out;
    };

    ordered_json d;
    d["system"] = system == DashaSystem::Yogini ? "yogini" : "vimshottari";
    d["year_days"] = query.yearDays;
    d["years"] = dashaTotalYears(system);
    const double balance = astro::balanceYears(system, moon);
    d["balance"] = {{"lord", std::string(astro::dashaName(system, mahas.front().lord))},
                    {"years", std::round(balance * 10000) / 10000},
                    {"ymd", yearsMonthsDays(balance, query.yearDays)}};
    d["periods"] = list(mahas);

    const int mahaIndex = query.maha ? *query.maha : runningIndex(mahas, nowJd);
    if (mahaIndex >= 0 || query.maha) {
        const auto &maha = pick(mahas, mahaIndex, "maha");
        const auto antars = astro::dashaSubPeriods(system, maha);
        auto &opened = d["periods"][static_cast<std::size_t>(mahaIndex)];
        opened["periods"] = list(antars);
        const int antarIndex = query.antar  ? *query.antar
                               : query.maha ? -1
                                            : runningIndex(antars, nowJd);
        if (antarIndex >= 0 || query.antar) {
            const auto &antar = pick(antars, antarIndex, "antar");
            opened["periods"][static_cast<std::size_t>(antarIndex)]["periods"] =
                list(astro::dashaSubPeriods(system, antar));
        }
    }
    return {{"d", d}};
}

} // namespace readings
