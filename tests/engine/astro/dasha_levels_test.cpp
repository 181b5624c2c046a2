// Vimshottari and Yogini periods to three levels, against dates worked by hand for two births.
#include "astro/dasha.h"

#include "astro/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using astro::DashaPeriod;
using astro::DashaSystem;

// "YYYY-MM-DD HH:MM" in UTC, to the nearest minute.
std::string utc(double jd)
{
    const auto minutes = static_cast<std::int64_t>(std::llround(astro::unixFromJd(jd) / 60));
    const auto day = astro::civilFromDays(minutes / 1440);
    const int m = static_cast<int>(minutes % 1440);
    char text[32];
    std::snprintf(text, sizeof text, "%s %02d:%02d", astro::isoDate(day).c_str(), m / 60, m % 60);
    return text;
}

std::vector<std::string> names(DashaSystem system, const std::vector<DashaPeriod> &periods)
{
    std::vector<std::string> out;
    for (const auto &p : periods)
        out.emplace_back(astro::dashaName(system, p.lord));
    return out;
}

// Birth A: 2000-01-01 12:00 UT (JD 2451545.0), Moon at 10° Mesha: three quarters through
// Ashwini, so a quarter of Ketu's 7 years is left: 1 y 9 m = 639.1875 days.
constexpr double kBirthA = 2451545.0;
constexpr double kMoonA = 10.0;
// Birth B: 1990-06-15 00:00 UT (JD 2448057.5), Moon at 10° Karka: half through Pushya, so
// half of Saturn's 19 years (9.5) is left in Vimshottari, and half of Dhanya's 3 (1.5) in
// Yogini (Pushya is the 8th nakshatra; 8 + 3 = 11, the 3rd yogini counted round from Mangala).
constexpr double kBirthB = 2448057.5;
constexpr double kMoonB = 100.0;

TEST(DashaLevels, BalanceAtBirthAndTheFirstLevel)
{
    const auto a = astro::dashaPeriods(DashaSystem::Vimshottari, kBirthA, kMoonA);
    EXPECT_NEAR(astro::balanceYears(DashaSystem::Vimshottari, kMoonA), 1.75, 1e-9);
    EXPECT_EQ(names(DashaSystem::Vimshottari, a),
              (std::vector<std::string>{"Ketu", "Venus", "Sun", "Moon", "Mars", "Rahu", "Jupiter",
                                        "Saturn", "Mercury"}));
    EXPECT_EQ(utc(a[0].start), "2000-01-01 12:00");
    EXPECT_EQ(utc(a[0].end), "2001-10-01 16:30");
    EXPECT_EQ(utc(a[1].end), "2021-10-01 16:30"); // Venus: 20 years of 365.25 days

    const auto b = astro::dashaPeriods(DashaSystem::Vimshottari, kBirthB, kMoonB);
    EXPECT_EQ(names(DashaSystem::Vimshottari, b).front(), "Saturn");
    EXPECT_EQ(utc(b[0].end), "1999-12-14 21:00"); // 9.5 × 365.25 = 3469.875 days
    // In 360-day years the same 9.5 years are 3420 days.
    const auto savana =
        astro::dashaPeriods(DashaSystem::Vimshottari, kBirthB, kMoonB, astro::kSavanaYearDays);
    EXPECT_EQ(utc(savana[0].end), "1999-10-26 00:00");
    EXPECT_EQ(utc(savana[1].end), "2016-07-28 00:00"); // + Mercury's 17 × 360 = 6120 days
}

// Ketu's 7 years began 5.25 years before birth A; its antardashas fall in the Vimshottari
// order from Ketu with Ketu-Saturn (1 y 1 m 9 d, from 4.9 years in) running at birth: it is
// cut to the birth and ends 0.758 years after it, on 2000-10-04 at 11:33. Mercury's follows
// to the end of the mahadasha.
TEST(DashaLevels, AntardashasOfTheBalanceStartAtBirth)
{
    const auto ketu = astro::dashaPeriods(DashaSystem::Vimshottari, kBirthA, kMoonA).front();
    const auto antars = astro::dashaSubPeriods(DashaSystem::Vimshottari, ketu);
    EXPECT_EQ(names(DashaSystem::Vimshottari, antars),
              (std::vector<std::string>{"Saturn", "Mercury"}));
    EXPECT_EQ(utc(antars[0].start), "2000-01-01 12:00");
    EXPECT_EQ(utc(antars[0].end), "2000-10-04 11:33");
    EXPECT_EQ(utc(antars[1].end), "2001-10-01 16:30");
    // Pratyantardashas of the cut Ketu-Saturn still follow its full span: Saturn's own
    // (1.1083 × 19/120 = 0.1755 years, 64.1 days) is long over at birth.
    const auto pratyantars = astro::dashaSubPeriods(DashaSystem::Vimshottari, antars[0]);
    EXPECT_EQ(utc(pratyantars.front().start), "2000-01-01 12:00");
    EXPECT_EQ(utc(pratyantars.back().end), "2000-10-04 11:33");
    for (std::size_t i = 1; i < pratyantars.size(); ++i)
        EXPECT_DOUBLE_EQ(pratyantars[i].start, pratyantars[i - 1].end);
}

