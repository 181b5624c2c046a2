// Numerology worked by hand: Mulank is the day's digit sum, Bhagyank the whole date's, name
// numbers by the Pythagorean table, and the Lo Shu grid counts the date's digits.
#include "astro/numerology.h"

#include <gtest/gtest.h>

namespace {

using namespace astro;

struct Case
{
    LocalDate date;
    const char *name;
    int driver;
    int conductor;
    std::array<int, 10> counts;
};

TEST(Numerology, DatesWorkedByHand)
{
    const Case cases[] = {
        // 0+5 = 5; 5+0+1+1+9+9+0 = 25 → 7; digits 0,5,0,1,1,9,9,0.
        {{1990, 1, 5}, "", 5, 7, {0, 2, 0, 0, 0, 1, 0, 0, 0, 2}},
        // 2+9 = 11 → 2; 2+9+1+1+2+0+2+4 = 21 → 3; digits 2,9,1,1,2,0,2,4.
        {{2024, 11, 29}, "", 2, 3, {0, 2, 3, 0, 1, 0, 0, 0, 0, 1}},
        // 3+1 = 4; 3+1+1+2+1+9+9+9 = 35 → 8; digits 3,1,1,2,1,9,9,9.
        {{1999, 12, 31}, "", 4, 8, {0, 3, 1, 1, 0, 0, 0, 0, 0, 3}},
    };
    for (const auto &c : cases) {
        const auto n = numerology(c.date, c.name);
        EXPECT_EQ(n.driver, c.driver) << c.date.year;
        EXPECT_EQ(n.conductor, c.conductor) << c.date.year;
        EXPECT_EQ(n.counts, c.counts) << c.date.year;
        EXPECT_FALSE(n.name.has_value());
    }
}

TEST(Numerology, NameNumbersByThePythagoreanTable)
{
    // A=1 S=1 H=8 A=1: all 11 → 2, vowels A+A = 2, consonants S+H = 9.
    const auto asha = nameNumbers("Asha");
    ASSERT_TRUE(asha);
    EXPECT_EQ(asha->expression, 2);
    EXPECT_EQ(asha->soul, 2);
    EXPECT_EQ(asha->personality, 9);
    // Case and spaces do not matter; R=9 A=1 V=4 I=9: 23 → 5, vowels 10 → 1, consonants 13 → 4.
    const auto ravi = nameNumbers(" raVI ");
    ASSERT_TRUE(ravi);
    EXPECT_EQ(ravi->expression, 5);
    EXPECT_EQ(ravi->soul, 1);
    EXPECT_EQ(ravi->personality, 4);
    // A name in Devanagari has no Latin letters to count.
    EXPECT_FALSE(nameNumbers("आशा"));
}

TEST(Numerology, NumberPlanets)
{
    EXPECT_EQ(numberPlanet(1), Body::Sun);
    EXPECT_EQ(numberPlanet(4), Body::Rahu);
    EXPECT_EQ(numberPlanet(7), Body::Ketu);
    EXPECT_EQ(numberPlanet(9), Body::Mars);
    EXPECT_EQ(numberPlanet(29), Body::Moon); // 29 → 11 → 2
}

} // namespace
