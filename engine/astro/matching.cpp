#include "astro/matching.h"

#include "astro/kundli.h"
#include "astro/sky.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

int wrap(int value, int modulus)
{
    return ((value % modulus) + modulus) % modulus;
}

// Count from `from` to `to`, both included: the same place is 1.
int countFrom(int from, int to, int modulus)
{
    return wrap(to - from, modulus) + 1;
}

double varna(MoonPlace boy, MoonPlace girl)
{
    return varnaRank(boy.sign()) >= varnaRank(girl.sign()) ? 1 : 0;
}

double vashya(MoonPlace boy, MoonPlace girl)
{
    // Rows the boy's group, columns the girl's: Chatushpada, Manava, Jalachara, Vanachara, Keeta.
    static constexpr double kTable[5][5] = {{2, 1, 1, 0.5, 1},
                                            {1, 2, 0.5, 0, 1},
                                            {1, 0.5, 2, 1, 1},
                                            {0.5, 0, 1, 2, 0},
                                            {1, 1, 1, 0, 2}};
    return kTable[static_cast<int>(vashyaOf(boy.longitude))]
                 [static_cast<int>(vashyaOf(girl.longitude))];
}

// The 3rd (Vipat), 5th (Pratyak) and 7th (Naidhana) taras are the bad ones.
bool goodTara(int fromNakshatra, int toNakshatra)
{
    const int tara = countFrom(fromNakshatra, toNakshatra, 27) % 9;
    return tara != 3 && tara != 5 && tara != 7;
}

double tara(MoonPlace boy, MoonPlace girl)
{
    const bool fromGirl = goodTara(girl.nakshatra(), boy.nakshatra());
    const bool fromBoy = goodTara(boy.nakshatra(), girl.nakshatra());
    return 1.5 * (fromGirl ? 1 : 0) + 1.5 * (fromBoy ? 1 : 0);
}

double yoni(MoonPlace boy, MoonPlace girl)
{
    // Horse, Elephant, Sheep, Serpent, Dog, Cat, Rat, Cow, Buffalo, Tiger, Deer, Monkey,
    // Mongoose, Lion; 0 for the sworn enemies, 4 for the same animal.
    static constexpr int kTable[14][14] = {
        {4, 2, 2, 3, 2, 2, 2, 1, 0, 1, 3, 3, 2, 1}, {2, 4, 3, 3, 2, 2, 2, 2, 3, 1, 2, 3, 2, 0},
        {2, 3, 4, 2, 1, 2, 1, 3, 3, 1, 2, 0, 3, 1}, {3, 3, 2, 4, 2, 1, 1, 1, 1, 2, 2, 2, 0, 2},
        {2, 2, 1, 2, 4, 2, 1, 2, 2, 1, 0, 2, 1, 1}, {2, 2, 2, 1, 2, 4, 0, 2, 2, 1, 3, 3, 2, 1},
        {2, 2, 1, 1, 1, 0, 4, 2, 2, 2, 2, 2, 1, 2}, {1, 2, 3, 1, 2, 2, 2, 4, 3, 0, 3, 2, 2, 1},
        {0, 3, 3, 1, 2, 2, 2, 3, 4, 1, 2, 2, 2, 1}, {1, 1, 1, 2, 1, 1, 2, 0, 1, 4, 1, 1, 2, 1},
        {3, 2, 2, 2, 0, 3, 2, 3, 2, 1, 4, 2, 2, 1}, {3, 3, 0, 2, 2, 3, 2, 2, 2, 1, 2, 4, 3, 2},
        {2, 2, 3, 0, 1, 2, 1, 2, 2, 2, 2, 3, 4, 2}, {1, 0, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 4}};
    return kTable[static_cast<int>(yoniOf(boy.nakshatra()))]
                 [static_cast<int>(yoniOf(girl.nakshatra()))];
}

