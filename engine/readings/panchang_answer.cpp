// The Panchang answer: the day's limbs, periods, verdicts by the hour and the month calendar.
#include "astro/dates.h"
#include "astro/lunar_calendar.h"
#include "astro/muhurta.h"
#include "astro/panchang.h"
#include "readings/local_clock.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <cmath>
#include <optional>

namespace readings {

namespace {

using astro::Window;
using nlohmann::ordered_json;

ordered_json pair(const LocalClock &clock, const Window &w)
{
    return ordered_json::array({clock.hhmm(w.start), clock.hhmm(w.end)});
}

// One window as a [from, to] pair; two or more as one text, since a list reads as a pair.
ordered_json windows(const LocalClock &clock, const std::vector<Window> &list)
{
    if (list.empty())
        return nullptr;
    if (list.size() == 1)
        return pair(clock, list.front());
    std::string text;
    for (const auto &w : list)
        text += (text.empty() ? "" : ", ") + clock.hhmm(w.start) + " – " + clock.hhmm(w.end);
    return text;
}

const char *bandWord(astro::Band band)
{
    switch (band) {
    case astro::Band::Green:
        return "green";
    case astro::Band::Amber:
        return "amber";
    case astro::Band::Orange:
        return "orange";
    case astro::Band::Red:
        break;
    }
    return "red";
}

const char *verdictOf(astro::Band band)
{
    switch (band) {
    case astro::Band::Green:
        return "Very good";
    case astro::Band::Amber:
        return "Good";
    case astro::Band::Orange:
        return "Mixed";
    case astro::Band::Red:
        break;
    }
    return "Avoid";
}

ordered_json factorJson(const astro::SlotFactorValue &f, Lang lang)
{
    using astro::SlotFactor;
    const bool hi = lang == Lang::Hi;
    std::string kind;
    std::string val;
    switch (f.factor) {
    case SlotFactor::Choghadiya:
        kind = "chog";
        val = choghadiyaName(static_cast<astro::ChoghadiyaKind>(f.detail));
        break;
    case SlotFactor::Hora:
        kind = "hora";
        val = planetName(static_cast<astro::Body>(f.detail));
        break;
    case SlotFactor::Nakshatra:
        kind = "nak";
        val = nakshatraName(f.detail, lang);
        break;
    case SlotFactor::Kaal:
        kind = "kaal";
        val = f.detail == 0 ? (hi ? "राहु काल" : "Rahu Kaal") : (hi ? "यमगण्ड" : "Yamaganda");
        break;
    case SlotFactor::Rikta:
        kind = "rikta";
        val = tithiName(f.detail, lang);
        break;
    case SlotFactor::Abhijit:
        kind = "abhijit";
        val = hi ? "अभिजीत मुहूर्त" : "Abhijit Muhurat";
        break;
    case SlotFactor::DurMuhurtam:
        kind = "dur";
        val = hi ? "दुर्मुहूर्त" : "Dur Muhurtam";
        break;
    case SlotFactor::Varjyam:
        kind = "varjya";
        val = hi ? "वर्ज्यम" : "Varjyam";
        break;
    }
    return {{"kind", kind}, {"val", val}, {"good", f.good}};
}

ordered_json limbText(const LocalClock &clock, const astro::Panchang &p, const std::string &name,
                      const astro::Span &span, const std::string &next, Lang lang)
{
    const auto &day = p.frame.date;
    std::string text = upto(name, clock.when(span.end, day, lang), lang);
    if (span.end < p.frame.nextSunrise)
        text += lang == Lang::Hi ? ", फिर " + next : ", then " + next;
    return text;
}

ordered_json calendarJson(const astro::MonthCalendar &cal, const astro::LocalDate &selected,
                          const astro::LocalDate &today, Lang lang)
{
    ordered_json days = ordered_json::array();
    for (const auto &d : cal.days) {
        ordered_json festivals = ordered_json::array();
        for (const auto &f : d.festivals)
            festivals.push_back(festivalName(f, lang));
        // Amavasya is tithi 30 of the month; the others count 1 … 15 within their fortnight.
        const int tnum = d.tithi == 29 ? 30 : d.tithi % 15 + 1;
        days.push_back({{"day", d.date.day},
                        {"sel", d.date == selected},
                        {"today", d.date == today},
                        {"moon", signSymbol(d.moonSign)},
                        {"tnum", tnum},
                        {"paksha", pakshaName(d.tithi, lang)},
                        {"festivals", festivals}});
    }
    return {{"year", cal.year},
            {"month", cal.month},
            {"month_name", monthName(cal.month)},
            {"lead", cal.lead},
            {"days", days}};
}

} // namespace

nlohmann::ordered_json panchangAnswer(astro::Ephemeris &ephemeris, const astro::LocalDate &day,
                                      const astro::Location &place, Lang lang,
                                      std::int64_t nowUtcSeconds)
{
    const astro::Panchang p = astro::computePanchang(ephemeris, day, place);
    const astro::MonthCalendar cal = astro::monthCalendar(ephemeris, day.year, day.month, place);
    const LocalClock clock(place.zone, p.frame.localMidnight, p.frame.nextSunrise + 1);
    const double now = astro::jdFromUnix(static_cast<double>(nowUtcSeconds));
    const astro::LocalDate today = LocalClock(place.zone, now, now).dateOf(now);
    const bool hi = lang == Lang::Hi;
    auto isNow = [&](const Window &w) { return w.contains(now); };

    ordered_json out;
    ordered_json &j = out["p"];
    j["date"] = astro::isoDate(day);
    j["place"] = place.label;
    j["zone"] = clock.zoneLabel(p.frame.sunrise); // the zone of every time below
    j["vara"] = weekdayName(p.frame.weekday);
    j["tithi"] = limbText(clock, p, tithiName(p.tithi.index, lang), p.tithi,
                          tithiName((p.tithi.index + 1) % 30, lang), lang);
    j["nakshatra"] = limbText(clock, p, nakshatraName(p.nakshatra.index, lang), p.nakshatra,
                              nakshatraName((p.nakshatra.index + 1) % 27, lang), lang);
    j["yoga"] = limbText(clock, p, yogaName(p.yoga.index, lang), p.yoga,
                         yogaName((p.yoga.index + 1) % 27, lang), lang);
    j["karana"] = limbText(clock, p, karanaName(p.karana.index, lang), p.karana,
                           karanaName((p.karana.index + 1) % 60, lang), lang);
    j["paksha"] = pakshaName(p.tithi.index, lang);
    j["near_boundary"] = nearSunrise(p);

    // The running nakshatra: the one in force now on today's Panchang, else at sunrise.
    {
        const bool inDay = now >= p.frame.sunrise && now < p.frame.nextSunrise;
        const double at = inDay ? now : p.frame.sunrise;
        int nakshatra = p.nakshatra.index;
        double start = p.nakshatra.start;
        double end = p.nakshatra.end;
        if (at >= end) {
            nakshatra = (nakshatra + 1) % 27;
            start = end;
            end = astro::limbCrossing(ephemeris, astro::Limb::Nakshatra,
                                      ((nakshatra + 1) % 27) * astro::kNakshatraSpan,
                                      start + (p.nakshatra.end - p.nakshatra.start));
        }
        const double moon = inDay ? ephemeris.position(astro::Body::Moon, at).longitude
                                  : p.sunriseSky.moon.longitude;
        const int pada = std::min(3, static_cast<int>((moon - nakshatra * astro::kNakshatraSpan) /
                                                      (astro::kNakshatraSpan / 4))) +
                         1;
        j["nak_now"] = {{"name", nakshatraName(nakshatra, lang)},
                        {"pada", std::max(1, pada)},
                        {"start", clock.when(start, day, lang)},
                        {"end", clock.when(end, day, lang)},
                        {"next", nakshatraName((nakshatra + 1) % 27, lang)}};
    }
    j["sunrise"] = clock.hhmm(p.frame.sunrise);
    j["sunset"] = clock.hhmm(p.frame.sunset);
    j["moon_sign"] = signName(p.moonSign, lang);
    j["sun_sign"] = signName(p.sunSign, lang);

    ordered_json festivals = ordered_json::array();
    for (const auto &d : cal.days)
        if (d.date == day) {
            for (const auto &f : d.festivals)
                festivals.push_back(festivalName(f, lang));
            j["masa"] = lunarMonthName(d.lunarMonth, lang) +
                        (d.adhika ? (hi ? " (अधिक)" : " (Adhika)") : "");
        }
    j["festivals"] = festivals;

    // Wednesday's Abhijit is its Dur Muhurtam: no auspicious window to offer.
    j["abhijit"] = p.frame.weekday == 3 ? ordered_json(nullptr) : pair(clock, p.periods.abhijit);
    j["pradosh"] = pair(clock, p.periods.pradosh);
    j["rahu_kaal"] = pair(clock, p.periods.rahuKaal);
    j["yamaganda"] = pair(clock, p.periods.yamaganda);
    j["dur_muhurtam"] = windows(clock, p.periods.durMuhurtam);
    j["gulika"] = pair(clock, p.periods.gulika);
    j["varjyam"] = windows(clock, p.varjyam);

    // One verdict per hora; "muhurta" judges the present instant, on the current day only,
    // and says until when it holds and which almanac day judged it. That day runs from
    // sunrise to sunrise, so between midnight and today's sunrise the day before judges.
    std::optional<astro::Panchang> dayBefore;
    if (day == today && now < p.frame.sunrise)
        dayBefore = astro::computePanchang(ephemeris, astro::addDays(day, -1), place);
    const astro::Panchang &judging = dayBefore ? *dayBefore : p;
    ordered_json slots = ordered_json::array();
    ordered_json current = nullptr;
    if (now >= judging.frame.sunrise && now < judging.frame.nextSunrise) {
        const astro::MomentVerdict m = astro::judgeMoment(judging, now);
        ordered_json factors = ordered_json::array();
        for (const auto &f : m.verdict.factors)
            factors.push_back(factorJson(f, lang));
        current = {{"band", bandWord(m.verdict.band)},
                   {"verdict", verdictOf(m.verdict.band)},
                   {"factors", factors},
                   {"at", clock.hhmm(now)},
                   {"until", clock.hhmm(m.until)},
                   {"until_ts", static_cast<std::int64_t>(std::ceil(astro::unixFromJd(m.until)))},
                   {"day", astro::isoDate(judging.frame.date)}};
    }
    ordered_json next = ordered_json::array();
    // The next good hours still ahead (all of them on a day not yet begun).
    auto offerIfAhead = [&](const astro::Hora &h, astro::Band band) {
        if (band == astro::Band::Green && h.window.end > now && !isNow(h.window) && next.size() < 3)
            next.push_back({{"from", clock.hhmm(h.window.start)},
                            {"to", clock.hhmm(h.window.end)},
                            {"verdict", verdictOf(band)},
                            {"lord", planetName(h.lord)}});
    };
    // The good hours left before sunrise come first, judged on their own day.
    if (dayBefore)
        for (const auto &h : dayBefore->horas)
            offerIfAhead(h, astro::judgeSlot(*dayBefore, h).band);
    for (const auto &h : p.horas) {
        const astro::SlotVerdict v = astro::judgeSlot(p, h);
        ordered_json factors = ordered_json::array();
        for (const auto &f : v.factors)
            factors.push_back(factorJson(f, lang));
        const bool running = isNow(h.window);
        slots.push_back({{"from", clock.hhmm(h.window.start)},
                         {"to", clock.hhmm(h.window.end)},
                         {"band", bandWord(v.band)},
                         {"current", running},
                         {"phase", h.night ? "night" : "day"},
                         {"verdict", verdictOf(v.band)},
                         {"lord", planetName(h.lord)},
                         {"score", v.score},
                         {"factors", factors}});
        offerIfAhead(h, v.band);
    }
    j["muhurta"] = current;
    j["muhurta_next"] = next;
    j["muhurta_slots"] = slots;

    auto chogList = [&](const std::vector<astro::Choghadiya> &list) {
        ordered_json a = ordered_json::array();
        for (const auto &c : list)
            a.push_back({{"name", choghadiyaName(c.kind)},
                         {"from", clock.hhmm(c.window.start)},
                         {"to", clock.hhmm(c.window.end)},
                         {"current", isNow(c.window)},
                         {"good", astro::isGood(c.kind)}});
        return a;
    };
    j["choghadiya"] = chogList(p.dayChoghadiya);
    j["choghadiya_night"] = chogList(p.nightChoghadiya);

    ordered_json horaList = ordered_json::array();
    for (const auto &h : p.horas)
        horaList.push_back({{"phase", h.night ? "night" : "day"},
                            {"lord", planetName(h.lord)},
                            {"from", clock.hhmm(h.window.start)},
                            {"to", clock.hhmm(h.window.end)},
                            {"current", isNow(h.window)}});
    j["horas"] = horaList;

    ordered_json lagna = ordered_json::array();
    for (const auto &l : p.lagna)
        lagna.push_back({{"sign", signName(l.sign, lang)},
                         {"from", clock.hhmm(l.window.start)},
                         {"to", clock.hhmm(l.window.end)},
                         {"current", isNow(l.window)}});
    j["lagna_tl"] = lagna;
    if (p.frame.sunEstimated)
        j["note"] = hi ? "इस दिन सूर्य उदय या अस्त नहीं होता; 06:00 और 18:00 मान लिए गए हैं।"
                       : "The Sun does not rise or set on this day here; 06:00 and 18:00 stand in.";

    out["cal"] = calendarJson(cal, day, today, lang);
    return out;
}

} // namespace readings
