// Day divisions by weekday on a made-up day: sunrise 06:00, sunset 18:00, next sunrise
// 06:00, so every period lands on a round time.
#include "astro/dates.h"
#include "astro/day.h"
#include "astro/kundli.h"
#include "astro/muhurta.h"
#include "astro/panchang.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace astro;

constexpr double kHour = 1.0 / 24;

DayFrame evenDay(int weekday)
{
    DayFrame f;
    f.weekday = weekday;
    f.sunrise = 100 + 6 * kHour;
    f.sunset = 100 + 18 * kHour;
    f.nextSunrise = 101 + 6 * kHour;
    return f;
}

double hourOf(double jd)
{
    return (jd - 100) * 24;
}

TEST(DayRules, InauspiciousEighthsFollowTheWeekdayTables)
{
    struct Case
    {
        int weekday;
        double rahu, yamaganda, gulika; // start hours
    };
    // Rahu Kaal: Mon 7:30, Sat 9:00, Fri 10:30, Wed 12:00, Thu 13:30, Tue 15:00, Sun 16:30.
    const Case cases[] = {{0, 16.5, 12.0, 15.0}, {1, 7.5, 10.5, 13.5}, {2, 15.0, 9.0, 12.0},
                          {3, 12.0, 7.5, 10.5},  {4, 13.5, 6.0, 9.0},  {5, 10.5, 15.0, 7.5},
                          {6, 9.0, 13.5, 6.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.weekday);
        const DayPeriods p = dayPeriods(evenDay(c.weekday));
        EXPECT_NEAR(hourOf(p.rahuKaal.start), c.rahu, 1e-9);
        EXPECT_NEAR(hourOf(p.rahuKaal.end), c.rahu + 1.5, 1e-9);
        EXPECT_NEAR(hourOf(p.yamaganda.start), c.yamaganda, 1e-9);
        EXPECT_NEAR(hourOf(p.gulika.start), c.gulika, 1e-9);
        // Abhijit: the eighth of fifteen day muhurtas, 11:36 – 12:24 on an even day
        EXPECT_NEAR(hourOf(p.abhijit.start), 11.6, 1e-9);
        EXPECT_NEAR(hourOf(p.abhijit.end), 12.4, 1e-9);
        // Pradosh: a fifth of the night from sunset
        EXPECT_NEAR(hourOf(p.pradosh.end), 18 + 2.4, 1e-9);
    }
}

TEST(DayRules, DurMuhurtamByWeekday)
{
    // start hours of each window; a day muhurta is 48 minutes
    const std::vector<std::vector<double>> expected = {
        {6 + 13 * 0.8}, {6 + 8 * 0.8, 6 + 11 * 0.8}, {6 + 3 * 0.8, 18 + 6 * 0.8},
        {6 + 7 * 0.8},  {6 + 5 * 0.8, 6 + 11 * 0.8}, {6 + 3 * 0.8, 6 + 8 * 0.8},
        {6.0}};
    for (int w = 0; w < 7; ++w) {
        SCOPED_TRACE(w);
        const DayPeriods p = dayPeriods(evenDay(w));
        ASSERT_EQ(p.durMuhurtam.size(), expected[w].size());
        for (std::size_t i = 0; i < expected[w].size(); ++i)
            EXPECT_NEAR(hourOf(p.durMuhurtam[i].start), expected[w][i], 1e-9);
    }
    // Saturday's is the first two muhurtas together
    EXPECT_NEAR(hourOf(dayPeriods(evenDay(6)).durMuhurtam[0].end), 7.6, 1e-9);
}