// Venus's mahadasha of birth A starts on 2001-10-01 at 16:30: Venus-Venus lasts 20 × 20 / 120
// = 3 y 4 m, and within it Venus-Venus-Venus 3.333 × 20 / 120 = 0.5556 years = 202.917 days,
// to 2002-04-22 14:30; Venus-Venus-Sun (0.1667 years, 60.875 days) follows to 2002-06-22 11:30.
TEST(DashaLevels, AntardashaAndPratyantardashaBoundaries)
{
    const auto venus = astro::dashaPeriods(DashaSystem::Vimshottari, kBirthA, kMoonA)[1];
    const auto antars = astro::dashaSubPeriods(DashaSystem::Vimshottari, venus);
    ASSERT_EQ(antars.size(), 9u);
    EXPECT_EQ(utc(antars[0].end), "2005-01-31 04:30"); // 1217.5 days after its start
    EXPECT_EQ(names(DashaSystem::Vimshottari, antars)[1], "Sun");
    const auto pratyantars = astro::dashaSubPeriods(DashaSystem::Vimshottari, antars[0]);
    ASSERT_EQ(pratyantars.size(), 9u);
    EXPECT_EQ(names(DashaSystem::Vimshottari, pratyantars)[0], "Venus");
    EXPECT_EQ(utc(pratyantars[0].end), "2002-04-22 14:30");
    EXPECT_EQ(utc(pratyantars[1].end), "2002-06-22 11:30");
    EXPECT_DOUBLE_EQ(pratyantars.back().end, antars[0].end);
}

// Yogini for birth B: Dhanya's balance of 1.5 years ends on 1991-12-14 at 21:00, then
// Bhramari's 4 years; Bhramari-Bhramari (4 × 4 / 36 years = 162.33 days) ends on 1992-05-25
// at 05:00 and Bhadrika's sub-period follows. Eight yoginis make a 36-year round.
TEST(DashaLevels, YoginiStartsFromTheBirthNakshatra)
{
    const auto yogini = astro::dashaPeriods(DashaSystem::Yogini, kBirthB, kMoonB);
    EXPECT_EQ(names(DashaSystem::Yogini, yogini),
              (std::vector<std::string>{"Dhanya", "Bhramari", "Bhadrika", "Ulka", "Siddha",
                                        "Sankata", "Mangala", "Pingala"}));
    EXPECT_EQ(utc(yogini[0].end), "1991-12-14 21:00");
    EXPECT_EQ(utc(yogini[1].end), "1995-12-14 21:00");
    const auto antars = astro::dashaSubPeriods(DashaSystem::Yogini, yogini[1]);
    ASSERT_EQ(antars.size(), 8u);
    EXPECT_EQ(utc(antars[0].end), "1992-05-25 05:00");
    EXPECT_EQ(names(DashaSystem::Yogini, antars)[1], "Bhadrika");
    EXPECT_DOUBLE_EQ(antars.back().end, yogini[1].end);
    // The yogini that starts a life, for a few nakshatras: Ashwini → Bhramari, Ardra (6th) →
    // Mangala, Revati (27th) → 30 mod 8 = 6th, Ulka.
    const std::vector<std::pair<double, std::string>> starts{
        {1.0, "Bhramari"}, {70.0, "Mangala"}, {359.0, "Ulka"}};
    for (const auto &[moon, name] : starts)
        EXPECT_EQ(astro::dashaName(DashaSystem::Yogini,
                                   astro::dashaPeriods(DashaSystem::Yogini, 0, moon)[0].lord),
                  name)
            << moon;
}

} // namespace
