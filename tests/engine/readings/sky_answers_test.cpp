// The horoscope and world-sky answers: the facts they state agree with swetest, the same
// inputs give the same answer and a different day gives a different one.
#include "astro/dates.h"
#include "astro/ephemeris.h"
#include "engine/astro/swetest_runner.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::ordered_json;
using readings::HoroscopePeriod;
using readings::Lang;

const astro::Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};
constexpr std::int64_t kNow = 1743235200; // 2025-03-29 13:30 IST, the day of a solar eclipse
constexpr std::int64_t kDay = 86400;

astro::Ephemeris &ephemeris()
{
    static astro::Ephemeris e;
    return e;
}

TEST(HoroscopeAnswer, DailyTextsPlaceTheMoonInTheHouseSwetestGives)
{
    const auto answer =
        readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Daily, Lang::En, kNow);
    // Noon in India that day.
    const double noon = astro::jdFromUnix(static_cast<double>(kNow - kNow % kDay + 43200 - 19800));
    const int moonSign = static_cast<int>(swetest::longitudes(noon, "1").front() / 30);
    EXPECT_EQ(answer["r"]["moon_sign"], readings::signName(moonSign, Lang::En));
    const auto &signs = answer["r"]["signs"];
    ASSERT_EQ(signs.size(), 12u);
    for (int s = 0; s < 12; ++s) {
        const auto &sign = signs[static_cast<std::size_t>(s)];
        EXPECT_EQ(sign["sign_i"], s);
        const int stars = sign["stars"].get<int>();
        EXPECT_GE(stars, 0);
        EXPECT_LE(stars, 5);
        const auto house = readings::ordinal((moonSign - s + 12) % 12 + 1, Lang::En);
        EXPECT_NE(sign["text"].get<std::string>().find("Moon in your " + house + " house"),
                  std::string::npos)
            << sign["text"];
    }
}

TEST(HoroscopeAnswer, SameInputsRepeatAndOtherDaysOrPeriodsDiffer)
{
    for (auto period : {HoroscopePeriod::Daily, HoroscopePeriod::Weekly, HoroscopePeriod::Monthly,
                        HoroscopePeriod::Yearly}) {
        const auto a = readings::horoscopeAnswer(ephemeris(), period, Lang::En, kNow);
        EXPECT_EQ(a, readings::horoscopeAnswer(ephemeris(), period, Lang::En, kNow));
        // A day, a week, a month and a year later the transits have moved on.
        const std::int64_t later = period == HoroscopePeriod::Daily     ? kDay
                                   : period == HoroscopePeriod::Weekly  ? 7 * kDay
                                   : period == HoroscopePeriod::Monthly ? 31 * kDay
                                                                        : 366 * kDay;
        EXPECT_NE(a, readings::horoscopeAnswer(ephemeris(), period, Lang::En, kNow + later));
    }
    EXPECT_NE(readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Daily, Lang::En, kNow),
              readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Yearly, Lang::En, kNow));
}

TEST(HoroscopeAnswer, HindiKeepsTheScoresAndSpeaksHindi)
{
    const auto en = readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Weekly, Lang::En, kNow);
    const auto hi = readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Weekly, Lang::Hi, kNow);
    for (std::size_t s = 0; s < 12; ++s) {
        EXPECT_EQ(hi["r"]["signs"][s]["stars"], en["r"]["signs"][s]["stars"]);
        EXPECT_NE(hi["r"]["signs"][s]["text"].get<std::string>().find("भाव"), std::string::npos);
    }
}

std::string textOf(const ordered_json &answer, int sign)
{
    return answer["r"]["signs"][static_cast<std::size_t>(sign)]["text"].get<std::string>();
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A week and a month read their own sky: they name their dates, the sign changes inside them
// and the Moon's days, so the two never read alike and the next week reads otherwise.
TEST(HoroscopeAnswer, WeeksAndMonthsReadTheirOwnSky)
{
    // Saturday 29 March 2025: the week runs from Monday 24 to Sunday 30 March.
    const auto week =
        readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Weekly, Lang::En, kNow);
    const auto month =
        readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Monthly, Lang::En, kNow);
    const auto nextWeek =
        readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Weekly, Lang::En, kNow + 7 * kDay);
    // The Moon at noon in India on each day of the week, from swetest.
    const double mondayNoon =
        astro::jdFromUnix(static_cast<double>(kNow - kNow % kDay - 5 * kDay + 43200 - 19800));
    const auto moon = swetest::longitudes(mondayNoon, "1", 7);
    for (int s = 0; s < 12; ++s) {
        const auto w = textOf(week, s);
        const auto m = textOf(month, s);
        EXPECT_NE(w, m) << s;
        EXPECT_NE(w, textOf(nextWeek, s)) << s;
        EXPECT_TRUE(has(w, "Week of 24–30 Mar 2025")) << w;
        EXPECT_TRUE(has(textOf(nextWeek, s), "Week of 31 Mar – 6 Apr 2025")) << textOf(nextWeek, s);
        EXPECT_TRUE(has(m, "March 2025")) << m;
        // Saturn enters Meena on the evening of 29 March (India); the Sun entered it on the
        // 14th, inside the month but not the week.
        EXPECT_TRUE(has(w, "Saturn enters Meena (Pisces) on 29 Mar")) << w;
        EXPECT_TRUE(has(m, "Saturn enters Meena (Pisces) on 29 Mar")) << m;
        EXPECT_TRUE(has(m, "Sun enters Meena (Pisces) on 14 Mar")) << m;
        EXPECT_FALSE(has(w, "Sun enters")) << w;
        // The days the Moon holds the 8th sign from this one.
        std::vector<int> eighth;
        for (int d = 0; d < 7; ++d)
            if (static_cast<int>(moon[static_cast<std::size_t>(d)] / 30) == (s + 7) % 12)
                eighth.push_back(24 + d);
        if (eighth.empty()) {
            EXPECT_TRUE(has(w, "stays out of your 8th house")) << w;
        } else if (eighth.size() == 1) {
            EXPECT_TRUE(has(w, "8th house on " + std::to_string(eighth[0]) + " Mar")) << w;
        } else if (eighth.back() - eighth.front() + 1 == static_cast<int>(eighth.size())) {
            EXPECT_TRUE(has(w, "8th house on " + std::to_string(eighth.front()) + "–" +
                                   std::to_string(eighth.back()) + " Mar"))
                << w;
        }
    }
}

