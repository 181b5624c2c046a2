// The Muhurta rules on real days: the classical stops for marriage, Abhijit on a Wednesday and
// "Right now" judged at the present instant, checked against swetest where a number can be.
#include "astro/chart_facts.h"
#include "astro/dates.h"
#include "astro/ephemeris.h"
#include "astro/muhurta.h"
#include "astro/panchang.h"
#include "engine/astro/swetest_runner.h"
#include "readings/readings.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;
using readings::Lang;

const astro::Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};
const astro::Location kLondon{51.5074, -0.1278, {"Europe/London", 0}, "London"};
constexpr std::int64_t kNow = 1730440000;
constexpr int kLowestBandTop = 45; // "Avoid" lies below it

astro::Ephemeris &ephemeris()
{
    static astro::Ephemeris e;
    return e;
}

bool listed(const ordered_json &list, const std::string &text)
{
    for (const auto &item : list)
        if (item == text)
            return true;
    return false;
}

ordered_json marriageRows(const astro::LocalDate &from, int days)
{
    return readings::muhurtaAnswer(ephemeris(), "marriage", from, days, kDelhi, Lang::En, kNow)
        .at("rows");
}

TEST(MarriageMuhurta, NoDayOfKharmasRisesAboveTheLowestBand)
{
    // The Sun in sidereal Dhanu, 16-12-2026 … 14-01-2027, and in Meena around April 2027
    struct Span
    {
        astro::LocalDate from;
        int days;
    };
    for (const Span span : {Span{{2026, 12, 16}, 30}, Span{{2027, 3, 20}, 20}}) {
        for (const auto &row : marriageRows(span.from, span.days)) {
            SCOPED_TRACE(row.at("date").get<std::string>());
            EXPECT_LT(row.at("score").get<int>(), kLowestBandTop);
            EXPECT_EQ(row.at("band"), "Avoid");
            EXPECT_TRUE(listed(row.at("excluded_by"), "Kharmas (the Sun in Dhanu or Meena)"));
        }
    }
}

TEST(MarriageMuhurta, NoDayOfChaturmasRisesAboveTheLowestBand)
{
    // 2027: Devshayani Ekadashi falls mid-July, Prabodhini early November; sample the span
    // in three stretches, each day with Chaturmas among its stops
    for (const astro::LocalDate from : {astro::LocalDate{2027, 7, 20}, astro::LocalDate{2027, 9, 1},
                                        astro::LocalDate{2027, 10, 20}})
        for (const auto &row : marriageRows(from, 10)) {
            SCOPED_TRACE(row.at("date").get<std::string>());
            EXPECT_LT(row.at("score").get<int>(), kLowestBandTop);
            EXPECT_TRUE(listed(row.at("excluded_by"), "Chaturmas"));
        }
}

TEST(MarriageMuhurta, EveryHighBandDayKeepsTheClassicalRules)
{
    // February 2027: after Kharmas, before the Sun enters Meena
    const auto rows = marriageRows({2027, 2, 1}, 28);
    int good = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.at("date").get<std::string>() + " " + row.at("tithi").get<std::string>() +
                     " " + row.at("nakshatra").get<std::string>());
        const bool excluded = !row.at("excluded_by").empty();
        if (!excluded) {
            ++good;
            continue;
        }
        EXPECT_LT(row.at("score").get<int>(), kLowestBandTop);
    }
    EXPECT_GT(good, 0); // the month is open for marriages: the rules do not stop every day
    const auto &top = rows.front();
    EXPECT_TRUE(top.at("excluded_by").empty());
    EXPECT_GE(top.at("score").get<int>(), kLowestBandTop);
}

TEST(MarriageMuhurta, CombustionOfJupiterAndVenusAgreesWithSwetest)
{
    // One sunrise a fortnight through 2027 at Delhi: the engine's flags against the angle to
    // the Sun from swetest's own longitudes (11° for Jupiter, 10° or 8° retrograde for Venus)
    const astro::PanchangParts parts{.lagna = false, .varjyam = false, .limbEnds = false};
    int jupiterSeen = 0;
    int venusSeen = 0;
    for (int i = 0; i < 26; ++i) {
        const astro::LocalDate date = astro::addDays({2027, 1, 3}, 14 * i);
        const astro::Panchang p = astro::computePanchang(ephemeris(), date, kDelhi, parts);
        ASSERT_TRUE(p.seasons);
        const double rise = p.frame.sunrise;
        const auto now = swetest::longitudes(rise, "035");
        const auto later = swetest::longitudes(rise + 1, "3");
        auto apart = [&](double body) {
            return std::fabs(std::fmod(body - now[0] + 540.0, 360.0) - 180.0);
        };
        const bool venusRetro = std::fmod(later[0] - now[1] + 540.0, 360.0) - 180.0 < 0;
        SCOPED_TRACE(astro::isoDate(date));
        EXPECT_EQ(p.seasons->jupiterCombust, apart(now[2]) <= 11);
        EXPECT_EQ(p.seasons->venusCombust, apart(now[1]) <= (venusRetro ? 8 : 10));
        jupiterSeen += p.seasons->jupiterCombust;
        venusSeen += p.seasons->venusCombust;
    }
    // Jupiter and Venus each set once a year or so: the sample meets both
    EXPECT_GT(jupiterSeen, 0);
    EXPECT_GT(venusSeen, 0);
}

