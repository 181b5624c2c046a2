// The shared-sky computations against independent references: published eclipse tables,
// swetest run as a separate program, and the published Samvatsara King and Minister.
#include "astro/dates.h"
#include "astro/mundane.h"
#include "engine/astro/swetest_runner.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace astro;

// Built with default settings on the first call and shared by every test in this file, so the
// ephemeris is set up only once.
Ephemeris &ephemeris()
{
    static Ephemeris e;
    return e;
}

// Delhi with the Asia/Kolkata zone; ingress and year-chart dates are read in its local time, so an
// instant after local midnight lands on the Indian date even when the UT date is still the day
// before.
const Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};

// Julian day at 00:00 UT of a civil date: whole days since the Unix epoch times 86400 seconds,
// converted by jdFromUnix. For 2024-01-01 that is 19723 days, or 1704067200 seconds.
double utcJd(const LocalDate &date)
{
    return jdFromUnix(static_cast<double>(daysFromCivil(date) * 86400));
}

// The inverse of utcJd: flooring the seconds over 86400 picks the UT day that contains the
// instant, so an eclipse at 23:59 UT keeps its date, and floor rather than truncation keeps
// instants before 1970 on the right day.
LocalDate utcDate(double jd)
{
    return civilFromDays(static_cast<std::int64_t>(std::floor(unixFromJd(jd) / 86400)));
}

// Distance in arc-seconds from the nearest multiple of 30°.
double secondsFromSignEdge(double longitude)
{
    // For a longitude in [0, 360) this is the offset into its sign; the min measures to whichever
    // edge is closer, so 29.9997° gives 0.0003°, or 1.08″, and 0.0002° gives 0.72″.
    const double into = std::fmod(longitude, 30.0);
    return std::min(into, 30.0 - into) * 3600.0;
}

// One row of the reference table; rows must stay in time order, because the test pairs them by
// index with the engine's list.
struct Published
{
    LocalDate date; // of greatest eclipse, UT
    EclipseCategory category;
    EclipseKind kind;
};

// NASA's eclipse tables (Espenak) for 2024–2027.
const std::vector<Published> kEclipses2024To2027 = {
    {{2024, 3, 25}, EclipseCategory::Lunar, EclipseKind::Penumbral},
    {{2024, 4, 8}, EclipseCategory::Solar, EclipseKind::Total},
    {{2024, 9, 18}, EclipseCategory::Lunar, EclipseKind::Partial},
    {{2024, 10, 2}, EclipseCategory::Solar, EclipseKind::Annular},
    {{2025, 3, 14}, EclipseCategory::Lunar, EclipseKind::Total},
    {{2025, 3, 29}, EclipseCategory::Solar, EclipseKind::Partial},
    {{2025, 9, 7}, EclipseCategory::Lunar, EclipseKind::Total},
    {{2025, 9, 21}, EclipseCategory::Solar, EclipseKind::Partial},
    {{2026, 2, 17}, EclipseCategory::Solar, EclipseKind::Annular},
    {{2026, 3, 3}, EclipseCategory::Lunar, EclipseKind::Total},
    {{2026, 8, 12}, EclipseCategory::Solar, EclipseKind::Total},
    {{2026, 8, 28}, EclipseCategory::Lunar, EclipseKind::Partial},
    {{2027, 2, 6}, EclipseCategory::Solar, EclipseKind::Annular},
    {{2027, 2, 20}, EclipseCategory::Lunar, EclipseKind::Penumbral},
    {{2027, 7, 18}, EclipseCategory::Lunar, EclipseKind::Penumbral},
    {{2027, 8, 2}, EclipseCategory::Solar, EclipseKind::Total},
    {{2027, 8, 17}, EclipseCategory::Lunar, EclipseKind::Penumbral},
};

// The size check comes first, so a missed or extra eclipse fails at once instead of shifting every
// later pairing. Each row then checks only the UT date of greatest eclipse, its category and its
// kind.
TEST(Eclipses, EveryEclipseOf2024To2027MatchesThePublishedTable)
{
    const auto found = eclipsesBetween(ephemeris(), utcJd({2024, 1, 1}), utcJd({2028, 1, 1}));
    ASSERT_EQ(found.size(), kEclipses2024To2027.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto &want = kEclipses2024To2027[i];
        SCOPED_TRACE(isoDate(want.date));
        EXPECT_EQ(utcDate(found[i].jdUt), want.date);
        EXPECT_EQ(found[i].category, want.category);
        EXPECT_EQ(found[i].kind, want.kind);
    }
}

TEST(Eclipses, GreatestMomentsAgreeWithSwetest)
{
    // swetest prints the Julian day of greatest eclipse at the end of each summary line.
    for (const auto *option : {"-solecl", "-lunecl"}) {
        const auto out = swetest::run(std::string("-b1.1.2024 -n4 -head ") + option);
        const auto category =
            std::string(option) == "-solecl" ? EclipseCategory::Solar : EclipseCategory::Lunar;
        // The search start moves past each eclipse found, so the engine walks the same sequence as
        // swetest's list.
        double t = utcJd({2024, 1, 1});
        std::istringstream in(out);
        int seen = 0;
        for (std::string line; std::getline(in, line);) {
            // Lines that contain neither word are skipped, so only the summary lines are parsed.
            if (line.find("eclipse") == std::string::npos &&
                line.find("solar") == std::string::npos)
                continue;
            // The field after the last tab is read as a Julian day; std::stod throws if it is not
            // a number, which fails the test.
            const double reference = std::stod(line.substr(line.find_last_of('\t') + 1));
            const auto e = ephemeris().eclipse(category, t);
            // 1.0 / 86400 of a day is one second of time.
            EXPECT_NEAR(e.jdUt, reference, 1.0 / 86400) << line;
            // One day past the found maximum is enough to step over this eclipse without skipping
            // the next one of the same category.
            t = e.jdUt + 1;
            ++seen;
        }
        // Without this count a parse that matched no lines would pass silently.
        EXPECT_EQ(seen, 4) << out;
    }
}

