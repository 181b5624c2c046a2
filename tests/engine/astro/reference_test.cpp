// The engine's positions, ascendant, sunrise and limb end times against swetest, run as a
// separate program: dates from 1900 to 2100, places north and south, one above 55° N.
#include "astro/dates.h"
#include "astro/day.h"
#include "astro/ephemeris.h"
#include "astro/panchang.h"
#include "astro/sky.h"
#include "engine/astro/swetest_runner.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace astro;

// A label for trace messages next to the location tested there.
struct Place
{
    const char *name;
    Location location;
};

const std::vector<Place> &places()
{
    // Two Indian cities, one southern place and Helsinki above 55° N, where the days are longest
    // and shortest.
    static const std::vector<Place> kPlaces = {
        {"Delhi", {28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"}},
        {"Chennai", {13.0827, 80.2707, {"Asia/Kolkata", 0}, "Chennai"}},
        {"Sydney", {-33.8688, 151.2093, {"Australia/Sydney", 0}, "Sydney"}},
        {"Helsinki", {60.1699, 24.9384, {"Europe/Helsinki", 0}, "Helsinki"}},
    };
    return kPlaces;
}

const std::vector<LocalDate> &dates()
{
    // Seven dates from 1900 to 2100, including both solstices and a New Year.
    static const std::vector<LocalDate> kDates = {{1900, 3, 15}, {1947, 8, 15}, {1975, 6, 21},
                                                  {2000, 1, 1},  {2024, 11, 1}, {2050, 12, 21},
                                                  {2100, 7, 4}};
    return kDates;
}

// Two Julian days apart, in seconds of time.
double secondsApart(double a, double b)
{
    return std::abs(a - b) * 86400.0;
}

// Each test gets a fresh Ephemeris built with default settings.
class Reference : public testing::Test
{
protected:
    Ephemeris ephemeris;
};

TEST_F(Reference, UsesTheEphemerisFilesWhenInstalled)
{
    EXPECT_EQ(ephemeris.method(), Method::Files);
}

TEST_F(Reference, PlanetLongitudesMatchSwetest)
{
    // swetest's body letters in the order of the engine's bodies; Ketu is Rahu + 180°.
    const std::string bodies = "0142536m";
    // The order must match the swetest letters above, index for index.
    const std::vector<Body> ours = {Body::Sun,     Body::Moon,  Body::Mars,   Body::Mercury,
                                    Body::Jupiter, Body::Venus, Body::Saturn, Body::Rahu};
    for (const auto &date : dates()) {
        // Each date at 05:15 UT, so the Moon is sampled away from midnight.
        const double jd =
            jdFromUnix(static_cast<double>(daysFromCivil(date)) * 86400.0 + 5.25 * 3600);
        const auto reference = swetest::longitudes(jd, bodies);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE(testing::Message()
                         << date.year << "-" << date.month << "-" << date.day << " body " << i);
            // 1e-6° is about 0.0036″, so the engine must reproduce swetest almost exactly.
            EXPECT_NEAR(ephemeris.position(ours[i], jd).longitude, reference[i], 1e-6);
        }
        // Ketu is checked against Rahu plus 180°, normalized: a Rahu of 350° gives 170°.
        EXPECT_NEAR(ephemeris.position(Body::Ketu, jd).longitude,
                    normalizeDegrees(reference[7] + 180), 1e-6);
    }
}

TEST_F(Reference, AscendantMatchesSwetestHouses)
{
    for (const auto &place : places())
        for (const auto &date : dates())
            for (double hours : {0.5, 9.75, 17.2}) {
                // Three UT times per date spread the checks across the rising signs.
                const double jd =
                    jdFromUnix(static_cast<double>(daysFromCivil(date)) * 86400.0 + hours * 3600);
                SCOPED_TRACE(testing::Message() << place.name << " " << date.year << " " << hours);
                const double expected =
                    swetest::ascendant(jd, place.location.latitude, place.location.longitude);
                EXPECT_NEAR(
                    ephemeris.ascendant(jd, place.location.latitude, place.location.longitude),
                    expected, 1e-6);
            }
}

TEST_F(Reference, SunriseAndSunsetMatchSwetestForBothDefinitions)
{
    struct Definition
    {
        SunriseRule rule;
        const char *flags;
    };
    // Each rule is paired with the swetest flags that give the same definition: the disc centre
    // without refraction, or swetest's default when no flags are given.
    for (const Definition def : {Definition{SunriseRule::DiscCentre, "-disccenter -norefrac"},
                                 Definition{SunriseRule::UpperLimbRefracted, ""}}) {
        // Only the sunrise rule is set; the other settings keep their defaults.
        Ephemeris e({.sunrise = def.rule});
        for (const auto &place : places())
            for (const auto &date : dates()) {
                SCOPED_TRACE(testing::Message() << place.name << " " << date.year << "-"
                                                << date.month << " " << def.flags);
                const DayFrame frame = dayFrame(e, date, place.location);
                // Every place and date listed has a computed sunrise and sunset, Helsinki
                // included, so an estimated Sun fails here.
                ASSERT_FALSE(frame.sunEstimated);
                // swetest searches from the same local midnight, so it returns that day's rise and
                // set.
                const auto expected =
                    swetest::sunRiseSet(frame.localMidnight, place.location.latitude,
                                        place.location.longitude, def.flags);
                // swetest prints tenths of a second
                EXPECT_LT(secondsApart(frame.sunrise, expected.rise), 0.2);
                EXPECT_LT(secondsApart(frame.sunset, expected.set), 0.2);
                // the sunrise falls on the civil date asked for
                EXPECT_GT(frame.sunrise, frame.localMidnight);
                EXPECT_LT(frame.sunrise, frame.localMidnight + 1);
            }
    }
}

TEST_F(Reference, DiscCentreSunriseIsLaterThanTheAstronomicalOne)
{
    Ephemeris upper({.sunrise = SunriseRule::UpperLimbRefracted});
    const auto &delhi = places().front().location;
    // The fixture's default Ephemeris stands for the disc-centre rule, against the refracted upper
    // limb.
    const DayFrame hindu = dayFrame(ephemeris, {2024, 11, 1}, delhi);
    const DayFrame astronomical = dayFrame(upper, {2024, 11, 1}, delhi);
    // refraction (34') and the half disc (16') hold the Sun back by a few minutes in Delhi
    EXPECT_GT(hindu.sunrise - astronomical.sunrise, 2.5 / 1440);
    EXPECT_LT(hindu.sunrise - astronomical.sunrise, 5.0 / 1440);
    // At sunset the gap runs the other way: the refracted upper limb sets later.
    EXPECT_GT(astronomical.sunset - hindu.sunset, 2.5 / 1440);
}

// The moment after `from` at which a limb's angle crosses `target`, found by linear
// interpolation in swetest's Sun and Moon longitudes sampled every ten minutes.
double sampledCrossing(Limb limb, double from, double target)
{
    // 200 samples ten minutes apart span 1990 minutes, about 33 hours; a crossing beyond that
    // throws below.
    constexpr int kSteps = 200; // 33 hours
    // Sun and Moon values come interleaved at each step, hence 2 * i and 2 * i + 1.
    const auto values = swetest::longitudes(from, "01", kSteps, "10m");
    auto angle = [&](int i) {
        const double sun = values[2 * i];
        const double moon = values[2 * i + 1];
        switch (limb) {
        case Limb::Tithi:
        case Limb::Karana:
            // Tithi and karana are both read from the Moon's distance ahead of the Sun.
            return normalizeDegrees(moon - sun);
        case Limb::Nakshatra:
            return normalizeDegrees(moon);
        case Limb::Yoga:
            break;
        }
        // Yoga uses the sum of the two longitudes.
        return normalizeDegrees(sun + moon);
    };
    for (int i = 0; i + 1 < kSteps; ++i) {
        const double a = angle(i);
        // Unwraps the step, so a move from 359° to 1° becomes 359° to 361°.
        const double b = a + normalizeDegrees(angle(i + 1) - a);
        // The first angle at or past a that equals the target modulo 360. With a = 359, b = 361
        // and a target of 0, t is 360, so the crossing lies halfway through the step.
        const double t = a + normalizeDegrees(target - a);
        if (t <= b) {
            const double f = (t - a) / (b - a);
            // i + f steps of ten minutes, converted to days.
            return from + (i + f) * 10.0 / 1440;
        }
    }
    throw std::runtime_error("no crossing in the sampled span");
}

TEST_F(Reference, LimbEndTimesMatchCrossingsSampledFromSwetest)
{
    double worst = 0;
    for (const auto &place : places())
        for (const auto &date : dates()) {
            // Lagna and varjyam are switched off; neither is checked here.
            const Panchang p = computePanchang(ephemeris, date, place.location,
                                               {.lagna = false, .varjyam = false});
            // the limbs in force at sunrise, from swetest's own longitudes
            const auto atRise = swetest::longitudes(p.frame.sunrise, "01");
            // Only the Sun and Moon longitudes at sunrise are filled in, from swetest's values.
            const Sky sky{{atRise[0], 0}, {atRise[1], 0}};
            struct Case
            {
                Limb limb;
                const Span &span;
            };
            for (const Case c : {Case{Limb::Tithi, p.tithi}, Case{Limb::Nakshatra, p.nakshatra},
                                 Case{Limb::Yoga, p.yoga}, Case{Limb::Karana, p.karana}}) {
                SCOPED_TRACE(testing::Message()
                             << place.name << " " << date.year << "-" << date.month << "-"
                             << date.day << " limb " << static_cast<int>(c.limb));
                // The limb the engine reports at sunrise must be the one computed from swetest's
                // longitudes.
                EXPECT_EQ(c.span.index, limbIndex(c.limb, sky));
                // The span ends where the angle reaches the next multiple of the limb's width; for
                // the last index the product is 360, which wraps to 0.
                const double target = normalizeDegrees((c.span.index + 1) * limbWidth(c.limb));
                const double expected = sampledCrossing(c.limb, p.frame.sunrise, target);
                const double apart = secondsApart(c.span.end, expected);
                worst = std::max(worst, apart);
                EXPECT_LT(apart, 2.0);
                // The limb in force at sunrise must have begun before it.
                EXPECT_LT(c.span.start, p.frame.sunrise);
            }
        }
    // The largest gap is stored as a test property and printed, so drift below the 2-second limit
    // still shows.
    RecordProperty("worst_end_time_seconds", std::to_string(worst));
    std::printf("worst limb end time difference: %.3f s\n", worst);
}

} // namespace
