// The Muhurta rules on real days: the classical stops for marriage, Abhijit on a Wednesday and
// "Right now" judged at the present instant, checked against swetest where a number can be.
#include "astro/chart_facts.h"
#include "astro/dates.h"
#include "astro/day.h"
#include "astro/ephemeris.h"
#include "astro/muhurta.h"
#include "astro/panchang.h"
#include "engine/astro/swetest_runner.h"
#include "readings/local_clock.h"
#include "readings/readings.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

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

TEST(MarriageMuhurta, NoDayOfAdhikaMasaRisesAboveTheLowestBand)
{
    // Adhika Jyeshtha 2026 (new moon 16-05 to new moon 15-06), which almanacs close for
    // weddings; the days on either side of it are not closed by it
    for (const auto &row : marriageRows({2026, 5, 18}, 28)) {
        SCOPED_TRACE(row.at("date").get<std::string>());
        EXPECT_LT(row.at("score").get<int>(), kLowestBandTop);
        EXPECT_TRUE(listed(row.at("excluded_by"), "Adhika masa (Malmas)"));
    }
    for (const auto &row : marriageRows({2026, 6, 17}, 5))
        EXPECT_FALSE(listed(row.at("excluded_by"), "Adhika masa (Malmas)"))
            << row.at("date").get<std::string>();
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

TEST(MarriageMuhurta, AstaOfJupiterAndVenusAgreesWithSwetest)
{
    // One sunrise a fortnight through 2027 at Delhi: the engine's flags against the angle to
    // the Sun from swetest's own longitudes (10° for Jupiter, 6.3° or 5° retrograde for
    // Venus), three days before the sunrise and three days after the next one included
    const astro::PanchangParts parts{.lagna = false, .varjyam = false, .limbEnds = false};
    int jupiterSeen = 0;
    int venusSeen = 0;
    for (int i = 0; i < 26; ++i) {
        const astro::LocalDate date = astro::addDays({2027, 1, 3}, 14 * i);
        const astro::Panchang p = astro::computePanchang(ephemeris(), date, kDelhi, parts);
        ASSERT_TRUE(p.seasons);
        bool jupiter = false;
        bool venus = false;
        for (const double at : {p.frame.sunrise - 3, p.frame.sunrise, p.frame.nextSunrise + 3}) {
            const auto now = swetest::longitudes(at, "035");
            const auto later = swetest::longitudes(at + 1, "3");
            auto apart = [&](double body) {
                return std::fabs(std::fmod(body - now[0] + 540.0, 360.0) - 180.0);
            };
            const bool venusRetro = std::fmod(later[0] - now[1] + 540.0, 360.0) - 180.0 < 0;
            jupiter = jupiter || apart(now[2]) <= 10;
            venus = venus || apart(now[1]) <= (venusRetro ? 5 : 6.3);
        }
        SCOPED_TRACE(astro::isoDate(date));
        EXPECT_EQ(p.seasons->jupiterCombust, jupiter);
        EXPECT_EQ(p.seasons->venusCombust, venus);
        jupiterSeen += p.seasons->jupiterCombust;
        venusSeen += p.seasons->venusCombust;
    }
    // Jupiter and Venus each set once a year or so: the sample meets both
    EXPECT_GT(jupiterSeen, 0);
    EXPECT_GT(venusSeen, 0);
}

TEST(MarriageMuhurta, VenusRisesForWeddingsWhenAlmanacsSaySo)
{
    // Almanacs had Venus set from 11-12-2025 06:35 to 01-02-2026 18:27 IST, weddings again
    // from 5 February after its three days of infancy (Hindustan, 23-01-2026; Amrit Vichar)
    const astro::PanchangParts parts{.lagna = false, .varjyam = false, .limbEnds = false};
    auto venusSet = [&](const astro::LocalDate &date) {
        return astro::computePanchang(ephemeris(), date, kDelhi, parts).seasons->venusCombust;
    };
    for (const astro::LocalDate date : {astro::LocalDate{2025, 12, 12},
                                        astro::LocalDate{2026, 1, 1}, astro::LocalDate{2026, 1, 20},
                                        astro::LocalDate{2026, 2, 1}, astro::LocalDate{2026, 2, 4}})
        EXPECT_TRUE(venusSet(date)) << astro::isoDate(date);
    for (const astro::LocalDate date :
         {astro::LocalDate{2025, 11, 30}, astro::LocalDate{2026, 2, 5},
          astro::LocalDate{2026, 2, 18}})
        EXPECT_FALSE(venusSet(date)) << astro::isoDate(date);
}

TEST(MarriageMuhurta, AgreesWithThePublishedDelhiListOfEarly2026)
{
    // Marriage muhurtas for Delhi, January to March 2026, as published by Hindustan (New Delhi,
    // 15-11-2025, "59 marriage muhurtas in 2026"), khashkhabar.com ("59 auspicious dates",
    // 2026) and gnttv.com's 2026 list. One of them has 2 March instead of 1 March and adds
    // 4 February: those two count as published for precision only.
    const std::set<std::string> published = {
        "2026-02-05", "2026-02-06", "2026-02-08", "2026-02-10", "2026-02-12",
        "2026-02-14", "2026-02-19", "2026-02-20", "2026-02-21", "2026-02-24",
        "2026-02-25", "2026-02-26", "2026-03-01", "2026-03-03", "2026-03-04",
        "2026-03-07", "2026-03-08", "2026-03-09", "2026-03-11", "2026-03-12"};
    std::set<std::string> anySource = published;
    anySource.insert({"2026-02-04", "2026-03-02"});

    std::set<std::string> open;
    for (const auto &[from, days] :
         {std::pair{astro::LocalDate{2026, 1, 1}, 59}, std::pair{astro::LocalDate{2026, 3, 1}, 31}})
        for (const auto &row : marriageRows(from, days)) {
            const bool excluded = !row.at("excluded_by").empty();
            // a day that passes carries the window its rules hold in; an excluded one none
            EXPECT_EQ(row.contains("windows") && !row.at("windows").empty(), !excluded)
                << row.at("date");
            if (!excluded)
                open.insert(row.at("date").get<std::string>());
        }
    int found = 0;
    for (const auto &date : published)
        found += open.count(date);
    int listed = 0;
    for (const auto &date : open)
        listed += anySource.count(date);
    // 15 of the 20: the rest need rules we do not apply (lagna shuddhi, Bhadra's abode by the
    // Moon's sign, another nakshatra reckoning). 16 of the 20 found are listed somewhere.
    EXPECT_GE(found, 15);
    EXPECT_GE(listed, 16);
    EXPECT_LE(open.size(), 20u);
    // January is closed by Kharmas and the setting of Venus, as in every list
    EXPECT_TRUE(std::none_of(open.begin(), open.end(),
                             [](const std::string &d) { return d.starts_with("2026-01"); }));
}

TEST(MarriageMuhurta, TheCardShowsItsWindowAndTheLimbsOfIt)
{
    // 19-02-2026: Purva Bhadrapada at sunrise, Uttara Bhadrapada from the evening until after
    // the next sunrise; the window runs from its start into the next day
    const astro::Panchang p = astro::computePanchang(
        ephemeris(), {2026, 2, 19}, kDelhi, {.lagna = false, .varjyam = false, .timeline = true});
    ASSERT_EQ(p.nakshatra.index, 24);
    const auto row = marriageRows({2026, 2, 19}, 1).at(0);
    EXPECT_TRUE(row.at("excluded_by").empty());
    EXPECT_EQ(row.at("nakshatra"), "Uttara Bhadrapada");
    const auto &windows = row.at("windows");
    ASSERT_FALSE(windows.empty());
    const readings::LocalClock clock(kDelhi.zone, p.frame.localMidnight, p.frame.nextSunrise);
    // the rules hold from the nakshatra's change to the next sunrise: the first window starts
    // no earlier, the last one runs into the next day, at most to that sunrise
    EXPECT_GE(windows.front().at("from").get<std::string>(), clock.hhmm(p.nakshatra.end));
    EXPECT_LE(windows.back().at("to").get<std::string>(), clock.hhmm(p.frame.nextSunrise));
    EXPECT_EQ(windows.back().at("next_day"), true);
    EXPECT_EQ(row.at("all_day"), false);
    // a window inside the day says so
    const auto inDay = marriageRows({2026, 2, 21}, 1).at(0);
    ASSERT_FALSE(inDay.at("windows").empty());
    EXPECT_EQ(inDay.at("windows").front().at("next_day"), false);
    EXPECT_EQ(inDay.at("windows").front().at("after_midnight"), false);
}

TEST(PanchangTimeline, LimbSpansFollowOneAnotherThroughTheDay)
{
    // Each span starts where the one before it ends, the first holds sunrise and the last the
    // next sunrise; each agrees with the limb searched for on its own at its middle. Without
    // the limbs' own start searches (the finder's way) the first spans start at sunrise.
    const astro::LocalDate dates[] = {{2026, 2, 19}, {2026, 3, 11}, {2027, 6, 30}};
    for (const bool starts : {true, false}) {
        for (const astro::LocalDate &date : dates) {
            const astro::Panchang p = astro::computePanchang(
                ephemeris(), date, kDelhi,
                {.lagna = false, .varjyam = false, .limbEnds = starts, .timeline = true});
            const std::pair<astro::Limb, const std::vector<astro::Span> *> limbs[] = {
                {astro::Limb::Tithi, &p.timeline.tithi},
                {astro::Limb::Nakshatra, &p.timeline.nakshatra},
                {astro::Limb::Yoga, &p.timeline.yoga},
                {astro::Limb::Karana, &p.timeline.karana}};
            for (const auto &[limb, spans] : limbs) {
                SCOPED_TRACE(astro::isoDate(date) + " limb " + std::to_string(int(limb)) +
                             (starts ? " with starts" : " from sunrise"));
                ASSERT_FALSE(spans->empty());
                const bool fromSunrise = !starts && limb != astro::Limb::Nakshatra;
                if (fromSunrise) {
                    EXPECT_EQ(spans->front().start, p.frame.sunrise);
                } else {
                    EXPECT_LT(spans->front().start, p.frame.sunrise);
                }
                EXPECT_GE(spans->back().end, p.frame.nextSunrise);
                for (std::size_t i = 0; i < spans->size(); ++i) {
                    const astro::Span &s = (*spans)[i];
                    if (i > 0) {
                        EXPECT_EQ(s.start, (*spans)[i - 1].end);
                    }
                    const double mid = (std::max(s.start, p.frame.sunrise) +
                                        std::min(s.end, p.frame.nextSunrise)) /
                                       2;
                    const astro::Span alone =
                        astro::limbSpan(ephemeris(), limb, mid, astro::skyAt(ephemeris(), mid));
                    EXPECT_EQ(alone.index, s.index);
                    if (i > 0 || !fromSunrise) {
                        EXPECT_NEAR(alone.start, s.start, 1.0 / 86400);
                    }
                    EXPECT_NEAR(alone.end, s.end, 1.0 / 86400);
                }
            }
        }
    }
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

namespace {

// Minutes from the midnight that opens the card's date; a time flagged as after midnight
// belongs to the next date.
int cardMinutes(const std::string &hhmm, bool nextDate)
{
    return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2)) + (nextDate ? 1440 : 0);
}

struct Span
{
    int from;
    int to;
};

Span cardSpan(const ordered_json &window)
{
    return {cardMinutes(window.at("from"), window.at("after_midnight").get<bool>()),
            cardMinutes(window.at("to"), window.at("next_day").get<bool>())};
}

} // namespace