TEST(DayRules, ChoghadiyaStartsByWeekdayAndRepeatsItsFirstAtTheEnd)
{
    using K = ChoghadiyaKind;
    const K dayFirst[] = {K::Udveg, K::Amrit, K::Rog, K::Labh, K::Shubh, K::Chal, K::Kaal};
    const K nightFirst[] = {K::Shubh, K::Chal, K::Kaal, K::Udveg, K::Amrit, K::Rog, K::Labh};
    for (int w = 0; w < 7; ++w) {
        SCOPED_TRACE(w);
        const auto day = choghadiyas(evenDay(w), false);
        const auto night = choghadiyas(evenDay(w), true);
        ASSERT_EQ(day.size(), 8u);
        ASSERT_EQ(night.size(), 8u);
        EXPECT_EQ(day.front().kind, dayFirst[w]);
        EXPECT_EQ(day.back().kind, dayFirst[w]);
        EXPECT_EQ(night.front().kind, nightFirst[w]);
        EXPECT_NEAR(hourOf(day[1].window.start), 7.5, 1e-9);
        EXPECT_NEAR(hourOf(night.back().window.end), 30, 1e-9);
    }
    // Sunday's day sequence in full
    const auto sunday = choghadiyas(evenDay(0), false);
    const K order[] = {K::Udveg, K::Chal, K::Labh, K::Amrit, K::Kaal, K::Shubh, K::Rog, K::Udveg};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sunday[i].kind, order[i]);
}

TEST(DayRules, HorasStartWithTheWeekdayLordAndLeadIntoTheNextDay)
{
    for (int w = 0; w < 7; ++w) {
        const auto h = horas(evenDay(w));
        ASSERT_EQ(h.size(), 24u);
        EXPECT_EQ(h.front().lord, weekdayLord(w));
        EXPECT_FALSE(h[11].night);
        EXPECT_TRUE(h[12].night);
        // the 25th hora would be the next day's lord: three places on in the order
        static constexpr Body kOrder[] = {Body::Saturn, Body::Jupiter, Body::Mars, Body::Sun,
                                          Body::Venus,  Body::Mercury, Body::Moon};
        int at = 0;
        while (kOrder[at] != h[23].lord)
            ++at;
        EXPECT_EQ(kOrder[(at + 1) % 7], weekdayLord((w + 1) % 7));
    }
    // Sunday: Sun, Venus, Mercury, Moon, Saturn …
    const auto sunday = horas(evenDay(0));
    EXPECT_EQ(sunday[1].lord, Body::Venus);
    EXPECT_EQ(sunday[4].lord, Body::Saturn);
}

TEST(DayRules, VarjyamStartsAtTheTyajyaGhati)
{
    // Ashwini: 50th ghati of 60; Rohini: 40th; a 60-hour nakshatra makes ghatis hours
    const Window ashwini = varjyamOf(0, 0, 60 * kHour);
    EXPECT_NEAR(ashwini.start / kHour, 50, 1e-9);
    EXPECT_NEAR(ashwini.end / kHour, 54, 1e-9);
    EXPECT_NEAR(varjyamOf(3, 0, 60 * kHour).start / kHour, 40, 1e-9);
}

TEST(DayRules, KaranaNamesCycleWithFixedOnesAtTheEdges)
{
    EXPECT_EQ(karanaName(0), 0);   // Kimstughna
    EXPECT_EQ(karanaName(1), 1);   // Bava
    EXPECT_EQ(karanaName(7), 7);   // Vishti
    EXPECT_EQ(karanaName(8), 1);   // Bava again
    EXPECT_EQ(karanaName(56), 7);  // the last Vishti
    EXPECT_EQ(karanaName(57), 8);  // Shakuni
    EXPECT_EQ(karanaName(59), 10); // Naga
}

TEST(Dasha, BalanceOfTheBirthNakshatraThenTheFullCycle)
{
    // Moon a quarter into Bharani (Venus, 20 years): 15 years of Venus left
    const double moon = 13.0 + 1.0 / 3 + (40.0 / 3) / 4;
    const auto d = vimshottari(2451545.0, moon);
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[0].lord, Body::Venus);
    EXPECT_NEAR((d[0].end - d[0].start) / 365.25, 15.0, 1e-9);
    EXPECT_EQ(d[1].lord, Body::Sun);
    EXPECT_EQ(d[8].lord, Body::Ketu);
    for (std::size_t i = 1; i < d.size(); ++i)
        EXPECT_DOUBLE_EQ(d[i].start, d[i - 1].end);
    // at the very start of a nakshatra the nine periods make the full 120 years
    const auto whole = vimshottari(0, 0);
    EXPECT_NEAR((whole.back().end - whole.front().start) / 365.25, 120.0, 1e-9);
}

