// The Muhurta answer: the days of a span scored for one activity, best first.
#include "astro/boundaries.h"
#include "astro/dates.h"
#include "astro/muhurta.h"
#include "astro/panchang.h"
#include "astro/timezone.h"
#include "readings/local_clock.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace readings {

// The limbs at sunrise that began or end within minutes of it, by name and minutes from
// sunrise: another almanac may name the day by the limb before or after.
nlohmann::ordered_json nearSunrise(const astro::Panchang &day)
{
    static constexpr const char *kNames[] = {"tithi", "nakshatra", "yoga", "karana"};
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto &n : astro::limbsNearSunrise(day))
        out.push_back({{"limb", kNames[static_cast<int>(n.limb)]},
                       {"minutes", std::round(n.minutes * 10) / 10}});
    return out;
}

namespace {

using nlohmann::ordered_json;

struct ActivityText
{
    const char *icon;
    const char *label;
    const char *note;
};

// In the order of astro::activities(), which holds the keys. Labels and notes stay English:
// the client translates them.
constexpr std::array<ActivityText, 8> kActivityTexts = {{
    {"✨", "General", "Any auspicious beginning: good tithi, nakshatra and weekday, no Bhadra."},
    {"💍", "Marriage",
     "Vivah: the classical nakshatras, the Moon waxing or to Krishna Dwadashi; never in Kharmas, "
     "Chaturmas, with Jupiter or Venus combust, on a Rikta tithi, Amavasya or in Bhadra."},
    {"🏪", "Business",
     "Opening a shop or signing a deal: light and fixed nakshatras, Wednesday to Friday."},
    {"🏠", "Griha Pravesh",
     "Moving into a new home: fixed nakshatras; never Tuesday or Sunday, in Kharmas, Chaturmas "
     "or with Jupiter or Venus combust."},
    {"✈️", "Travel", "Setting out on a journey: movable and light nakshatras."},
    {"🚗", "Vehicle", "Buying a vehicle: movable nakshatras and a favourable weekday."},
    {"🏡", "Property", "Buying land or a house: fixed nakshatras, Thursday or Friday."},
    {"📚", "Education", "Vidyarambha, starting studies: Mercury's and Jupiter's days."},
}};

struct BandText
{
    const char *band;
    const char *color;
};

BandText bandOf(int score)
{
    if (score >= 75)
        return {"Excellent", "emerald"};
    if (score >= 60)
        return {"Good", "lime"};
    if (score >= 45)
        return {"Fair", "amber"};
    return {"Avoid", "rose"};
}

// A good hour cut short by a period to avoid is still shown down to a quarter of an hour.
constexpr double kShortestGoodHour = 15.0 / (24 * 60);

// Whether the minute shown for jd (rounded) falls on a later date than `day`.
bool endsNextDay(const LocalClock &clock, double jd, const astro::LocalDate &day)
{
    return astro::isoDate(clock.dateOf(jd + 0.5 / 1440)) != astro::isoDate(day);
}

} // namespace