// What a card recommends never touches what the same card says to avoid: the Muhurta windows
// and the good hours are cut around Rahu Kaal, Yamaganda, Gulika, Dur Muhurtam and Varjyam.
// A window that starts after midnight says so; a day whose rules hold throughout says so.
TEST(MuhurtaCard, NothingRecommendedTouchesAPeriodListedUnderAvoid)
{
    int windows = 0;
    int afterMidnight = 0;
    int allDay = 0;
    for (const auto &place : {kDelhi, kLondon})
        for (const char *activity : {"general", "travel", "business"}) {
            const auto answer = readings::muhurtaAnswer(ephemeris(), activity, {2026, 2, 1}, 40,
                                                        place, Lang::En, kNow);
            for (const auto &row : answer.at("rows")) {
                std::vector<Span> avoid;
                for (const auto &w : row.at("avoid")) {
                    avoid.push_back(cardSpan(w));
                    EXPECT_LT(avoid.back().from, avoid.back().to) << w;
                }
                std::vector<std::pair<std::string, Span>> offered;
                for (const auto &w : row.value("windows", ordered_json::array())) {
                    ++windows;
                    const Span s = cardSpan(w);
                    offered.emplace_back("Muhurta", s);
                    EXPECT_GE(s.to - s.from, 48) << row.at("date"); // one muhurta at least
                    afterMidnight += w.at("after_midnight").get<bool>();
                }
                allDay += row.value("all_day", false);
                for (const auto &w : row.at("good_windows"))
                    offered.emplace_back(w.at("name"), cardSpan(w));
                if (row.contains("abhijit"))
                    offered.emplace_back("Abhijit", Span{cardMinutes(row["abhijit"][0], false),
                                                         cardMinutes(row["abhijit"][1], false)});
                for (const auto &[name, s] : offered)
                    for (const Span &a : avoid)
                        EXPECT_FALSE(s.from < a.to && a.from < s.to)
                            << place.label << " " << activity << " " << row.at("date") << " "
                            << name << " " << s.from << "–" << s.to << " overlaps " << a.from << "–"
                            << a.to << " of " << row.at("avoid")
                            << row.value("windows", ordered_json());
            }
        }
    // the span holds every case: windows, some after midnight, days open throughout
    EXPECT_GT(windows, 0);
    EXPECT_GT(afterMidnight, 0);
    EXPECT_GT(allDay, 0);
}