PlanetPlace at(Body body, double longitude, int lagnaSign)
{
    PlanetPlace p;
    p.body = body;
    p.longitude = longitude;
    p.sign = static_cast<int>(longitude / 30);
    p.house = (p.sign - lagnaSign + 12) % 12 + 1;
    return p;
}

Chart chartWith(int lagnaSign, std::vector<std::pair<Body, double>> planets)
{
    Chart c;
    c.lagnaSign = lagnaSign;
    for (auto [b, lon] : planets)
        c.planets.push_back(at(b, lon, lagnaSign));
    return c;
}

TEST(Doshas, ManglikKaalSarpAndSadeSati)
{
    // every planet between Rahu (10°) and Ketu (190°): Kaal Sarp
    auto hemmed = chartWith(0, {{Body::Sun, 20},
                                {Body::Moon, 40},
                                {Body::Mars, 100},
                                {Body::Mercury, 30},
                                {Body::Jupiter, 150},
                                {Body::Venus, 60},
                                {Body::Saturn, 180},
                                {Body::Rahu, 10},
                                {Body::Ketu, 190}});
    EXPECT_TRUE(hasKaalSarp(hemmed));
    EXPECT_TRUE(isManglik(hemmed)); // Mars in Karka: the 4th house from Mesha
    auto free = hemmed;
    free.planets[6] = at(Body::Saturn, 200, 0);
    EXPECT_FALSE(hasKaalSarp(free));
    free.planets[2] = at(Body::Mars, 130, 0); // Simha: the 5th
    EXPECT_FALSE(isManglik(free));
    // Sade Sati: Saturn in the 12th, 1st or 2nd sign from the Moon, across Meena–Mesha
    EXPECT_TRUE(inSadeSati(0, 11));
    EXPECT_TRUE(inSadeSati(11, 0));
    EXPECT_TRUE(inSadeSati(5, 5));
    EXPECT_FALSE(inSadeSati(5, 8));
    EXPECT_FALSE(inSadeSati(0, 10));
}

Panchang dayWith(int tithi, int nakshatra, int yoga, int karana, int weekday)
{
    Panchang p;
    p.frame = evenDay(weekday);
    p.tithi = {tithi, 0, 0};
    p.nakshatra = {nakshatra, 0, 0};
    p.yoga = {yoga, 0, 0};
    p.karana = {karana, 0, 0};
    p.periods = dayPeriods(p.frame);
    return p;
}

bool hasReason(const DayScore &s, ReasonKind kind)
{
    for (const auto &r : s.reasons)
        if (r.kind == kind)
            return true;
    return false;
}

TEST(MuhurtaRules, ScoresFollowTheActivityRules)
{
    const Activity &marriage = activity("marriage");
    // Rohini, Shukla Panchami, Thursday, Siddhi yoga, Bava karana: all favourable
    const DayScore good = scoreDay(marriage, dayWith(4, 3, 15, 1, 4));
    // Ardra, Shukla Chaturthi (rikta), Tuesday, Vyatipata, Vishti
    const DayScore bad = scoreDay(marriage, dayWith(3, 5, 16, 7, 2));
    EXPECT_GT(good.score, 75);
    EXPECT_LT(bad.score, 30);
    EXPECT_TRUE(hasReason(good, ReasonKind::GoodNakshatra));
    EXPECT_TRUE(hasReason(good, ReasonKind::WaxingMoon));
    for (auto kind : {ReasonKind::HarshNakshatra, ReasonKind::RiktaTithi, ReasonKind::BadWeekday,
                      ReasonKind::BadYoga, ReasonKind::Bhadra})
        EXPECT_TRUE(hasReason(bad, kind)) << static_cast<int>(kind);
    // Wednesday's Rahu Kaal (12:00–13:30) covers Abhijit but Wednesday takes no Abhijit;
    // on other days the rule adds its reason
    EXPECT_FALSE(
        hasReason(scoreDay(marriage, dayWith(4, 3, 15, 1, 3)), ReasonKind::AbhijitInRahuKaal));
    EXPECT_TRUE(hasReason(good, ReasonKind::AbhijitClear));
    // Amavasya outweighs a rikta tithi
    EXPECT_TRUE(hasReason(scoreDay(marriage, dayWith(29, 3, 15, 1, 4)), ReasonKind::Amavasya));
}

