// Shadbala against the worked example of V. P. Jain, "Text Book for Shadbala (Grahas) and
// Bhavabala": the native born 13 September 1981 at 01:30 IST in Delhi (28°39' N, 77°13' E),
// Lahiri ayanamsa. The book's figures are in virupas, Sun … Saturn, to two decimals.
#include "astro/shadbala.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using astro::PlanetShadbala;
using Row = std::array<double, 7>;

struct BookColumn
{
    std::string name;
    std::function<double(const PlanetShadbala &)> ours;
    Row book;
    Row tolerance;
};

Row all(double tolerance)
{
    Row row;
    row.fill(tolerance);
    return row;
}

const astro::Shadbala &jainExample()
{
    static const astro::Shadbala result = [] {
        astro::Ephemeris ephemeris; // Lahiri, the engine's default
        // 01:30 IST on 13 September = 20:00 UT on 12 September 1981
        const double jdUt = 2444859.5 + 20.0 / 24.0;
        return astro::shadbala(
            astro::shadbalaSky(ephemeris, jdUt, 28.0 + 39.0 / 60.0, 77.0 + 13.0 / 60.0));
    }();
    return result;
}

// The book's rows. The tolerance is its rounding (0.01–0.05) except where a table of the book
// stands in for a formula: its declinations (ayana, within 0.25), and for chesta bala its
// Surya Siddhanta mean positions, which put Mercury's and Venus's apex a few degrees from the
// modern mean elements used here (Mercury 4.4 and Venus 1.1 virupas apart; Mars, Jupiter and
// Saturn within 0.4). Nathonnata follows the book's local apparent time to about 0.1.
const std::vector<BookColumn> &bookColumns()
{
    static const std::vector<BookColumn> columns = {
        {"saptavargaja",
         [](const PlanetShadbala &p) { return p.sthana.saptavargaja; },
         {127.5, 30, 135, 120, 58.13, 150, 82.5},
         all(0.01)},
        {"ojayugma",
         [](const PlanetShadbala &p) { return p.sthana.ojayugma; },
         {15, 0, 15, 0, 0, 15, 0},
         all(0)},
        {"sthana",
         [](const PlanetShadbala &p) { return p.sthana.total(); },
         {172.04, 77.17, 184.94, 238.16, 152.98, 198.08, 206.31},
         all(0.05)},
        {"dig",
         [](const PlanetShadbala &p) { return p.dig; },
         {6.59, 12.22, 20.99, 31.97, 31.99, 53.29, 26.67},
         all(0.05)},
        {"nathonnata",
         [](const PlanetShadbala &p) { return p.kala.nathonnata; },
         {6.1, 53.9, 53.9, 60, 6.1, 6.1, 53.9},
         all(0.1)},
        {"paksha",
         [](const PlanetShadbala &p) { return p.kala.paksha; },
         {5.62, 108.76, 5.62, 54.38, 54.38, 54.38, 5.62},
         all(0.05)},
        {"tribhaga",
         [](const PlanetShadbala &p) { return p.kala.tribhaga; },
         {0, 0, 0, 0, 60, 60, 0},
         all(0)},
        {"abda",
         [](const PlanetShadbala &p) { return p.kala.abda; },
         {0, 0, 15, 0, 0, 0, 0},
         all(0)},
        {"masa",
         [](const PlanetShadbala &p) { return p.kala.masa; },
         {0, 0, 30, 0, 0, 0, 0},
         all(0)},
        {"vara",
         [](const PlanetShadbala &p) { return p.kala.vara; },
         {0, 0, 0, 0, 0, 0, 45},
         all(0)},
        {"hora",
         [](const PlanetShadbala &p) { return p.kala.hora; },
         {0, 0, 0, 60, 0, 0, 0},
         all(0)},
        {"ayana",
         [](const PlanetShadbala &p) { return p.kala.ayana; },
         {70.08, 43.19, 53.56, 37.10, 22.94, 15.41, 35.04},
         all(0.25)},
        // Mercury and Jupiter 0.06° apart: Jupiter, further north, wins the war
        {"kala",
         [](const PlanetShadbala &p) { return p.kala.total(); },
         {81.80, 205.85, 158.08, 210.68, 144.22, 135.89, 139.56},
         all(0.3)},
        {"chesta",
         [](const PlanetShadbala &p) { return p.chesta; },
         {0, 0, 20.93, 28.76, 8.43, 28.18, 5.05},
         {0, 0, 0.5, 5, 0.5, 1.5, 0.5}},
        {"naisargika",
         [](const PlanetShadbala &p) { return p.naisargika; },
         {60, 51.43, 17.14, 25.71, 34.29, 42.86, 8.57},
         all(0.01)},
        {"drik",
         [](const PlanetShadbala &p) { return p.drik; },
         {11.24, -0.32, -5.10, 4.29, 4.32, -2.86, 5.82},
         all(0.05)},
    };
    return columns;
}

