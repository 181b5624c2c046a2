#include "astro/lunar_calendar.h"

#include "astro/dates.h"
#include "astro/sky.h"

#include <algorithm>
#include <array>
#include <optional>

namespace astro {

namespace {

constexpr double kSynodicMonth = 29.530589;

// The part of the day in which a festival's tithi must prevail.
enum class Moment { Sunrise, Midday, Afternoon, Sunset, Midnight };

struct TithiRule
{
    Festival festival;
    int month; // Amanta, 0 = Chaitra
    int tithi; // 0 … 29
    Moment moment;
};

// Festivals of the Amanta year by month and tithi, each with the part of the day at which
// its tithi is kept (udaya for most; madhyahna, aparahna, pradosh or nishita for some).
constexpr std::array<TithiRule, 21> kRules = {{
    {Festival::ChaitraNavaratri, 0, 0, Moment::Sunrise},
    {Festival::RamNavami, 0, 8, Moment::Midday},
    {Festival::HanumanJayanti, 0, 14, Moment::Sunrise},
    {Festival::AkshayaTritiya, 1, 2, Moment::Sunrise},
    {Festival::GuruPurnima, 3, 14, Moment::Sunrise},
    {Festival::RakshaBandhan, 4, 14, Moment::Sunrise},
    {Festival::Janmashtami, 4, 22, Moment::Midnight},
    {Festival::GaneshChaturthi, 5, 3, Moment::Midday},
    {Festival::Navaratri, 6, 0, Moment::Sunrise},
    {Festival::Dussehra, 6, 9, Moment::Afternoon},
    {Festival::Dhanteras, 6, 27, Moment::Sunset},
    {Festival::Diwali, 6, 29, Moment::Sunset},
    {Festival::GovardhanPuja, 7, 0, Moment::Sunrise},
    {Festival::BhaiDooj, 7, 1, Moment::Afternoon},
    {Festival::VasantPanchami, 10, 4, Moment::Sunrise},
    {Festival::MahaShivaratri, 10, 28, Moment::Midnight},
    {Festival::HolikaDahan, 11, 14, Moment::Sunset},
    // Every month, intercalary ones included (month −1).
    {Festival::Ekadashi, -1, 10, Moment::Sunrise},
    {Festival::Ekadashi, -1, 25, Moment::Sunrise},
    {Festival::Purnima, -1, 14, Moment::Sunrise},
    {Festival::Amavasya, -1, 29, Moment::Sunrise},
}};

int cyclic(int a, int b)
{
    return ((a - b) % 30 + 30) % 30;
} // steps from b forward to a

class Builder
{
public:
    Builder(Ephemeris &ephemeris, const Location &place, std::vector<CalendarDay> &days,
            std::vector<double> &nextSunrise)
        : _ephemeris(ephemeris), _place(place), _days(days), _nextSunrise(nextSunrise),
          _sunsets(days.size())
    {
    }

    void months(const std::vector<LunarMonth> &months) { _months = months; }

    const LunarMonth *monthAt(double jd) const
    {
        for (const auto &m : _months)
            if (jd >= m.newMoon && jd < m.nextNewMoon)
                return &m;
        return nullptr;
    }

    double sunset(std::size_t i)
    {
        if (!_sunsets[i])
            _sunsets[i] = _ephemeris.sunset(_days[i].sunrise, _place.latitude, _place.longitude)
                              .value_or((_days[i].sunrise + _nextSunrise[i]) / 2);
        return *_sunsets[i];
    }

    double momentOf(std::size_t i, Moment m)
    {
        const double rise = _days[i].sunrise;
        switch (m) {
        case Moment::Sunrise:
            return rise;
        case Moment::Midday:
            return (rise + sunset(i)) / 2;
        case Moment::Afternoon:
            return rise + 0.7 * (sunset(i) - rise);
        case Moment::Sunset:
            return sunset(i);
        case Moment::Midnight:
            break;
        }
        return (sunset(i) + _nextSunrise[i]) / 2;
    }

    // Marks the first day of days[first … last] (one lunar month) that keeps the rule's tithi.
    void apply(const TithiRule &rule, std::size_t first, std::size_t last)
    {
        std::optional<std::size_t> began;
        for (std::size_t i = first; i <= last && i + 1 < _days.size(); ++i) {
            const int span = cyclic(_days[i + 1].tithi, _days[i].tithi); // tithis begun in day i
            const int ahead = cyclic(rule.tithi, _days[i].tithi);
            const bool atSunrise = ahead == 0;
            if (!atSunrise && !(ahead >= 1 && ahead <= span))
                continue; // the tithi does not run during day i
            double when = _days[i].sunrise;
            if (rule.moment == Moment::Sunrise) {
                // A tithi that no sunrise sees (it begins and ends within day i) is kept on
                // day i; one that is the next sunrise's tithi is kept tomorrow.
                if (!atSunrise && ahead == span)
                    continue;
                if (!atSunrise)
                    when = runningTime(i, rule.tithi);
            } else {
                when = momentOf(i, rule.moment);
                if (limbIndex(Limb::Tithi, skyAt(_ephemeris, when)) != rule.tithi) {
                    if (!began && !atSunrise)
                        began = i;
                    continue;
                }
            }
            if (monthMatches(rule, when)) {
                mark(i, rule.festival, rule.tithi >= 15 ? 1 : 0);
                return;
            }
        }
        // Kept at its moment on no day: the day on which it began.
        if (began && monthMatches(rule, runningTime(*began, rule.tithi)))
            mark(*began, rule.festival, rule.tithi >= 15 ? 1 : 0);
    }