double grahaMaitri(MoonPlace boy, MoonPlace girl)
{
    const Body a = signLord(boy.sign());
    const Body b = signLord(girl.sign());
    if (a == b)
        return 5;
    const Relation ab = naturalRelation(a, b);
    const Relation ba = naturalRelation(b, a);
    const int friends = (ab == Relation::Friend) + (ba == Relation::Friend);
    const int enemies = (ab == Relation::Enemy) + (ba == Relation::Enemy);
    if (friends == 2)
        return 5;
    if (friends == 1 && enemies == 0)
        return 4;
    if (friends == 0 && enemies == 0)
        return 3;
    if (friends == 1 && enemies == 1)
        return 1;
    if (enemies == 1)
        return 0.5;
    return 0;
}

double gana(MoonPlace boy, MoonPlace girl)
{
    // Rows the boy's gana, columns the girl's: Deva, Manushya, Rakshasa.
    static constexpr double kTable[3][3] = {{6, 6, 1}, {5, 6, 0}, {1, 0, 6}};
    return kTable[static_cast<int>(ganaOf(boy.nakshatra()))]
                 [static_cast<int>(ganaOf(girl.nakshatra()))];
}

// 2/12, 5/9 and 6/8 from each other are the Bhakoot doshas.
bool badBhakoot(int boySign, int girlSign)
{
    const int count = countFrom(girlSign, boySign, 12);
    return count == 2 || count == 12 || count == 5 || count == 9 || count == 6 || count == 8;
}

} // namespace

int MoonPlace::sign() const
{
    return std::clamp(static_cast<int>(longitude / 30.0), 0, 11);
}

int MoonPlace::nakshatra() const
{
    return std::clamp(static_cast<int>(longitude / kNakshatraSpan), 0, 26);
}

Nadi nadiOf(int nakshatra)
{
    // Adi, Madhya, Antya, Antya, Madhya, Adi, … repeating every six nakshatras.
    static constexpr Nadi kCycle[6] = {Nadi::Adi,   Nadi::Madhya, Nadi::Antya,
                                       Nadi::Antya, Nadi::Madhya, Nadi::Adi};
    return kCycle[wrap(nakshatra, 27) % 6];
}

Gana ganaOf(int nakshatra)
{
    using enum Gana;
    static constexpr Gana kGanas[27] = {
        Deva,     Manushya, Rakshasa, Manushya, Deva,     Manushya, Deva,     Deva,     Rakshasa,
        Rakshasa, Manushya, Manushya, Deva,     Rakshasa, Deva,     Rakshasa, Deva,     Rakshasa,
        Rakshasa, Manushya, Manushya, Deva,     Rakshasa, Rakshasa, Manushya, Manushya, Deva};
    return kGanas[wrap(nakshatra, 27)];
}

Yoni yoniOf(int nakshatra)
{
    using enum Yoni;
    static constexpr Yoni kYonis[27] = {
        Horse, Elephant, Sheep,    Serpent, Serpent, Dog,     Cat,   Sheep, Cat,
        Rat,   Rat,      Cow,      Buffalo, Tiger,   Buffalo, Tiger, Deer,  Deer,
        Dog,   Monkey,   Mongoose, Monkey,  Lion,    Horse,   Lion,  Cow,   Elephant};
    return kYonis[wrap(nakshatra, 27)];
}

Vashya vashyaOf(double moonLongitude)
{
    const int sign = MoonPlace{moonLongitude}.sign();
    const bool firstHalf = std::fmod(moonLongitude, 30.0) < 15.0;
    switch (sign) {
    case 0:
    case 1:
        return Vashya::Chatushpada;
    case 3:
    case 11:
        return Vashya::Jalachara;
    case 4:
        return Vashya::Vanachara;
    case 7:
        return Vashya::Keeta;
    case 8:
        return firstHalf ? Vashya::Manava : Vashya::Chatushpada;
    case 9:
        return firstHalf ? Vashya::Chatushpada : Vashya::Jalachara;
    default:
        return Vashya::Manava; // Mithuna, Kanya, Tula, Kumbha
    }
}

