#pragma once
// Answer JSON for the Panchang, Kundli and Muhurta requests. Inputs are validated by the
// caller; texts are English, or Hindi for Lang::Hi.
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace astro {
struct Panchang;
}

namespace readings {

enum class Lang { En, Hi };

struct BirthInput
{
    std::string name;
    astro::LocalDate date;
    int hour = 12;
    int minute = 0;
    astro::Location place;
    bool timeGiven = true;  // false when the time of birth was left out (noon stands in)
    bool placeGiven = true; // false when neither a city nor coordinates were given
};

// {"p": {...}, "cal": {...}} for one day at one place; "current" flags follow nowUtcSeconds.
nlohmann::ordered_json panchangAnswer(astro::Ephemeris &ephemeris, const astro::LocalDate &day,
                                      const astro::Location &place, Lang lang,
                                      std::int64_t nowUtcSeconds);

// [{"limb", "minutes"}]: the limbs at sunrise that began or end within two minutes of it.
nlohmann::ordered_json nearSunrise(const astro::Panchang &day);

inline constexpr int kDefaultChangeSpanMinutes = 120;
inline constexpr int kMaxChangeSpanMinutes = 720;

// {"k": {...}}: the birth chart, doshas (Sade Sati as of nowUtcSeconds), dashas, remedies,
// and (with a birth time and place) "birth_time": when each value changes, and the changes
// within spanMinutes either side.
nlohmann::ordered_json kundliAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth, Lang lang,
                                    std::int64_t nowUtcSeconds,
                                    int spanMinutes = kDefaultChangeSpanMinutes);

// {"activities": [...], "rows": [...]}: days scored for the activity, best first.
// An activity key that is not known is scored as "general".
nlohmann::ordered_json muhurtaAnswer(astro::Ephemeris &ephemeris, const std::string &activity,
                                     const astro::LocalDate &start, int days,
                                     const astro::Location &place, Lang lang,
                                     std::int64_t nowUtcSeconds);

// {"m", "a", "b"}: Ashtakoota matching of the boy (first) and the girl (second).
nlohmann::ordered_json milanAnswer(astro::Ephemeris &ephemeris, const BirthInput &boy,
                                   const BirthInput &girl, Lang lang);

// {"r"}: remedies from the full chart when the time and the place are given, otherwise from
// the date of birth alone.
nlohmann::ordered_json remediesAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                      Lang lang, std::int64_t nowUtcSeconds);

// {"r"}: the scorecard of the four life areas, the reading, the chart snapshot, numerology,
// the dasha timeline and the first remedies.
nlohmann::ordered_json deepReportAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                        Lang lang, std::int64_t nowUtcSeconds);

// The report kinds reportAnswer knows.
bool isReportKind(std::string_view kind);
// {"r": report, "k": the Kundli chart object}; the chart is cast once for both. Throws
// std::invalid_argument for a kind that isReportKind refuses.
nlohmann::ordered_json reportAnswer(astro::Ephemeris &ephemeris, std::string_view kind,
                                    const BirthInput &birth, Lang lang, std::int64_t nowUtcSeconds);

// {"tree", "years"}: what the bought reports add. Every mahadasha with its antardashas, and
// a forecast of `years` calendar years from the one running now (the birth place's date): the
// periods running in each year read for the report kind's subject ("deep", "wealth",
// "relationship", "medical"; std::invalid_argument for any other), Jupiter's and Saturn's signs and
// sign changes from the Moon, and a rating word.
nlohmann::ordered_json forecastAnswer(astro::Ephemeris &ephemeris, std::string_view kind,
                                      const BirthInput &birth, Lang lang,
                                      std::int64_t nowUtcSeconds, int years);

// {"v": ...}: the annual chart of `year` (not before the birth year) at the birth place.
nlohmann::ordered_json varshaphalAnswer(astro::Ephemeris &ephemeris, const BirthInput &birth,
                                        int year, Lang lang, std::int64_t nowUtcSeconds);

enum class HoroscopePeriod { Daily, Weekly, Monthly, Yearly };

// {"r": {"moon_sign", "signs"}}: the gochar forecast of the twelve Moon signs for the period
// that holds today (the date in `zone` at nowUtcSeconds). A week's, a month's and a year's
// texts name their dates and the sign changes inside them; a week's and a month's also the
// Moon's passage through them.
nlohmann::ordered_json horoscopeAnswer(astro::Ephemeris &ephemeris, HoroscopePeriod period,
                                       Lang lang, std::int64_t nowUtcSeconds,
                                       const astro::Zone &zone = {"Asia/Kolkata", 0});

// {"snap", "reading", "transits"}: the shared sky of one day at the place's sunrise.
nlohmann::ordered_json mediniAnswer(astro::Ephemeris &ephemeris, const astro::LocalDate &day,
                                    const astro::Location &place);

// {"chart", "eclipses"}: the Mesha Sankranti chart of the year with its King and Minister,
// and the eclipses of the calendar year in the place's zone.
nlohmann::ordered_json mediniYearAnswer(astro::Ephemeris &ephemeris, int year,
                                        const astro::Location &place);

} // namespace readings