TEST(MuhurtaRules, ActivitiesDifferAndUnknownKeysScoreAsGeneral)
{
    EXPECT_EQ(activity("no-such-thing").key, "general");
    EXPECT_EQ(activity("griha_pravesh").key, "griha_pravesh");
    // Shravana (21) favours travel but not griha pravesh
    const Panchang day = dayWith(4, 21, 15, 1, 1);
    EXPECT_GT(scoreDay(activity("travel"), day).score,
              scoreDay(activity("griha_pravesh"), day).score);
    // Sunday is to be avoided for moving house only
    EXPECT_TRUE(hasReason(scoreDay(activity("griha_pravesh"), dayWith(4, 3, 15, 1, 0)),
                          ReasonKind::BadWeekday));
    EXPECT_FALSE(
        hasReason(scoreDay(activity("travel"), dayWith(4, 3, 15, 1, 0)), ReasonKind::BadWeekday));
    std::vector<std::string> keys;
    for (const auto &a : activities())
        keys.push_back(a.key);
    for (const char *needed : {"general", "marriage", "business", "griha_pravesh", "travel",
                               "vehicle", "property", "education"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), needed), keys.end()) << needed;
}

TEST(MuhurtaRules, ExclusionsCapTheScoreAndNameTheirReason)
{
    struct Case
    {
        const char *activity;
        int tithi, nakshatra, weekday;
        std::optional<Seasons> seasons;
        std::optional<ReasonKind> stop; // none: the day stays open
    };
    const Seasons open{.lunarMonth = 9};
    const Case cases[] = {
        // Rohini, Shukla Panchami, Thursday: open for marriage in Pausha
        {"marriage", 4, 3, 4, open, std::nullopt},
        {"marriage", 19, 3, 4, open, std::nullopt},                    // Krishna Panchami
        {"marriage", 26, 3, 4, open, std::nullopt},                    // Krishna Dwadashi
        {"marriage", 27, 3, 4, open, ReasonKind::LateKrishnaPaksha},   // Krishna Trayodashi
        {"travel", 27, 3, 4, open, std::nullopt},                      // no limit for travel
        {"marriage", 4, 21, 4, open, ReasonKind::NakshatraNotAllowed}, // Shravana
        {"marriage", 4, 3, 4, Seasons{.lunarMonth = 3}, std::nullopt}, // Ashadha Shukla 5
        {"marriage", 10, 3, 4, Seasons{.lunarMonth = 3}, ReasonKind::Chaturmas},
        // an adhika Ashadha comes before Devshayani: not Chaturmas, but Malmas
        {"marriage", 10, 3, 4, Seasons{.lunarMonth = 3, .adhika = true}, ReasonKind::AdhikaMasa},
        {"travel", 10, 3, 4, Seasons{.lunarMonth = 3, .adhika = true}, std::nullopt},
        {"marriage", 25, 3, 4, Seasons{.lunarMonth = 5}, ReasonKind::Chaturmas},
        {"marriage", 8, 3, 4, Seasons{.lunarMonth = 7}, ReasonKind::RiktaTithi}, // Navami
        {"griha_pravesh", 4, 3, 4, Seasons{.lunarMonth = 7}, ReasonKind::Chaturmas},
        {"marriage", 11, 3, 4, Seasons{.lunarMonth = 7}, std::nullopt}, // after Prabodhini
        {"marriage", 4, 3, 4, Seasons{.lunarMonth = 9, .jupiterCombust = true},
         ReasonKind::JupiterCombust},
        {"griha_pravesh", 4, 3, 4, Seasons{.lunarMonth = 9, .venusCombust = true},
         ReasonKind::VenusCombust},
        {"vehicle", 4, 3, 4, Seasons{.lunarMonth = 9, .venusCombust = true}, std::nullopt},
        {"griha_pravesh", 4, 3, 0, open, ReasonKind::BadWeekday},
        {"general", 29, 3, 4, open, ReasonKind::Amavasya},
        {"business", 13, 3, 4, open, ReasonKind::RiktaTithi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.activity << " tithi " << c.tithi << " nakshatra "
                                        << c.nakshatra << " weekday " << c.weekday);
        Panchang day = dayWith(c.tithi, c.nakshatra, 15, 1, c.weekday);
        day.seasons = c.seasons;
        const DayScore s = scoreDay(activity(c.activity), day);
        EXPECT_EQ(s.excluded, c.stop.has_value());
        if (!c.stop)
            continue;
        EXPECT_LE(s.score, kExcludedCeiling);
        EXPECT_TRUE(std::any_of(s.reasons.begin(), s.reasons.end(),
                                [&](const Reason &r) { return r.kind == *c.stop && r.excludes; }));
    }
    // Kharmas reads the Sun: in Dhanu at sunrise, or entering it before the next sunrise
    Panchang day = dayWith(4, 3, 15, 1, 4);
    day.sunriseSky.sun = {239.6, 1.0};
    EXPECT_TRUE(hasReason(scoreDay(activity("marriage"), day), ReasonKind::Kharmas));
    EXPECT_FALSE(hasReason(scoreDay(activity("travel"), day), ReasonKind::Kharmas));
    day.sunriseSky.sun = {238.0, 1.0};
    EXPECT_FALSE(hasReason(scoreDay(activity("marriage"), day), ReasonKind::Kharmas));
}