int varnaRank(int sign)
{
    // Water signs Brahmin, fire Kshatriya, earth Vaishya, air Shudra.
    static constexpr int kByElement[4] = {3, 2, 1, 4}; // fire, earth, air, water
    return kByElement[wrap(sign, 12) % 4];
}

Relation naturalRelation(Body of, Body towards)
{
    using enum Relation;
    // Rows and columns Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn.
    static constexpr Relation kTable[7][7] = {
        {Friend, Friend, Friend, Neutral, Friend, Enemy, Enemy},      // Sun
        {Friend, Friend, Neutral, Friend, Neutral, Neutral, Neutral}, // Moon
        {Friend, Friend, Friend, Enemy, Friend, Neutral, Neutral},    // Mars
        {Friend, Enemy, Neutral, Friend, Neutral, Friend, Neutral},   // Mercury
        {Friend, Friend, Friend, Enemy, Friend, Enemy, Neutral},      // Jupiter
        {Enemy, Enemy, Neutral, Friend, Neutral, Friend, Friend},     // Venus
        {Enemy, Enemy, Enemy, Friend, Neutral, Friend, Friend}};      // Saturn
    const auto a = static_cast<int>(of);
    const auto b = static_cast<int>(towards);
    if (a > 6 || b > 6)
        return Neutral; // the nodes rule no sign here
    return kTable[a][b];
}

std::string_view kootaName(Koota koota)
{
    static constexpr std::string_view kNames[kKootaCount] = {
        "Varna", "Vashya", "Tara", "Yoni", "Graha Maitri", "Gana", "Bhakoot", "Nadi"};
    return kNames[static_cast<int>(koota)];
}

std::string_view matchVerdict(double total)
{
    if (total > 32)
        return "Excellent match";
    if (total >= 25)
        return "Good match";
    if (total >= 18)
        return "Average match";
    return "Not recommended";
}

Match ashtakoota(MoonPlace boy, MoonPlace girl)
{
    Match match;
    const double nadi = nadiOf(boy.nakshatra()) == nadiOf(girl.nakshatra()) ? 0 : 8;
    const double bhakoot = badBhakoot(boy.sign(), girl.sign()) ? 0 : 7;
    match.kootas = {{{Koota::Varna, varna(boy, girl), 1},
                     {Koota::Vashya, vashya(boy, girl), 2},
                     {Koota::Tara, tara(boy, girl), 3},
                     {Koota::Yoni, yoni(boy, girl), 4},
                     {Koota::GrahaMaitri, grahaMaitri(boy, girl), 5},
                     {Koota::Gana, gana(boy, girl), 6},
                     {Koota::Bhakoot, bhakoot, 7},
                     {Koota::Nadi, nadi, 8}}};
    for (const auto &koota : match.kootas)
        match.total += koota.points;

    // Nadi dosha is lifted when the two share the sign but not the nakshatra, or the
    // nakshatra but not the sign; Bhakoot dosha when both Moon signs have one lord or
    // their lords are friends of each other.
    if (nadi == 0) {
        const bool sameSign = boy.sign() == girl.sign();
        const bool sameStar = boy.nakshatra() == girl.nakshatra();
        match.nadiCancelled = sameSign != sameStar;
        match.nadiDosha = !match.nadiCancelled;
        if (match.nadiCancelled)
            match.nadiCancellation =
                sameSign ? Cancellation::SameSignOtherStar : Cancellation::SameStarOtherSign;
    }
    if (bhakoot == 0) {
        const Body a = signLord(boy.sign());
        const Body b = signLord(girl.sign());
        match.bhakootCancelled = a == b || (naturalRelation(a, b) == Relation::Friend &&
                                            naturalRelation(b, a) == Relation::Friend);
        match.bhakootDosha = !match.bhakootCancelled;
        if (match.bhakootCancelled)
            match.bhakootCancellation =
                a == b ? Cancellation::OneLord : Cancellation::FriendlyLords;
    }
    return match;
}

} // namespace astro
