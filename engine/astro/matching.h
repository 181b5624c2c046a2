#pragma once
// Ashtakoota matching: the eight kootas scored from the two Moons, with the Nadi and
// Bhakoot doshas and their common cancellations. Signs count from Mesha (0), nakshatras
// from Ashwini (0). The boy is the first person, the girl the second.
#include "astro/ephemeris.h"

#include <array>
#include <string_view>

namespace astro {

struct MoonPlace
{
    double longitude = 0; // sidereal degrees; the half of the sign matters for Vashya
    int sign() const;
    int nakshatra() const;
};

enum class Koota { Varna, Vashya, Tara, Yoni, GrahaMaitri, Gana, Bhakoot, Nadi };
inline constexpr int kKootaCount = 8;

struct KootaScore
{
    Koota koota;
    double points = 0;
    double maximum = 0;
};

// Why a dosha is lifted: the Nadi rules first, then the Bhakoot ones.
enum class Cancellation { None, SameSignOtherStar, SameStarOtherSign, OneLord, FriendlyLords };

struct Match
{
    std::array<KootaScore, kKootaCount> kootas;
    double total = 0;
    bool nadiDosha = false;     // same nadi, not cancelled
    bool bhakootDosha = false;  // a 2/12, 5/9 or 6/8 pair, not cancelled
    bool nadiCancelled = false; // same nadi, but a cancellation applies
    bool bhakootCancelled = false;
    Cancellation nadiCancellation = Cancellation::None;
    Cancellation bhakootCancellation = Cancellation::None;
};

Match ashtakoota(MoonPlace boy, MoonPlace girl);

std::string_view kootaName(Koota koota); // "Varna" … "Nadi", as the client's table names them

// The parts, for tests and the readings.
enum class Nadi { Adi, Madhya, Antya };
enum class Gana { Deva, Manushya, Rakshasa };
enum class Yoni {
    Horse,
    Elephant,
    Sheep,
    Serpent,
    Dog,
    Cat,
    Rat,
    Cow,
    Buffalo,
    Tiger,
    Deer,
    Monkey,
    Mongoose,
    Lion
};
enum class Vashya { Chatushpada, Manava, Jalachara, Vanachara, Keeta };
Nadi nadiOf(int nakshatra);
Gana ganaOf(int nakshatra);
Yoni yoniOf(int nakshatra);
Vashya vashyaOf(double moonLongitude);
int varnaRank(int sign); // Brahmin 4, Kshatriya 3, Vaishya 2, Shudra 1

enum class Relation { Friend, Neutral, Enemy };
// Natural (Parashari) relation of `of` towards `towards`.
Relation naturalRelation(Body of, Body towards);

// Verdict bands on the total out of 36.
std::string_view matchVerdict(double total);

} // namespace astro