// A span of the made-up day in hours from its midnight (sunrise 6, next sunrise 30).
Span hours(int index, double from, double to)
{
    return {index, 100 + from * kHour, 100 + to * kHour};
}

// Thursday, Siddhi yoga all day; the given tithis, nakshatras and karanas.
Panchang dayThrough(std::vector<Span> tithi, std::vector<Span> nakshatra, std::vector<Span> karana)
{
    Panchang day =
        dayWith(tithi.front().index, nakshatra.front().index, 15, karana.front().index, 4);
    day.timeline = {tithi, nakshatra, {hours(15, 0, 40)}, karana};
    return day;
}

TEST(MuhurtaWindows, TheDayTakesItsBestWindowWhereEveryRuleHolds)
{
    struct Case
    {
        const char *what;
        Panchang day;
        double from, to; // the window, hours
        Limbs limbs;     // of its best piece
    };
    // Karanas 4 Taitila, 7 Vishti, 8 Bava, 9 Balava; nakshatras 24 Purva and 25 Uttara
    // Bhadrapada, 3 Rohini; tithis 2 Shukla Tritiya, 5 Shashthi, 6 Saptami, 8 Navami.
    const Case cases[] = {
        {"an allowed nakshatra from the evening",
         dayThrough({hours(2, 0, 40)}, {hours(24, 0, 20.5), hours(25, 20.5, 40)},
                    {hours(4, 0, 40)}),
         20.5, 30, Limbs{2, 25, 15, 4}},
        {"Bhadra over the morning, a harmless karana change later",
         dayThrough({hours(2, 0, 40)}, {hours(3, 0, 40)},
                    {hours(7, 0, 14), hours(8, 14, 22), hours(9, 22, 40)}),
         14, 30, Limbs{2, 3, 15, 8}},
        {"a Rikta tithi until the night",
         dayThrough({hours(8, 0, 26), hours(9, 26, 40)}, {hours(3, 0, 40)}, {hours(4, 0, 40)}), 26,
         30, Limbs{9, 3, 15, 4}},
        {"two open tithis: the window holds both, the favoured one gives the limbs",
         dayThrough({hours(5, 0, 18), hours(6, 18, 40)}, {hours(3, 0, 40)}, {hours(4, 0, 40)}), 6,
         30, Limbs{6, 3, 15, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DayScore s = scoreDay(activity("marriage"), c.day);
        EXPECT_FALSE(s.excluded);
        EXPECT_GT(s.score, kExcludedCeiling);
        EXPECT_NEAR(hourOf(s.window.start), c.from, 1e-6);
        EXPECT_NEAR(hourOf(s.window.end), c.to, 1e-6);
        EXPECT_EQ(s.limbs.tithi, c.limbs.tithi);
        EXPECT_EQ(s.limbs.nakshatra, c.limbs.nakshatra);
        EXPECT_EQ(s.limbs.karana, c.limbs.karana);
        for (const Reason &r : s.reasons)
            EXPECT_FALSE(r.excludes) << static_cast<int>(r.kind);
    }
}

TEST(MuhurtaWindows, AWindowShorterThanOneMuhurtaIsNotOffered)
{
    // Rohini only for the last minutes before the next sunrise, Ardra before
    for (const int minutes : {47, 49}) {
        SCOPED_TRACE(minutes);
        const double change = 30 - minutes / 60.0;
        const DayScore s =
            scoreDay(activity("marriage"),
                     dayThrough({hours(2, 0, 40)}, {hours(5, 0, change), hours(3, change, 40)},
                                {hours(4, 0, 40)}));
        EXPECT_EQ(s.excluded, minutes < 48);
        EXPECT_EQ(hasReason(s, ReasonKind::ShortWindow), minutes < 48);
        EXPECT_EQ(s.score <= kExcludedCeiling, minutes < 48);
    }
    // Bhadra over every minute of the day rules it out with its own reason, not a short window
    const DayScore bhadra = scoreDay(
        activity("general"), dayThrough({hours(2, 0, 40)}, {hours(3, 0, 40)}, {hours(7, 0, 40)}));
    EXPECT_TRUE(bhadra.excluded);
    EXPECT_TRUE(hasReason(bhadra, ReasonKind::Bhadra));
    EXPECT_FALSE(hasReason(bhadra, ReasonKind::ShortWindow));
}

TEST(MuhurtaWindows, DayWideStopsKeepTheReasonsOfTheBestAttempt)
{
    // Kharmas closes the whole day; its best attempt is the evening's Uttara Bhadrapada, so
    // the nakshatra of the morning is not among the stops
    Panchang day =
        dayThrough({hours(2, 0, 40)}, {hours(24, 0, 20.5), hours(25, 20.5, 40)}, {hours(4, 0, 40)});
    day.sunriseSky.sun = {245.0, 1.0};
    const DayScore s = scoreDay(activity("marriage"), day);
    EXPECT_TRUE(s.excluded);
    EXPECT_LE(s.score, kExcludedCeiling);
    std::vector<ReasonKind> stops;
    for (const Reason &r : s.reasons)
        if (r.excludes)
            stops.push_back(r.kind);
    EXPECT_EQ(stops, std::vector<ReasonKind>{ReasonKind::Kharmas});
    EXPECT_EQ(s.limbs.nakshatra, 25);
    // travel has no seasonal stops: the same day passes for it
    EXPECT_FALSE(scoreDay(activity("travel"), day).excluded);
}

TEST(MuhurtaRules, AnHourInRahuKaalIsNeverGreen)
{
    Panchang day = dayWith(4, 3, 15, 1, 1);
    day.frame.date = {2024, 1, 1};
    day.dayChoghadiya = choghadiyas(day.frame, false);
    day.nightChoghadiya = choghadiyas(day.frame, true);
    day.horas = horas(day.frame);
    day.tithi.end = day.nakshatra.end = 1000;
    for (const auto &h : day.horas) {
        const SlotVerdict v = judgeSlot(day, h);
        if (h.window.overlaps(day.periods.rahuKaal)) {
            EXPECT_NE(v.band, Band::Green);
            EXPECT_TRUE(
                std::any_of(v.factors.begin(), v.factors.end(), [](const SlotFactorValue &f) {
                    return f.factor == SlotFactor::Kaal && !f.good;
                }));
        }
    }
}

} // namespace
