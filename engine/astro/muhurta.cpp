#include "astro/muhurta.h"

#include <algorithm>
#include <tuple>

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
        // Marriage: the eleven vivaha nakshatras only, the waning Moon to Krishna Dwadashi
        // (almanacs list Krishna-paksha weddings up to it; the last three tithis of the dark
        // fortnight are the Moon's weakest), and none of the seasonal stops.
        {.key = "marriage",
         .nakshatras = {3, 4, 9, 11, 12, 14, 16, 18, 20, 25, 26},
         .tithis = kUsualTithis,
         .weekdays = kUsualWeekdays,
         .badWeekdays = kTuesdaySaturday,
         .wantsWaxingMoon = true,
         .onlyListedNakshatras = true,
         .seasonal = true,
         .lastKrishnaTithi = 12},
        {"business",
         {0, 3, 4, 7, 11, 12, 13, 16, 20, 21, 25, 26},
         kUsualTithis,
         {3, 4, 5},
         kTuesdaySaturday,
         true},
        // Griha pravesh: never on Sunday or Tuesday, and none of the seasonal stops.
        {.key = "griha_pravesh",
         .nakshatras = {3, 4, 11, 13, 16, 20, 22, 23, 25, 26},
         .tithis = kUsualTithis,
         .weekdays = kUsualWeekdays,
         .badWeekdays = {6},
         .wantsWaxingMoon = true,
         .excludedWeekdays = {0, 2},
         .seasonal = true},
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

