// When a birth chart's values change around the birth time, checked against swetest's own
// positions two seconds either side of each change the engine finds, and against the dasha
// module for the periods.
#include "astro/birth_windows.h"
#include "astro/dasha.h"
#include "astro/dates.h"
#include "astro/sky.h"
#include "astro/varga.h"
#include "engine/astro/swetest_runner.h"

#include <gtest/gtest.h>

namespace {

using namespace astro;

constexpr double kSecond = 1.0 / 86400.0;

Ephemeris &ephemeris()
{
    static Ephemeris e;
    return e;
}

struct Birth
{
    const char *what;
    double jd; // UT
    double latitude;
    double longitude;
};

double utJd(int y, int m, int d, int h, int mi, int s = 0)
{
    return jdFromUnix(static_cast<double>(daysFromCivil({y, m, d}) * 86400 + h * 3600 + mi * 60 + s));
}

// The value a window speaks of, read from swetest's sky at jd.
int valueBySwetest(BirthValue value, double jd, const Birth &b)
{
    if (value == BirthValue::Lagna || value == BirthValue::NavamsaLagna) {
        const double asc = swetest::ascendant(jd, b.latitude, b.longitude);
        return value == BirthValue::Lagna ? signOf(asc) : vargaSign(9, asc);
    }
    const double moon = swetest::longitudes(jd, "1")[0];
    const int nakshatra = static_cast<int>(moon / kNakshatraSpan);
    switch (value) {
    case BirthValue::MoonSign:
        return signOf(moon);
    case BirthValue::Nakshatra:
        return nakshatra;
    case BirthValue::Pada:
        return static_cast<int>(std::fmod(moon, kNakshatraSpan) / (kNakshatraSpan / 4));
    case BirthValue::Mahadasha:
        return static_cast<int>(nakshatraLord(nakshatra));
    default:
        break;
    }
    // The antardasha running at a birth at jd, as the dasha tree lays it out.
    const auto maha = dashaPeriods(DashaSystem::Vimshottari, jd, moon).front();
    const auto antar = dashaSubPeriods(DashaSystem::Vimshottari, maha).front();
    return static_cast<int>(dashaPlanet(DashaSystem::Vimshottari, antar.lord));
}

std::vector<Birth> births()
{
    std::vector<Birth> out = {
        {"Delhi, 05-01-1990 08:30 IST", utJd(1990, 1, 5, 3, 0), 28.6139, 77.2090},
        {"London, 13-07-1985 17:45 BST", utJd(1985, 7, 13, 16, 45), 51.5074, -0.1278},
    };
    // Chennai, 40 seconds after the ascendant enters its sign.
    Birth edge{"Chennai, 40 s after a sign rises", utJd(2001, 3, 21, 1, 0), 13.0827, 80.2707};
    const auto chart = birthChart(ephemeris(), edge.jd, edge.latitude, edge.longitude);
    const auto lagna = birthWindows(ephemeris(), chart, edge.latitude, edge.longitude).front();
    edge.jd = lagna.after->jd + 40 * kSecond;
    out.push_back(edge);
    return out;
}

TEST(BirthWindows, EachChangeIsWhereSwetestsSkyChangesTheValue)
{
    for (const auto &b : births()) {
        SCOPED_TRACE(b.what);
        const auto chart = birthChart(ephemeris(), b.jd, b.latitude, b.longitude);
        const auto windows = birthWindows(ephemeris(), chart, b.latitude, b.longitude);
        ASSERT_EQ(windows.size(), 7u);
        for (const auto &w : windows) {
            SCOPED_TRACE(static_cast<int>(w.value));
            EXPECT_EQ(valueBySwetest(w.value, b.jd, b), w.atBirth);
            ASSERT_TRUE(w.before && w.after) << "every value changes within the search";
            EXPECT_LT(w.before->jd, b.jd);
            EXPECT_GT(w.after->jd, b.jd);
            for (const auto &c : {*w.before, *w.after}) {
                // Within two seconds of the instant found, swetest's sky shows both sides.
                EXPECT_EQ(valueBySwetest(w.value, c.jd - 2 * kSecond, b), c.from);
                EXPECT_EQ(valueBySwetest(w.value, c.jd + 2 * kSecond, b), c.to);
                EXPECT_NE(c.from, c.to);
            }
        }
    }
}

TEST(BirthWindows, ABirthJustAfterASignRisesHoldsOnlySecondsBack)
{
    const Birth edge = births().back();
    const auto chart = birthChart(ephemeris(), edge.jd, edge.latitude, edge.longitude);
    const auto lagna = birthWindows(ephemeris(), chart, edge.latitude, edge.longitude).front();
    ASSERT_TRUE(lagna.before);
    EXPECT_NEAR((edge.jd - lagna.before->jd) / kSecond, 40, 2);
    EXPECT_EQ(lagna.before->to, chart.lagnaSign);
    EXPECT_EQ(lagna.before->from, (chart.lagnaSign + 11) % 12);
}

TEST(ChangesAround, TheAscendantRisesSignAfterSignAndNineNavamsasEach)
{
    const Birth b = births().front();
    const auto day = changesAround(ephemeris(), b.jd, b.latitude, b.longitude, 0.5);
    std::vector<SpanChange> signs;
    std::vector<SpanChange> navamsas;
    for (const auto &c : day) {
        if (c.value == BirthValue::Lagna)
            signs.push_back(c);
        if (c.value == BirthValue::NavamsaLagna)
            navamsas.push_back(c);
    }
    // A day of 24 hours is a little more than a sidereal day: 12 or 13 risings.
    ASSERT_GE(signs.size(), 12u);
    ASSERT_LE(signs.size(), 13u);
    for (std::size_t i = 0; i < signs.size(); ++i) {
        EXPECT_EQ(signs[i].change.to, (signs[i].change.from + 1) % 12);
        if (i > 0) {
            EXPECT_EQ(signs[i].change.from, signs[i - 1].change.to);
            const auto inside = std::count_if(navamsas.begin(), navamsas.end(), [&](const auto &n) {
                return n.change.jd > signs[i - 1].change.jd && n.change.jd <= signs[i].change.jd;
            });
            EXPECT_EQ(inside, 9) << "navamsas between two risings";
        }
    }
    for (std::size_t i = 1; i < day.size(); ++i)
        EXPECT_LE(day[i - 1].change.jd, day[i].change.jd);

    // Two hours either side is the same list, cut.
    const auto near = changesAround(ephemeris(), b.jd, b.latitude, b.longitude, 2.0 / 24);
    std::vector<SpanChange> cut;
    for (const auto &c : day)
        if (std::abs(c.change.jd - b.jd) <= 2.0 / 24)
            cut.push_back(c);
    ASSERT_EQ(near.size(), cut.size());
    for (std::size_t i = 0; i < near.size(); ++i) {
        EXPECT_EQ(near[i].value, cut[i].value);
        EXPECT_NEAR(near[i].change.jd, cut[i].change.jd, kSecond);
    }
}

TEST(ChangesAround, PlanetsAndTheMoonChangeSignWhereSwetestSays)
{
    // By swetest, the Sun enters Makara (sidereal) about 21:05 UT on 14-01-2024, and the Moon
    // Meena the next evening.
    struct Case
    {
        double jd;
        BirthValue value;
        Body body;
    };
    for (const Case &c : {Case{utJd(2024, 1, 14, 21, 0), BirthValue::PlanetSign, Body::Sun},
                          Case{utJd(2024, 1, 15, 19, 0), BirthValue::MoonSign, Body::Moon}}) {
        SCOPED_TRACE(static_cast<int>(c.body));
        const auto list = changesAround(ephemeris(), c.jd, 28.6139, 77.2090, 0.5);
        const auto found = std::find_if(list.begin(), list.end(), [&](const SpanChange &s) {
            return s.value == c.value && s.body == c.body;
        });
        ASSERT_NE(found, list.end());
        const std::string body = c.body == Body::Sun ? "0" : "1";
        const auto &change = found->change;
        EXPECT_EQ(signOf(swetest::longitudes(change.jd - 2 * kSecond, body)[0]), change.from);
        EXPECT_EQ(signOf(swetest::longitudes(change.jd + 2 * kSecond, body)[0]), change.to);
    }
}

} // namespace