nlohmann::ordered_json muhurtaAnswer(astro::Ephemeris &ephemeris, const std::string &activityKey,
                                     const astro::LocalDate &start, int days,
                                     const astro::Location &place, Lang lang,
                                     std::int64_t nowUtcSeconds)
{
    (void)nowUtcSeconds; // the scan covers the span asked for, including days gone by
    const astro::Activity &activity = astro::activity(activityKey);
    ordered_json out;
    ordered_json list = ordered_json::array();
    const auto &activities = astro::activities();
    if (activities.size() != kActivityTexts.size())
        throw std::logic_error("every Muhurta activity needs its texts");
    for (std::size_t i = 0; i < activities.size(); ++i) {
        const auto &text = kActivityTexts[i];
        list.push_back({{"key", activities[i].key},
                        {"icon", text.icon},
                        {"label", text.label},
                        {"note", text.note}});
    }
    out["activities"] = list;
    out["activity"] = activity.key;
    {
        const double from =
            astro::jdFromUnix(static_cast<double>(astro::localToUtc(place.zone, start, 43200)));
        out["zone"] = LocalClock(place.zone, from, from).zoneLabel(from); // of every time
    }

    struct Row
    {
        int score;
        std::int64_t day;
        ordered_json json;
    };
    std::vector<Row> rows;
    // Only what the scoring reads: no rising-sign timeline; every limb change of the day.
    const astro::PanchangParts parts{
        .lagna = false, .varjyam = true, .limbEnds = false, .timeline = true};
    for (int i = 0; i < days; ++i) {
        const astro::LocalDate date = astro::addDays(start, i);
        const astro::Panchang p = astro::computePanchang(ephemeris, date, place, parts);
        const astro::DayScore s = astro::scoreDay(activity, p);
        const LocalClock clock(place.zone, p.frame.localMidnight, p.frame.nextSunrise);
        const auto band = bandOf(s.score);
        // Times after midnight belong to the next date: the flags say so, so that a period
        // of the next morning never reads as one of this morning.
        auto window = [&](const char *name, const astro::Window &w) {
            return ordered_json{{"name", name},
                                {"from", clock.hhmm(w.start)},
                                {"to", clock.hhmm(w.end)},
                                {"after_midnight", endsNextDay(clock, w.start, date)},
                                {"next_day", endsNextDay(clock, w.end, date)}};
        };

        ordered_json reasons = ordered_json::array();
        ordered_json excludedBy = ordered_json::array();
        ordered_json cautions = ordered_json::array();
        for (const auto &r : s.reasons) {
            reasons.push_back(reasonText(r.kind, lang));
            if (r.excludes)
                excludedBy.push_back(reasonText(r.kind, lang));
            else if (r.points < 0)
                cautions.push_back(reasonText(r.kind, lang));
        }
        // Good hours never touch a period the card lists to avoid: they are cut around them.
        const auto avoidList = astro::avoidPeriods(p);
        ordered_json good = ordered_json::array();
        for (const auto &c : p.dayChoghadiya)
            if (c.kind == astro::ChoghadiyaKind::Amrit || c.kind == astro::ChoghadiyaKind::Shubh ||
                c.kind == astro::ChoghadiyaKind::Labh)
                for (const auto &piece : astro::outside(c.window, avoidList, kShortestGoodHour))
                    good.push_back(window(choghadiyaName(c.kind).c_str(), piece));
        ordered_json avoid = ordered_json::array();
        avoid.push_back(window("Rahu Kaal", p.periods.rahuKaal));
        avoid.push_back(window("Yamaganda", p.periods.yamaganda));
        avoid.push_back(window("Gulika", p.periods.gulika));
        for (const auto &w : p.periods.durMuhurtam)
            avoid.push_back(window("Dur Muhurtam", w));
        for (const auto &w : p.varjyam)
            avoid.push_back(window("Varjyam", w));

        ordered_json row = {{"date", astro::isoDate(date)},
                            {"vara", weekdayName(p.frame.weekday)},
                            {"score", s.score},
                            {"band", band.band},
                            {"color", band.color},
                            {"tithi", tithiName(s.limbs.tithi, lang)},
                            {"nakshatra", nakshatraName(s.limbs.nakshatra, lang)},
                            {"yoga", yogaName(s.limbs.yoga, lang)},
                            {"karana", karanaName(s.limbs.karana, lang)},
                            {"reasons", reasons},
                            {"excluded_by", excludedBy},
                            {"cautions", cautions}};
        row["near_boundary"] = nearSunrise(p);
        // The windows only on a day that passes, each outside the periods to avoid:
        // "next_day" when one ends after midnight, "after_midnight" when it starts after it
        // (the night that closes the row's day); "all_day" when the rules hold from sunrise to
        // the next sunrise.
        if (!s.excluded) {
            ordered_json windows = ordered_json::array();
            for (const auto &w : s.clear) {
                ordered_json item{{"from", clock.hhmm(w.start)},
                                  {"to", clock.hhmm(w.end)},
                                  {"after_midnight", endsNextDay(clock, w.start, date)},
                                  {"next_day", endsNextDay(clock, w.end, date)}};
                // An edge a limb's change sets, minutes from another boundary: almanacs
                // with another sunrise rule or ayanamsa may draw this window otherwise.
                if (const auto near = astro::windowNearBoundary(w, p, avoidList))
                    item["near_boundary"] = *near;
                windows.push_back(std::move(item));
            }
            row["windows"] = std::move(windows);
            row["all_day"] = s.allDay;
        }
        // Abhijit is not taken on Wednesdays, nor offered when it touches a period to avoid.
        const bool abhijitClear =
            std::none_of(avoidList.begin(), avoidList.end(),
                         [&](const astro::Window &w) { return w.overlaps(p.periods.abhijit); });
        if (p.frame.weekday != 3 && abhijitClear)
            row["abhijit"] = ordered_json::array(
                {clock.hhmm(p.periods.abhijit.start), clock.hhmm(p.periods.abhijit.end)});
        row["good_windows"] = good;
        row["avoid"] = avoid;
        rows.push_back({s.score, astro::daysFromCivil(date), std::move(row)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.score != b.score ? a.score > b.score : a.day < b.day;
    });
    ordered_json rowList = ordered_json::array();
    for (auto &r : rows)
        rowList.push_back(std::move(r.json));
    out["rows"] = rowList;
    return out;
}

} // namespace readings
