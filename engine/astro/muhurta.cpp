#include "astro/muhurta.h"

#include <algorithm>

namespace astro {

namespace {

bool has(const std::vector<int> &list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Sets that several activities share.
const std::vector<int> kUsualTithis = {2, 3, 5, 7, 10, 11, 13};
const std::vector<int> kUsualWeekdays = {1, 3, 4, 5}; // Monday, Wednesday, Thursday, Friday
const std::vector<int> kTuesdaySaturday = {2, 6};

std::vector<Activity> makeActivities()
{
    // Nakshatra groups: fixed 3 11 20 25, movable 6 14 21 22 23, light 0 7 12, soft 4 13 16 26.
    // Keys are the request's "activity" values; "general" first, in the order offered.
    return {
        {"general",
         {0, 3, 4, 6, 7, 11, 12, 13, 14, 16, 20, 21, 22, 23, 25, 26},
         {2, 3, 5, 7, 10, 11, 13, 15},
         kUsualWeekdays,
         kTuesdaySaturday,
         false},
        {"marriage",
         {3, 4, 9, 11, 12, 14, 16, 18, 20, 25, 26},
         kUsualTithis,
         kUsualWeekdays,
         kTuesdaySaturday,
         true},
        {"business",
         {0, 3, 4, 7, 11, 12, 13, 16, 20, 21, 25, 26},
         kUsualTithis,
         {3, 4, 5},
         kTuesdaySaturday,
         true},
        {"griha_pravesh",
         {3, 4, 11, 13, 16, 20, 22, 23, 25, 26},
         kUsualTithis,
         kUsualWeekdays,
         {0, 2, 6},
         true},
        {"travel",
         {0, 4, 6, 7, 12, 16, 21, 22, 26},
         kUsualTithis,
         kUsualWeekdays,
         kTuesdaySaturday,
         false},
        {"vehicle",
         {0, 3, 4, 6, 7, 12, 13, 14, 16, 21, 22, 23, 26},
         {2, 3, 5, 6, 7, 10, 11, 13},
         kUsualWeekdays,
         kTuesdaySaturday,
         false},
        {"property",
         {3, 4, 6, 7, 9, 11, 15, 16, 18, 20, 25, 26},
         {1, 2, 3, 5, 6, 10, 11, 13, 15},
         {1, 4, 5},
         {},
         false},
        {"education",
         {0, 4, 6, 7, 12, 13, 14, 21, 22, 23, 26},
         {2, 3, 5, 6, 10, 11, 12},
         {0, 3, 4, 5},
         kTuesdaySaturday,
         false},
    };
}

} // namespace

const std::vector<Activity> &activities()
{
    static const std::vector<Activity> kActivities = makeActivities();
    return kActivities;
}

const Activity &activity(std::string_view key)
{
    for (const auto &a : activities())
        if (a.key == key)
            return a;
    return activities().front();
}

bool isRikta(int tithi)
{
    return tithi % 15 == 3 || tithi % 15 == 8 || tithi % 15 == 13;
}

bool isHarshNakshatra(int nakshatra)
{
    // Tikshna (Ardra, Ashlesha, Jyeshtha, Mula) and Ugra (Bharani, Magha, the Purvas).
    static const std::vector<int> kHarsh = {1, 5, 8, 9, 10, 17, 18, 19, 24};
    return has(kHarsh, nakshatra);
}

bool isBadYoga(int yoga)
{
    static const std::vector<int> kBad = {0, 5, 8, 9, 12, 14, 16, 18, 26};
    return has(kBad, yoga);
}

bool isBenefic(Body body)
{
    return body == Body::Jupiter || body == Body::Venus || body == Body::Mercury ||
           body == Body::Moon;
}

DayScore scoreDay(const Activity &a, const Panchang &day)
{
    DayScore s;
    auto add = [&](ReasonKind kind, int points) { s.reasons.push_back({kind, points}); };
    const int nakshatra = day.nakshatra.index;
    if (has(a.nakshatras, nakshatra))
        add(ReasonKind::GoodNakshatra, 18);
    else if (isHarshNakshatra(nakshatra))
        add(ReasonKind::HarshNakshatra, -18);

    const int tithi = day.tithi.index; // 0 … 29
    const int inFortnight = tithi % 15 + 1;
    if (tithi == 29)
        add(ReasonKind::Amavasya, -25);
    else if (isRikta(tithi))
        add(ReasonKind::RiktaTithi, -14);
    else if (has(a.tithis, inFortnight))
        add(ReasonKind::GoodTithi, 14);
    if (a.wantsWaxingMoon && tithi < 15)
        add(ReasonKind::WaxingMoon, 4);

    const int wd = day.frame.weekday;
    if (has(a.weekdays, wd))
        add(ReasonKind::GoodWeekday, 8);
    else if (has(a.badWeekdays, wd))
        add(ReasonKind::BadWeekday, -8);

    if (isBadYoga(day.yoga.index))
        add(ReasonKind::BadYoga, -10);
    else
        add(ReasonKind::GoodYoga, 4);
    if (isVishti(day.karana.index))
        add(ReasonKind::Bhadra, -8);

    // Abhijit is the fallback muhurta of any day, unless Rahu Kaal eats it (and it is not
    // taken on Wednesdays).
    if (wd != 3) {
        if (day.periods.abhijit.overlaps(day.periods.rahuKaal))
            add(ReasonKind::AbhijitInRahuKaal, -4);
        else
            add(ReasonKind::AbhijitClear, 4);
    }
    const Window daylight{day.frame.sunrise, day.frame.sunset};
    for (const auto &v : day.varjyam)
        if (v.overlaps(daylight)) {
            add(ReasonKind::VarjyamInDaylight, -3);
            break;
        }

    int score = 50;
    for (const auto &r : s.reasons)
        score += r.points;
    s.score = std::clamp(score, 0, 100);
    return s;
}

namespace {

// Index of the limb in force at jd, given the span at sunrise (at most one change a day
// matters for an hour's verdict).
int limbAt(const Span &span, int count, double jd)
{
    return jd < span.end ? span.index : (span.index + 1) % count;
}

} // namespace

SlotVerdict judgeSlot(const Panchang &day, const Hora &hora)
{
    SlotVerdict v;
    const Window w = hora.window;
    const double mid = (w.start + w.end) / 2;
    auto add = [&](SlotFactor f, bool good, int detail, int points) {
        v.factors.push_back({f, good, detail});
        v.score += points;
    };

    const auto &chogs = hora.night ? day.nightChoghadiya : day.dayChoghadiya;
    for (const auto &c : chogs)
        if (c.window.contains(mid)) {
            const bool best = c.kind == ChoghadiyaKind::Amrit || c.kind == ChoghadiyaKind::Shubh ||
                              c.kind == ChoghadiyaKind::Labh;
            add(SlotFactor::Choghadiya, isGood(c.kind), static_cast<int>(c.kind),
                best ? 2 : (isGood(c.kind) ? 1 : -2));
            break;
        }
    add(SlotFactor::Hora, isBenefic(hora.lord), static_cast<int>(hora.lord),
        isBenefic(hora.lord) ? 1 : -1);
    const int nakshatra = limbAt(day.nakshatra, 27, mid);
    add(SlotFactor::Nakshatra, !isHarshNakshatra(nakshatra), nakshatra,
        isHarshNakshatra(nakshatra) ? -1 : 1);
    if (w.overlaps(day.periods.rahuKaal))
        add(SlotFactor::Kaal, false, 0, -3);
    else if (w.overlaps(day.periods.yamaganda))
        add(SlotFactor::Kaal, false, 1, -3);
    const int tithi = limbAt(day.tithi, 30, mid);
    if (isRikta(tithi))
        add(SlotFactor::Rikta, false, tithi, -1);
    if (!hora.night && day.frame.weekday != 3 && w.overlaps(day.periods.abhijit))
        add(SlotFactor::Abhijit, true, 0, 2);
    for (const auto &d : day.periods.durMuhurtam)
        if (w.overlaps(d)) {
            add(SlotFactor::DurMuhurtam, false, 0, -2);
            break;
        }
    for (const auto &d : day.varjyam)
        if (w.overlaps(d)) {
            add(SlotFactor::Varjyam, false, 0, -2);
            break;
        }
    v.band = v.score >= 3    ? Band::Green
             : v.score >= 1  ? Band::Amber
             : v.score >= -1 ? Band::Orange
                             : Band::Red;
    return v;
}

} // namespace astro