// "Today" is the date at the place asked: late on 31 March (UTC) it is already April in India
// but still March in London, and each month reads its own.
TEST(HoroscopeAnswer, TodayIsTheDateAtThePlace)
{
    constexpr std::int64_t kLateMarch = 1743451200; // 2025-03-31T20:00:00Z
    const auto india = readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Monthly, Lang::En,
                                                 kLateMarch, {"Asia/Kolkata", 0});
    const auto london = readings::horoscopeAnswer(ephemeris(), HoroscopePeriod::Monthly, Lang::En,
                                                  kLateMarch, {"Europe/London", 0});
    EXPECT_TRUE(has(textOf(india, 0), "April 2025")) << textOf(india, 0);
    EXPECT_TRUE(has(textOf(london, 0), "March 2025")) << textOf(london, 0);
}

TEST(MediniAnswer, PlanetsEclipseAndTransitsFollowTheSky)
{
    const auto answer = readings::mediniAnswer(ephemeris(), {2025, 3, 29}, kDelhi);
    const auto &snap = answer["snap"];
    // The partial solar eclipse of that day is near; its gap is under a day.
    EXPECT_TRUE(snap["eclipse_soon"].get<bool>());
    EXPECT_LT(snap["eclipse_gap"].get<double>(), 1.0);
    EXPECT_EQ(snap["moon"]["tithi"], "Amavasya");
    ASSERT_EQ(snap["planets"].size(), 9u);
    // Saturn enters Meena that evening, so it is still in Kumbha at sunrise; Mercury and Venus
    // are retrograde.
    EXPECT_EQ(snap["planets"][6]["sign"], "Kumbha (Aquarius)");
    EXPECT_EQ(snap["retro"], (ordered_json{"Mercury", "Venus"}));
    const double score = snap["score"].get<double>();
    EXPECT_GE(score, 0);
    EXPECT_LE(score, 10);
    std::set<std::string> domains;
    for (const auto &d : snap["domains"])
        domains.insert(d["domain"].get<std::string>());
    EXPECT_EQ(domains, (std::set<std::string>{"Markets", "Weather", "Governance", "Health",
                                              "Communication", "Conflict"}));
    const auto &transits = answer["transits"];
    ASSERT_EQ(transits.size(), 4u);
    EXPECT_EQ(transits[0]["next"]["date"], "2025-05-14"); // Jupiter into Mithuna
    EXPECT_EQ(transits[1]["next"]["date"], "2025-03-29"); // Saturn into Meena
    EXPECT_EQ(transits[1]["next"]["sign"], "Meena (Pisces)");
    EXPECT_FALSE(answer["reading"].empty());
    EXPECT_NE(answer, readings::mediniAnswer(ephemeris(), {2025, 3, 30}, kDelhi));
}

TEST(MediniYearAnswer, ChartAndEclipsesOfTheYear)
{
    const auto answer = readings::mediniYearAnswer(ephemeris(), 2025, kDelhi);
    const auto &chart = answer["chart"];
    EXPECT_EQ(chart["king"], "Sun");
    EXPECT_EQ(chart["minister"], "Sun");
    EXPECT_EQ(chart["date"].get<std::string>().substr(0, 10), "2025-04-14");
    std::vector<std::string> seen;
    for (const auto &e : answer["eclipses"])
        seen.push_back(e["date"].get<std::string>() + " " + e["kind"].get<std::string>() + " " +
                       e["cat"].get<std::string>());
    // Dates in India: the solar eclipse of 21 September (UT) peaks after midnight there.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"2025-03-14 Total Lunar", "2025-03-29 Partial Solar",
                                        "2025-09-07 Total Lunar", "2025-09-22 Partial Solar"}));
    EXPECT_EQ(answer["eclipses"][0]["sign"], "Simha (Leo)");
}

// The chart writes each sign as its reader knows it: Hindi labels are the signs' names, or
// the usual short "वृष" for Vrishabha, never a word cut off ("मिथु", "वृश्चि").
TEST(SignLabels, HindiChartLabelsAreWholeNames)
{
    for (int s = 0; s < 12; ++s) {
        const auto label = readings::signShort(s, Lang::Hi);
        if (s == 1) {
            EXPECT_EQ(label, "वृष");
        } else {
            EXPECT_EQ(label, readings::signName(s, Lang::Hi)) << s;
        }
    }
}

} // namespace