    // About when the tithi runs inside day i, by interpolating the sunrise angles; only used
    // to tell which lunar month it belongs to.
    double runningTime(std::size_t i, int tithi) const
    {
        const double a0 = _days[i].tithiAngle;
        const double a1 = a0 + normalizeDegrees(_days[i + 1].tithiAngle - a0);
        const double mid = a0 + normalizeDegrees((tithi + 0.5) * 12.0 - a0);
        const double f = a1 > a0 ? (mid - a0) / (a1 - a0) : 0.5;
        return _days[i].sunrise + std::clamp(f, 0.0, 1.0) * (_nextSunrise[i] - _days[i].sunrise);
    }

    // Adds the festival once for this lunar month.
    void mark(std::size_t i, Festival f, int detail)
    {
        for (const auto &existing : _days[i].festivals)
            if (existing.festival == f && existing.detail == detail)
                return;
        _days[i].festivals.push_back({f, detail});
    }

    bool monthMatches(const TithiRule &rule, double jd) const
    {
        if (rule.month < 0)
            return true;
        const LunarMonth *m = monthAt(jd);
        return m && !m->adhika && m->month == rule.month;
    }

private:
    Ephemeris &_ephemeris;
    const Location &_place;
    std::vector<CalendarDay> &_days;
    std::vector<double> &_nextSunrise;
    std::vector<LunarMonth> _months;
    std::vector<std::optional<double>> _sunsets; // computed when a festival rule needs one
};

} // namespace

std::vector<LunarMonth> lunarMonths(Ephemeris &ephemeris, double fromJd, double toJd)
{
    const Sky sky = skyAt(ephemeris, fromJd);
    double guess = fromJd - limbAngle(Limb::Tithi, sky) / 12.19;
    double moon = limbCrossing(ephemeris, Limb::Tithi, 0, guess);
    if (moon > fromJd)
        moon = limbCrossing(ephemeris, Limb::Tithi, 0, moon - kSynodicMonth);
    std::vector<double> moons{moon};
    while (moons.back() <= toJd)
        moons.push_back(limbCrossing(ephemeris, Limb::Tithi, 0, moons.back() + kSynodicMonth));
    std::vector<int> signs;
    for (double m : moons)
        signs.push_back(signOf(ephemeris.position(Body::Sun, m).longitude));
    std::vector<LunarMonth> out;
    for (std::size_t i = 0; i + 1 < moons.size(); ++i)
        out.push_back({moons[i], moons[i + 1], (signs[i] + 1) % 12, signs[i] == signs[i + 1]});
    return out;
}

MonthCalendar monthCalendar(Ephemeris &ephemeris, int year, int month, const Location &place)
{
    MonthCalendar cal;
    cal.year = year;
    cal.month = month;
    const LocalDate first{year, month, 1};
    cal.lead = weekday(first);
    const int count = daysInMonth(year, month);

    // The day before the 1st, the month, and the day after: the neighbours decide lost and repeated
    // tithis and ingresses at the month's edges.
    std::vector<CalendarDay> days;
    for (int d = -1; d <= count; ++d) {
        CalendarDay day;
        day.date = addDays(first, d);
        day.sunrise = sunriseOf(ephemeris, day.date, place);
        const Sky sky = skyAt(ephemeris, day.sunrise);
        day.tithi = limbIndex(Limb::Tithi, sky);
        day.tithiAngle = limbAngle(Limb::Tithi, sky);
        day.moonSign = signOf(sky.moon.longitude);
        day.sunSign = signOf(sky.sun.longitude);
        days.push_back(day);
    }
    std::vector<double> nextSunrise;
    for (std::size_t i = 0; i + 1 < days.size(); ++i)
        nextSunrise.push_back(days[i + 1].sunrise);
    nextSunrise.push_back(days.back().sunrise + 1);

    const auto months = lunarMonths(ephemeris, days.front().sunrise, days.back().sunrise);
    for (auto &day : days)
        for (const auto &m : months)
            if (day.sunrise >= m.newMoon && day.sunrise < m.nextNewMoon) {
                day.lunarMonth = m.month;
                day.adhika = m.adhika;
            }

    Builder builder(ephemeris, place, days, nextSunrise);
    builder.months(months);
    // Each rule once per lunar month: the days are cut into runs with the same new moon.
    std::size_t start = 0;
    while (start < days.size()) {
        std::size_t end = start;
        while (end + 1 < days.size() &&
               builder.monthAt(days[end + 1].sunrise) == builder.monthAt(days[start].sunrise))
            ++end;
        for (const auto &rule : kRules)
            builder.apply(rule, start, end);
        start = end + 1;
    }
    // Holi is the day after Holika Dahan.
    for (std::size_t i = 0; i + 1 < days.size(); ++i)
        for (const auto &f : days[i].festivals)
            if (f.festival == Festival::HolikaDahan) {
                builder.mark(i + 1, Festival::Holi, 0);
                break;
            }
    // Sankranti: the Sun's ingress, kept the same day when it comes before sunset, else
    // the next day.
    for (std::size_t i = 0; i + 1 < days.size(); ++i) {
        if (days[i].sunSign == days[i + 1].sunSign)
            continue;
        const int sign = days[i + 1].sunSign;
        const double ingress = sunCrossing(ephemeris, sign * 30.0, days[i].sunrise + 0.5);
        const std::size_t at = ingress < builder.sunset(i) ? i : i + 1;
        builder.mark(at, sign == 9 ? Festival::MakarSankranti : Festival::Sankranti, sign);
    }

    cal.days.assign(days.begin() + 1, days.begin() + 1 + count);
    return cal;
}

} // namespace astro
