// Ashtakoota worked by hand from the published koota tables (Varna by element, Vashya by
// group with the half signs of Dhanu and Makara, Tara counted both ways, the 14-animal Yoni
// table, Graha Maitri from the natural friendships, Gana rows boy / columns girl, Bhakoot
// 2/12, 5/9, 6/8, Nadi by the Adi–Madhya–Antya cycle).
#include "astro/matching.h"
#include "astro/sky.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace astro;

// A Moon in the middle of a nakshatra, or at a given degree of a sign.
MoonPlace inNakshatra(int nakshatra)
{
    return {(nakshatra + 0.5) * kNakshatraSpan};
}
MoonPlace at(int sign, double degree)
{
    return {sign * 30.0 + degree};
}

struct Pair
{
    const char *name;
    MoonPlace boy;
    MoonPlace girl;
    std::array<double, kKootaCount> points; // Varna … Nadi
    double total;
    bool nadiDosha;
    bool bhakootDosha;
    bool nadiCancelled;
    bool bhakootCancelled;
};

class Ashtakoota : public testing::TestWithParam<Pair>
{
};

TEST_P(Ashtakoota, ScoresEveryKootaAsTheTablesGive)
{
    const Pair &pair = GetParam();
    const Match match = ashtakoota(pair.boy, pair.girl);
    for (int i = 0; i < kKootaCount; ++i)
        EXPECT_DOUBLE_EQ(match.kootas[i].points, pair.points[i])
            << kootaName(match.kootas[i].koota);
    EXPECT_DOUBLE_EQ(match.total, pair.total);
    EXPECT_EQ(match.nadiDosha, pair.nadiDosha);
    EXPECT_EQ(match.bhakootDosha, pair.bhakootDosha);
    EXPECT_EQ(match.nadiCancelled, pair.nadiCancelled);
    EXPECT_EQ(match.bhakootCancelled, pair.bhakootCancelled);
}

INSTANTIATE_TEST_SUITE_P(
    HandWorked, Ashtakoota,
    testing::Values(
        // Ashwini (Mesha) and Rohini (Vrishabha): Tara 7th from her star (Naidhana) but 4th
        // from his, Horse–Serpent 3, Mars–Venus neutral both ways 3, Deva–Manushya 6,
        // Vrishabha to Mesha is 12th: Bhakoot dosha with no friendly lords.
        Pair{"AshwiniRohini",
             at(0, 5),
             at(1, 15),
             {1, 2, 1.5, 3, 3, 6, 0, 8},
             24.5,
             false,
             true,
             false,
             false},
        // The same nakshatra: Nadi 0 with no cancellation (same sign and star).
        Pair{"SameRohini",
             at(1, 15),
             at(1, 15),
             {1, 2, 3, 4, 5, 6, 7, 0},
             28,
             true,
             false,
             false,
             false},
        // Krittika across the sign line: same star, other sign, so the Nadi dosha is lifted;
        // Vrishabha–Mesha still 2/12.
        Pair{"KrittikaAcrossSigns",
             at(0, 27),
             at(1, 5),
             {1, 2, 3, 4, 3, 6, 0, 0},
             19,
             false,
             true,
             true,
             false},
        // Magha (Simha) and Ashwini (Mesha): Vanachara–Chatushpada 0.5, Rat–Horse 2, Sun and
        // Mars friends 5, Rakshasa boy with Deva girl 1, 5/9 lifted by the friendly lords.
        Pair{"MaghaAshwini",
             at(4, 5),
             at(0, 5),
             {1, 0.5, 3, 2, 5, 1, 0, 8},
             20.5,
             false,
             false,
             false,
             true},
        // Ardra (Mithuna) and Ashwini (Mesha): both Adi nadi with other signs and stars, so
        // Nadi 0 of 8 stands; Shudra boy below a Kshatriya girl 0, Mercury–Mars 0.5,
        // Manushya boy with Deva girl 5, Mesha to Mithuna 3/11.
        Pair{"ArdraAshwiniNadiDosha",
             inNakshatra(5),
             inNakshatra(0),
             {0, 1, 1.5, 2, 0.5, 5, 7, 0},
             17,
             true,
             false,
             false,
             false}),
    [](const testing::TestParamInfo<Pair> &info) { return std::string(info.param.name); });

TEST(AshtakootaParts, HalfSignsAndSymmetricTables)
{
    EXPECT_EQ(vashyaOf(8 * 30 + 5), Vashya::Manava);       // Dhanu, first half
    EXPECT_EQ(vashyaOf(8 * 30 + 20), Vashya::Chatushpada); // Dhanu, second half
    EXPECT_EQ(vashyaOf(9 * 30 + 5), Vashya::Chatushpada);  // Makara, first half
    EXPECT_EQ(vashyaOf(9 * 30 + 20), Vashya::Jalachara);   // Makara, second half
    // Yoni, Tara, Graha Maitri and Nadi do not depend on who is the boy.
    for (int a = 0; a < 27; ++a)
        for (int b = 0; b < 27; ++b) {
            const auto ab = ashtakoota(inNakshatra(a), inNakshatra(b));
            const auto ba = ashtakoota(inNakshatra(b), inNakshatra(a));
            for (const int koota : {2, 3, 4, 7})
                ASSERT_DOUBLE_EQ(ab.kootas[koota].points, ba.kootas[koota].points)
                    << a << " " << b << " " << kootaName(ab.kootas[koota].koota);
        }
}

// A lifted dosha says which rule lifted it; a dosha that stands, or none at all, names none.
TEST(AshtakootaParts, EachLiftedDoshaNamesItsRule)
{
    using enum Cancellation;
    struct Case
    {
        const char *name;
        MoonPlace boy;
        MoonPlace girl;
        Cancellation nadi;
        Cancellation bhakoot;
    };
    const Case cases[] = {
        // Ardra and Punarvasu, both Adi, both in Mithuna.
        {"ArdraPunarvasu", at(2, 10), at(2, 25), SameSignOtherStar, None},
        // Krittika on both sides of the Mesha–Vrishabha line (Vrishabha–Mesha is 2/12 with
        // lords that are not friends both ways).
        {"KrittikaAcrossSigns", at(0, 27), at(1, 5), SameStarOtherSign, None},
        // Mesha and Vrishchika are 6/8, both ruled by Mars.
        {"MeshaVrishchika", at(0, 5), at(7, 5), None, OneLord},
        // Simha and Mesha are 5/9; the Sun and Mars are friends both ways.
        {"MaghaAshwini", at(4, 5), at(0, 5), None, FriendlyLords},
        // The same star: the Nadi dosha stands.
        {"SameRohini", at(1, 15), at(1, 15), None, None},
    };
    for (const auto &c : cases) {
        const Match match = ashtakoota(c.boy, c.girl);
        EXPECT_EQ(match.nadiCancellation, c.nadi) << c.name;
        EXPECT_EQ(match.bhakootCancellation, c.bhakoot) << c.name;
        EXPECT_EQ(match.nadiCancelled, c.nadi != None) << c.name;
        EXPECT_EQ(match.bhakootCancelled, c.bhakoot != None) << c.name;
    }
}

TEST(AshtakootaParts, VerdictBands)
{
    EXPECT_EQ(matchVerdict(17.5), "Not recommended");
    EXPECT_EQ(matchVerdict(18), "Average match");
    EXPECT_EQ(matchVerdict(25), "Good match");
    EXPECT_EQ(matchVerdict(32), "Good match");
    EXPECT_EQ(matchVerdict(32.5), "Excellent match");
}

} // namespace