bool isChaturmas(const Seasons &seasons, int tithi)
{
    // Amanta months (0 = Chaitra): Devshayani is Ashadha (3) Shukla Ekadashi (tithi 10),
    // Prabodhini Kartika (7) Shukla Ekadashi. An adhika month inside the span belongs to it;
    // an adhika Ashadha comes before Devshayani, an adhika Kartika before Prabodhini.
    const int m = seasons.lunarMonth;
    if (m == 3)
        return !seasons.adhika && tithi >= 10;
    if (m == 7)
        return seasons.adhika || tithi < 10;
    return m >= 4 && m <= 6;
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

namespace {

struct Judged
{
    DayScore score;
    int raw = 0; // before the clamp, to rank excluded attempts
};

Judged judgeLimbs(const Activity &a, const Panchang &day, const Limbs &limbs)
{
    DayScore s;
    s.limbs = limbs;
    auto add = [&](ReasonKind kind, int points) { s.reasons.push_back({kind, points}); };
    auto exclude = [&](ReasonKind kind, int points) {
        s.reasons.push_back({kind, points, true});
        s.excluded = true;
    };
    const int nakshatra = limbs.nakshatra;
    if (has(a.nakshatras, nakshatra))
        add(ReasonKind::GoodNakshatra, 18);
    else if (isHarshNakshatra(nakshatra))
        add(ReasonKind::HarshNakshatra, -18);
    if (a.onlyListedNakshatras && !has(a.nakshatras, nakshatra))
        exclude(ReasonKind::NakshatraNotAllowed, -10);

    const int tithi = limbs.tithi; // 0 … 29
    const int inFortnight = tithi % 15 + 1;
    if (tithi == 29)
        exclude(ReasonKind::Amavasya, -25);
    else if (isRikta(tithi))
        exclude(ReasonKind::RiktaTithi, -14);
    else if (has(a.tithis, inFortnight))
        add(ReasonKind::GoodTithi, 14);
    if (a.wantsWaxingMoon && tithi < 15)
        add(ReasonKind::WaxingMoon, 4);
    if (tithi >= 15 && tithi < 29 && inFortnight > a.lastKrishnaTithi)
        exclude(ReasonKind::LateKrishnaPaksha, -10);

    const int wd = day.frame.weekday;
    if (has(a.weekdays, wd))
        add(ReasonKind::GoodWeekday, 8);
    else if (has(a.excludedWeekdays, wd))
        exclude(ReasonKind::BadWeekday, -8);
    else if (has(a.badWeekdays, wd))
        add(ReasonKind::BadWeekday, -8);

    if (isBadYoga(limbs.yoga))
        add(ReasonKind::BadYoga, -10);
    else
        add(ReasonKind::GoodYoga, 4);
    if (isVishti(limbs.karana))
        exclude(ReasonKind::Bhadra, -8);

    if (a.seasonal) {
        // Kharmas runs from the Sun's ingress: a day it begins on already counts.
        const auto &sun = day.sunriseSky.sun;
        const int lateSign =
            signOf(sun.longitude + sun.speed * (day.frame.nextSunrise - day.frame.sunrise));
        auto kharmas = [](int sign) { return sign == 8 || sign == 11; };
        if (kharmas(day.sunSign) || kharmas(lateSign))
            exclude(ReasonKind::Kharmas, -20);
        if (day.seasons) {
            if (isChaturmas(*day.seasons, tithi))
                exclude(ReasonKind::Chaturmas, -20);
            if (day.seasons->adhika)
                exclude(ReasonKind::AdhikaMasa, -20);
            if (day.seasons->jupiterCombust)
                exclude(ReasonKind::JupiterCombust, -15);
            if (day.seasons->venusCombust)
                exclude(ReasonKind::VenusCombust, -15);
        }
    }

    // Abhijit is the fallback muhurta of any day, unless Rahu Kaal eats it; Wednesday's
    // Abhijit is its Dur Muhurtam, so it is never offered.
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
    s.score = std::clamp(score, 0, s.excluded ? kExcludedCeiling : 100);
    return {s, score};
}

int indexAt(const std::vector<Span> &spans, double jd, int fallback)
{
    for (const Span &span : spans)
        if (jd >= span.start && jd < span.end)
            return span.index;
    return fallback;
}

} // namespace

std::vector<Window> avoidPeriods(const Panchang &day)
{
    std::vector<Window> out{day.periods.rahuKaal, day.periods.yamaganda, day.periods.gulika};
    out.insert(out.end(), day.periods.durMuhurtam.begin(), day.periods.durMuhurtam.end());
    out.insert(out.end(), day.varjyam.begin(), day.varjyam.end());
    return out;
}

std::vector<Window> outside(const Window &window, const std::vector<Window> &avoid,
                            double minLength)
{
    std::vector<Window> pieces{window};
    for (const Window &a : avoid) {
        std::vector<Window> next;
        for (const Window &p : pieces) {
            if (!p.overlaps(a)) {
                next.push_back(p);
                continue;
            }
            if (a.start > p.start)
                next.push_back({p.start, a.start});
            if (a.end < p.end)
                next.push_back({a.end, p.end});
        }
        pieces = std::move(next);
    }
    std::erase_if(pieces, [&](const Window &p) { return p.end - p.start < minLength; });
    std::sort(pieces.begin(), pieces.end(),
              [](const Window &x, const Window &y) { return x.start < y.start; });
    return pieces;
}

DayScore scoreDay(const Activity &a, const Panchang &day)
{
    const double rise = day.frame.sunrise;
    const double next = day.frame.nextSunrise;
    const LimbTimeline &t = day.timeline;
    std::vector<double> cuts{rise, next};
    for (const auto *spans : {&t.tithi, &t.nakshatra, &t.yoga, &t.karana})
        for (const Span &span : *spans)
            if (span.start > rise && span.start < next)
                cuts.push_back(span.start);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    struct Piece
    {
        Window window;
        Judged judged;
        int run = -1; // the passing run it belongs to
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double mid = (cuts[i] + cuts[i + 1]) / 2;
        const Limbs limbs{
            indexAt(t.tithi, mid, day.tithi.index), indexAt(t.nakshatra, mid, day.nakshatra.index),
            indexAt(t.yoga, mid, day.yoga.index), indexAt(t.karana, mid, day.karana.index)};
        pieces.push_back({{cuts[i], cuts[i + 1]}, judgeLimbs(a, day, limbs)});
    }

    // Neighbouring pieces that all pass make one window; only a long enough one is offered.
    std::vector<Window> runs;
    for (auto &p : pieces) {
        if (p.judged.score.excluded)
            continue;
        const bool joins = !runs.empty() && runs.back().end == p.window.start;
        if (joins)
            runs.back().end = p.window.end;
        else
            runs.push_back(p.window);
        p.run = int(runs.size()) - 1;
    }
    // What of each run lies outside the periods to avoid; a piece is offered when a muhurta
    // of that touches it.
    const auto avoid = avoidPeriods(day);
    std::vector<std::vector<Window>> clear;
    for (const Window &run : runs)
        clear.push_back(outside(run, avoid, kMinWindowDays));
    auto offered = [&](const Piece &p) {
        return p.run >= 0 && std::any_of(clear[p.run].begin(), clear[p.run].end(),
                                         [&](const Window &w) { return w.overlaps(p.window); });
    };
    // Rank: inside an offered window, then passing (a window too short names that as its
    // stop), then long enough to hold the muhurta itself, then points; the earlier piece wins
    // a tie.
    auto rank = [&](const Piece &p) {
        return std::tuple(offered(p), p.run >= 0, p.window.end - p.window.start >= kMinWindowDays,
                          p.judged.raw);
    };
    const Piece *best = &pieces.front();
    for (const auto &p : pieces)
        if (rank(p) > rank(*best))
            best = &p;

    DayScore out = best->judged.score;
    out.window = best->window;
    if (offered(*best)) {
        out.window = runs[best->run];
        out.clear = clear[best->run];
        out.allDay = out.window.start <= rise && out.window.end >= next;
    } else if (!out.excluded) {
        out.excluded = true;
        out.reasons.push_back({ReasonKind::ShortWindow, -10, true});
        out.score = std::clamp(best->judged.raw - 10, 0, kExcludedCeiling);
    }
    return out;
}

namespace {

// Index of the limb in force at jd, given the span at sunrise (at most one change a day
// matters for an hour's verdict).
int limbAt(const Span &span, int count, double jd)
{
    return jd < span.end ? span.index : (span.index + 1) % count;
}

} // namespace

namespace {

// The verdict on a stretch of the day: `at` picks the choghadiya and the limbs, `touches`
// says whether a period counts.
template <typename Touches>
SlotVerdict judge(const Panchang &day, Body lord, bool night, double at, Touches touches)
{
    SlotVerdict v;
    auto add = [&](SlotFactor f, bool good, int detail, int points) {
        v.factors.push_back({f, good, detail});
        v.score += points;
    };

    const auto &chogs = night ? day.nightChoghadiya : day.dayChoghadiya;
    for (const auto &c : chogs)
        if (c.window.contains(at)) {
            const bool best = c.kind == ChoghadiyaKind::Amrit || c.kind == ChoghadiyaKind::Shubh ||
                              c.kind == ChoghadiyaKind::Labh;
            add(SlotFactor::Choghadiya, isGood(c.kind), static_cast<int>(c.kind),
                best ? 2 : (isGood(c.kind) ? 1 : -2));
            break;
        }
    add(SlotFactor::Hora, isBenefic(lord), static_cast<int>(lord), isBenefic(lord) ? 1 : -1);
    const int nakshatra = limbAt(day.nakshatra, 27, at);
    add(SlotFactor::Nakshatra, !isHarshNakshatra(nakshatra), nakshatra,
        isHarshNakshatra(nakshatra) ? -1 : 1);
    if (touches(day.periods.rahuKaal))
        add(SlotFactor::Kaal, false, 0, -3);
    else if (touches(day.periods.yamaganda))
        add(SlotFactor::Kaal, false, 1, -3);
    const int tithi = limbAt(day.tithi, 30, at);
    if (isRikta(tithi))
        add(SlotFactor::Rikta, false, tithi, -1);
    if (!night && day.frame.weekday != 3 && touches(day.periods.abhijit))
        add(SlotFactor::Abhijit, true, 0, 2);
    for (const auto &d : day.periods.durMuhurtam)
        if (touches(d)) {
            add(SlotFactor::DurMuhurtam, false, 0, -2);
            break;
        }
    for (const auto &d : day.varjyam)
        if (touches(d)) {
            add(SlotFactor::Varjyam, false, 0, -2);
            break;
        }
    v.band = v.score >= 3    ? Band::Green
             : v.score >= 1  ? Band::Amber
             : v.score >= -1 ? Band::Orange
                             : Band::Red;
    return v;
}

} // namespace

SlotVerdict judgeSlot(const Panchang &day, const Hora &hora)
{
    const Window w = hora.window;
    return judge(day, hora.lord, hora.night, (w.start + w.end) / 2,
                 [&](const Window &period) { return w.overlaps(period); });
}

MomentVerdict judgeMoment(const Panchang &day, double jd)
{
    MomentVerdict out;
    out.until = day.frame.nextSunrise;
    auto boundary = [&](double t) {
        if (t > jd && t < out.until)
            out.until = t;
    };
    auto edges = [&](const Window &w) {
        boundary(w.start);
        boundary(w.end);
    };
    const Hora *hora = nullptr;
    for (const auto &h : day.horas)
        if (h.window.contains(jd))
            hora = &h;
    const Body lord = hora ? hora->lord : weekdayLord(day.frame.weekday);
    const bool night = hora ? hora->night : jd >= day.frame.sunset;
    out.verdict =
        judge(day, lord, night, jd, [&](const Window &period) { return period.contains(jd); });

    for (const auto &h : day.horas)
        edges(h.window);
    for (const auto *list : {&day.dayChoghadiya, &day.nightChoghadiya})
        for (const auto &c : *list)
            edges(c.window);
    for (const Window &w : {day.periods.rahuKaal, day.periods.yamaganda, day.periods.abhijit})
        edges(w);
    for (const auto &w : day.periods.durMuhurtam)
        edges(w);
    for (const auto &w : day.varjyam)
        edges(w);
    boundary(day.tithi.end);
    boundary(day.nakshatra.end);
    return out;
}

} // namespace astro