// From 2024-04-11 the solar eclipse three days back must win over the lunar one in September; from
// 2024-09-15 the lunar eclipse three days ahead must win over the one in April.
TEST(Eclipses, NearestLooksBothWays)
{
    // Three days after the total solar eclipse of 2024-04-08, before the next one.
    const auto after = nearestEclipse(ephemeris(), utcJd({2024, 4, 11}));
    EXPECT_EQ(utcDate(after.jdUt), (LocalDate{2024, 4, 8}));
    const auto before = nearestEclipse(ephemeris(), utcJd({2024, 9, 15}));
    EXPECT_EQ(utcDate(before.jdUt), (LocalDate{2024, 9, 18}));
    EXPECT_EQ(before.category, EclipseCategory::Lunar);
}

TEST(MeshaSankranti, SunIsAtZeroDegreesWithinAnArcSecond)
{
    // The years run from 1801 to 2398; in each, the result must fall in April, UT, of that same
    // year.
    for (int year : {1801, 1900, 1975, 2024, 2025, 2100, 2250, 2398}) {
        const double jd = meshaSankranti(ephemeris(), year);
        const double sun = swetest::longitudes(jd, "0").front();
        EXPECT_LT(secondsFromSignEdge(sun), 1.0) << year << ": " << sun;
        EXPECT_EQ(utcDate(jd).year, year);
        EXPECT_EQ(utcDate(jd).month, 4);
    }
}

TEST(Ingress, SlowPlanetsEnterTheirNextSignOnThePublishedDays)
{
    struct Case
    {
        Body body;
        LocalDate from;
        int sign;
        LocalDate date; // in India
    };
    // Lahiri ingresses as Indian almanacs gave them; the third turns back into Mithuna.
    for (const auto &c : {Case{Body::Saturn, {2025, 1, 1}, 11, {2025, 3, 29}},
                          Case{Body::Jupiter, {2025, 1, 1}, 2, {2025, 5, 14}},
                          Case{Body::Jupiter, {2025, 11, 1}, 2, {2025, 12, 5}},
                          Case{Body::Rahu, {2025, 1, 1}, 10, {2025, 5, 18}}}) {
        const auto ingress = nextIngress(ephemeris(), c.body, utcJd(c.from));
        // nextIngress may return nothing; stopping here keeps the next lines from reading an empty
        // result.
        ASSERT_TRUE(ingress);
        SCOPED_TRACE(isoDate(c.date));
        EXPECT_EQ(ingress->sign, c.sign);
        // The date is taken in Delhi local time, to match the almanacs.
        EXPECT_EQ(localDateOf(kDelhi, ingress->jdUt), c.date);
        // swetest puts the planet on the sign's edge at that instant.
        const char *code = c.body == Body::Saturn ? "6" : c.body == Body::Jupiter ? "5" : "m";
        // The swetest check pins the instant, not only the day: the planet must lie within one
        // arc-second of a sign edge.
        EXPECT_LT(secondsFromSignEdge(swetest::longitudes(ingress->jdUt, code).front()), 1.0);
    }
}

TEST(YearChart, KingAndMinisterMatchThePublishedSamvatsara)
{
    struct Case
    {
        int year;
        LocalDate pratipada;
        Body king;
        Body minister;
    };
    // Vikram Samvat 2081 (Mangal, Shani), 2082 (Surya, Surya), 2083 (Guru, Mangal).
    for (const auto &c : {Case{2024, {2024, 4, 9}, Body::Mars, Body::Saturn},
                          Case{2025, {2025, 3, 30}, Body::Sun, Body::Sun},
                          Case{2026, {2026, 3, 19}, Body::Jupiter, Body::Mars}}) {
        // The pratipada date and both rulers are checked for each Gregorian year, cast for Delhi.
        const auto chart = yearChart(ephemeris(), c.year, kDelhi);
        SCOPED_TRACE(c.year);
        EXPECT_EQ(chart.pratipadaDate, c.pratipada);
        EXPECT_EQ(chart.king, c.king);
        EXPECT_EQ(chart.minister, c.minister);
    }
}

TEST(Conjunctions, PairPlanetsWithinTheOrbButNeverTheNodes)
{
    // 2025-03-29: six bodies crowd Meena around the solar eclipse.
    const auto sky = skyState(ephemeris(), utcJd({2025, 3, 29}) + 0.5);
    const auto found = conjunctions(sky);
    ASSERT_FALSE(found.empty());
    for (const auto &c : found) {
        // Every pair must lie inside the orb, and no pair may be Rahu with Ketu.
        EXPECT_LT(c.orb, kConjunctionOrb);
        EXPECT_FALSE((c.a == Body::Rahu || c.a == Body::Ketu) &&
                     (c.b == Body::Rahu || c.b == Body::Ketu));
    }
    // The pairs must come back sorted from closest to widest orb.
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                               [](const auto &a, const auto &b) { return a.orb < b.orb; }));
    // The sky is indexed by the Body enum's value; the test expects Rahu's entry to show no
    // retrograde motion on this date.
    EXPECT_FALSE(sky[static_cast<int>(Body::Rahu)].retrograde);
}

} // namespace