// Tags say which way a reason pulls: what rules a day out, what counts against it, and the
// rest (in its favour) are told apart.
TEST(MuhurtaCard, ReasonsAgainstADayAreToldApartFromThoseForIt)
{
    const auto rows =
        readings::muhurtaAnswer(ephemeris(), "general", {2026, 2, 1}, 14, kDelhi, Lang::En, kNow)
            .at("rows");
    bool sawCaution = false;
    for (const auto &row : rows) {
        for (const auto &caution : row.at("cautions")) {
            EXPECT_TRUE(listed(row.at("reasons"), caution));
            EXPECT_FALSE(listed(row.at("excluded_by"), caution));
            sawCaution = true;
        }
        EXPECT_FALSE(listed(row.at("cautions"), "Favourable weekday"));
        // Tuesday and Saturday are unfavourable for a general beginning
        if (row.at("vara") == "Tuesday" || row.at("vara") == "Saturday") {
            EXPECT_TRUE(listed(row.at("cautions"), "Unfavourable weekday") ||
                        listed(row.at("excluded_by"), "Unfavourable weekday"))
                << row.at("date");
        }
    }
    EXPECT_TRUE(sawCaution);
}

// The times of a card are in the place's zone, and the answer names it.
TEST(MuhurtaCard, NamesTheZoneOfItsTimes)
{
    EXPECT_EQ(
        readings::muhurtaAnswer(ephemeris(), "general", {2026, 2, 1}, 1, kDelhi, Lang::En, kNow)
            .at("zone"),
        "IST");
    EXPECT_EQ(
        readings::muhurtaAnswer(ephemeris(), "general", {2026, 2, 1}, 1, kLondon, Lang::En, kNow)
            .at("zone"),
        "UTC+00:00");
    EXPECT_EQ(
        readings::muhurtaAnswer(ephemeris(), "general", {2026, 7, 1}, 1, kLondon, Lang::En, kNow)
            .at("zone"),
        "UTC+01:00");
}
