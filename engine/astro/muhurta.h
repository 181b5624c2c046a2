#pragma once
// Scoring of days for an activity, and of the hours of one day, from Panchang rules.
#include "astro/panchang.h"

#include <string>
#include <string_view>
#include <vector>

namespace astro {

enum class ReasonKind {
    GoodNakshatra,
    HarshNakshatra,
    GoodTithi,
    RiktaTithi,
    Amavasya,
    WaxingMoon,
    GoodWeekday,
    BadWeekday,
    GoodYoga,
    BadYoga,
    Bhadra,
    AbhijitClear,
    AbhijitInRahuKaal,
    VarjyamInDaylight,
    Kharmas,   // the Sun in Dhanu or Meena
    Chaturmas, // Devshayani to Prabodhini Ekadashi
    AdhikaMasa, // the intercalary lunar month (Malmas)
    JupiterCombust,
    VenusCombust,
    LateKrishnaPaksha, // the waning Moon past the activity's last allowed tithi
    NakshatraNotAllowed,
    ShortWindow, // the rules hold together, but for less than one muhurta
};

struct Reason
{
    ReasonKind kind;
    int points = 0;        // positive helps, negative hurts
    bool excludes = false; // rules the day out whatever else it has
};

struct Activity
{
    std::string key;
    std::vector<int> nakshatras;  // favoured, 0 … 26
    std::vector<int> tithis;      // favoured, 1 … 15 within either fortnight
    std::vector<int> weekdays;    // favoured, 0 = Sunday
    std::vector<int> badWeekdays; // to avoid
    bool wantsWaxingMoon = false;
    // Classical exclusions. Rikta tithis, Amavasya and Bhadra rule out a day for every
    // activity; these add to them.
    std::vector<int> excludedWeekdays;
    bool onlyListedNakshatras = false; // a nakshatra outside `nakshatras` rules the day out
    bool seasonal = false;             // Kharmas, Chaturmas, Jupiter or Venus combust rule it out
    int lastKrishnaTithi = 15;         // 1 … 15 within the waning fortnight; 15: no limit
};

// The known activities in the order they are offered; "general" first.
const std::vector<Activity> &activities();
// The activity of that key, or "general" for an unknown key.
const Activity &activity(std::string_view key);

// An excluded day scores at most this, inside the lowest band, so that it still lists with
// the reasons that rule it out.
inline constexpr int kExcludedCeiling = 40;

// The shortest window offered: one muhurta of 48 minutes (two ghatis).
inline constexpr double kMinWindowDays = 48.0 / (24 * 60);

// Limb indices in force through one window of the day.
struct Limbs
{
    int tithi = 0; // 0 … 29
    int nakshatra = 0;
    int yoga = 0;
    int karana = 0; // 0 … 59
};

struct DayScore
{
    int score = 0; // 0 … 100
    bool excluded = false;
    std::vector<Reason> reasons;
    // The stretch in which every rule of the activity holds at once, at least kMinWindowDays
    // long; on an excluded day, the piece of the best attempt.
    Window window;
    // The parts of `window` outside every period to avoid (avoidPeriods), each at least
    // kMinWindowDays long; empty on an excluded day.
    std::vector<Window> clear;
    bool allDay = false; // the rules hold from sunrise to the next sunrise
    Limbs limbs; // those of the best piece inside the window
};

// The periods of the day a Muhurta card lists to avoid: Rahu Kaal, Yamaganda, Gulika, Dur
// Muhurtam and Varjyam.
std::vector<Window> avoidPeriods(const Panchang &day);
// The pieces of `window` that touch none of `avoid`, each at least `minLength` days long.
std::vector<Window> outside(const Window &window, const std::vector<Window> &avoid,
                            double minLength);

// The day from sunrise to the next sunrise is cut at every change of tithi, nakshatra, yoga
// and karana (the timeline, or else the limbs at sunrise for the whole day). Limb rules judge
// each piece; day-wide rules (weekday, seasons, Abhijit, Varjyam) every piece alike. The day
// takes the best piece of a window that passes, else its best attempt. A window is offered
// only where a muhurta of it lies outside the periods to avoid.
DayScore scoreDay(const Activity &activity, const Panchang &day);

bool isChaturmas(const Seasons &seasons, int tithi);
bool isRikta(int tithi);              // the 4th, 9th and 14th of either fortnight
bool isHarshNakshatra(int nakshatra); // sharp and fierce ones
bool isBadYoga(int yoga);
bool isBenefic(Body body); // hora lords that favour new work

enum class SlotFactor { Choghadiya, Hora, Nakshatra, Kaal, Rikta, Abhijit, DurMuhurtam, Varjyam };

struct SlotFactorValue
{
    SlotFactor factor;
    bool good = false;
    int detail = 0; // choghadiya kind, hora lord, nakshatra, tithi; 0 Rahu Kaal / 1 Yamaganda
};

enum class Band { Green, Amber, Orange, Red };

struct SlotVerdict
{
    int score = 0;
    Band band = Band::Orange;
    std::vector<SlotFactorValue> factors;
};

// The verdict on one hora of the day from the periods and limbs that touch it.
SlotVerdict judgeSlot(const Panchang &day, const Hora &hora);

struct MomentVerdict
{
    SlotVerdict verdict;
    double until = 0; // the next moment any factor of the verdict begins or ends
};
// The verdict on one instant of the day (sunrise to the next sunrise): only the periods and
// limbs in force at that instant count.
MomentVerdict judgeMoment(const Panchang &day, double jd);

} // namespace astro
