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

} // namespace