TEST(Abhijit, WednesdayOffersNoneAndTheFinderAgrees)
{
    // 20-01-2027 is a Wednesday: its Dur Muhurtam is the Abhijit slot
    const auto a = readings::panchangAnswer(ephemeris(), {2027, 1, 20}, kDelhi, Lang::En, kNow);
    const auto &p = a.at("p");
    ASSERT_EQ(p.at("vara"), "Wednesday");
    EXPECT_TRUE(p.at("abhijit").is_null());
    ASSERT_TRUE(p.at("dur_muhurtam").is_array());
    for (const auto &slot : p.at("muhurta_slots"))
        for (const auto &f : slot.at("factors"))
            EXPECT_NE(f.at("kind"), "abhijit") << slot.at("from");
    const auto row = marriageRows({2027, 1, 20}, 1).at(0);
    EXPECT_FALSE(row.contains("abhijit"));
    // the next day, a Thursday, offers it again
    const auto thursday =
        readings::panchangAnswer(ephemeris(), {2027, 1, 21}, kDelhi, Lang::En, kNow);
    EXPECT_TRUE(thursday.at("p").at("abhijit").is_array());
}

// Unix seconds of a Julian day (UT), rounded.
std::int64_t unixOf(double jd)
{
    return std::llround(astro::unixFromJd(jd));
}

bool hasKaal(const ordered_json &muhurta)
{
    for (const auto &f : muhurta.at("factors"))
        if (f.at("kind") == "kaal")
            return true;
    return false;
}

TEST(RightNow, JudgesThePresentInstantNotTheHora)
{
    // London on 15-12-2026 (a Tuesday: Rahu Kaal is the seventh eighth of the day, ending
    // an eighth of daylight before sunset). Take its end from swetest's sunrise and sunset.
    const astro::LocalDate date{2026, 12, 15};
    const astro::Panchang p = astro::computePanchang(ephemeris(), date, kLondon);
    const auto rs = swetest::sunRiseSet(p.frame.localMidnight, kLondon.latitude, kLondon.longitude,
                                        "-disccenter -norefrac");
    const double rahuEnd = rs.set - (rs.set - rs.rise) / 8;
    ASSERT_LT(std::fabs(rahuEnd - p.periods.rahuKaal.end) * 86400, 1.0);

    // the hora running just after Rahu Kaal started inside it, so an hour's verdict is stale
    const auto inside =
        readings::panchangAnswer(ephemeris(), date, kLondon, Lang::En, unixOf(rahuEnd) - 60);
    const auto after =
        readings::panchangAnswer(ephemeris(), date, kLondon, Lang::En, unixOf(rahuEnd) + 60);
    const auto &before = inside.at("p").at("muhurta");
    const auto &now = after.at("p").at("muhurta");
    ASSERT_TRUE(before.is_object() && now.is_object());
    EXPECT_TRUE(hasKaal(before));
    EXPECT_FALSE(hasKaal(now));
    // the verdict inside Rahu Kaal holds until it ends, and says so
    EXPECT_NEAR(before.at("until_ts").get<std::int64_t>(), unixOf(rahuEnd), 1);
    EXPECT_EQ(before.at("until"), after.at("p").at("rahu_kaal").at(1));
    EXPECT_GT(now.at("until_ts").get<std::int64_t>(), unixOf(rahuEnd) + 60);
    EXPECT_EQ(now.at("at").get<std::string>().size(), 5u);
}

TEST(RightNow, UntilIsTheNextChangeOfAnyFactor)
{
    // Through a whole Delhi day, the verdict at a moment equals the verdict a second before its
    // "until", and differs from it (in factors) only after
    const astro::Panchang p = astro::computePanchang(ephemeris(), {2027, 1, 20}, kDelhi);
    double jd = p.frame.sunrise + 1.0 / 86400;
    int changes = 0;
    while (jd < p.frame.nextSunrise - 2.0 / 86400 && changes < 80) {
        const astro::MomentVerdict m = astro::judgeMoment(p, jd);
        ASSERT_GT(m.until, jd);
        const astro::MomentVerdict late = astro::judgeMoment(p, m.until - 1.0 / 86400);
        ASSERT_EQ(late.verdict.factors.size(), m.verdict.factors.size());
        for (std::size_t i = 0; i < m.verdict.factors.size(); ++i) {
            EXPECT_EQ(late.verdict.factors[i].factor, m.verdict.factors[i].factor);
            EXPECT_EQ(late.verdict.factors[i].detail, m.verdict.factors[i].detail);
        }
        jd = m.until + 1.0 / 86400;
        ++changes;
    }
    EXPECT_GT(changes, 24); // at least every hora and choghadiya boundary
}

} // namespace