TEST(Shadbala, MatchesTheTextbooksWorkedExample)
{
    const auto &ours = jainExample();
    for (const auto &column : bookColumns())
        for (std::size_t p = 0; p < 7; ++p)
            EXPECT_NEAR(column.ours(ours[p]), column.book[p], column.tolerance[p])
                << column.name << " of planet " << p;
}

const BookColumn &bookColumn(const std::string &name)
{
    for (const auto &column : bookColumns())
        if (column.name == name)
            return column;
    throw std::out_of_range(name);
}

TEST(Shadbala, TotalsRupasAndRatioAgreeWithTheBook)
{
    // The book's totals are the sums of its six rows; our tolerance is the sum of theirs.
    Row book{};
    Row tolerance{};
    for (const char *name : {"sthana", "dig", "kala", "chesta", "naisargika", "drik"}) {
        const auto &column = bookColumn(name);
        for (std::size_t p = 0; p < 7; ++p) {
            book[p] += column.book[p];
            tolerance[p] += column.tolerance[p];
        }
    }
    EXPECT_NEAR(book[0], 331.67, 1e-9); // the Sun: 5.53 rupas
    const auto &ours = jainExample();
    constexpr Row kRequired = {6.5, 6, 5, 7, 6.5, 5.5, 5};
    for (std::size_t p = 0; p < 7; ++p) {
        EXPECT_NEAR(ours[p].total(), book[p], tolerance[p]) << p;
        EXPECT_NEAR(ours[p].rupas(), book[p] / 60.0, tolerance[p] / 60.0) << p;
        EXPECT_EQ(ours[p].required, kRequired[p]) << p;
        EXPECT_NEAR(ours[p].ratio(), book[p] / 60.0 / kRequired[p], tolerance[p] / 60.0) << p;
    }
}

TEST(Shadbala, TheWarMovesStrengthFromTheVanquishedToTheVictor)
{
    const auto &ours = jainExample();
    EXPECT_NEAR(ours[4].kala.yuddha, 0.80, 0.1); // Jupiter
    EXPECT_DOUBLE_EQ(ours[3].kala.yuddha, -ours[4].kala.yuddha);
    for (const std::size_t p : {0, 1, 2, 5, 6})
        EXPECT_EQ(ours[p].kala.yuddha, 0) << p;
}

// The lords of the year, month and weekday for the other classic example, B. V. Raman's
// "Graha and Bhava Balas" (16 October 1918, a Wednesday): Saturn rules the year and Mercury the
// month and the day. Only the civil day of the birth's sunrise decides them.
TEST(Shadbala, YearMonthAndDayLordsOfTheOtherClassicExample)
{
    astro::ShadbalaSky sky;
    sky.longitude = {180, 200, 220, 240, 260, 280, 300};
    sky.jdUt = 2421882.9; // 16 October 1918, 09:36 UT
    sky.sunrise = 2421882.53;
    sky.sunset = 2421883.03;
    sky.nextSunrise = 2421883.53;
    sky.dayNumber = 2421883; // 16 October 1918
    const auto ours = astro::shadbala(sky);
    const Row abda = {0, 0, 0, 0, 0, 0, 15};
    const Row masa = {0, 0, 0, 30, 0, 0, 0};
    const Row vara = {0, 0, 0, 45, 0, 0, 0};
    for (std::size_t p = 0; p < 7; ++p) {
        EXPECT_EQ(ours[p].kala.abda, abda[p]) << p;
        EXPECT_EQ(ours[p].kala.masa, masa[p]) << p;
        EXPECT_EQ(ours[p].kala.vara, vara[p]) << p;
    }
}

// Under the midnight sun there is no sunrise to start the day: 06:00 and 18:00 local apparent
// time stand in. Tromsø (69.65° N, 18.96° E) at 13:00 apparent time on Wednesday 21 June 2000
// is in the middle third of the day (the Sun's), in the 7th hour from 06:00 (Venus's, the
// first being Mercury's), and on Mercury's weekday.
TEST(Shadbala, UnderTheMidnightSunTheDayRunsFromSixToSix)
{
    astro::Ephemeris ephemeris;
    const double jdUt = 2451716.5 + 11.75 / 24.0;
    ASSERT_FALSE(ephemeris.sunset(jdUt - 1, 69.65, 18.96)); // the Sun does not set
    const auto sky = astro::shadbalaSky(ephemeris, jdUt, 69.65, 18.96);
    EXPECT_NEAR(sky.apparentHours, 13.0, 0.05);
    const auto ours = astro::shadbala(sky);
    const Row tribhaga = {60, 0, 0, 0, 60, 0, 0};
    const Row vara = {0, 0, 0, 45, 0, 0, 0};
    const Row hora = {0, 0, 0, 0, 0, 60, 0};
    for (std::size_t p = 0; p < 7; ++p) {
        EXPECT_EQ(ours[p].kala.tribhaga, tribhaga[p]) << p;
        EXPECT_EQ(ours[p].kala.vara, vara[p]) << p;
        EXPECT_EQ(ours[p].kala.hora, hora[p]) << p;
    }
}

} // namespace
