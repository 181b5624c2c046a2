// The "birth_time" object of the Kundli answer: for each value the reading rests on, how far
// the birth time can move before it changes, and what changes within a span around it.
#include "astro/birth_windows.h"
#include "readings/birth.h"
#include "readings/texts.h"

#include <cmath>

namespace readings {

namespace {

using astro::BirthValue;
using nlohmann::ordered_json;

const char *keyOf(BirthValue value)
{
    switch (value) {
    case BirthValue::Lagna:
        return "lagna";
    case BirthValue::NavamsaLagna:
        return "navamsa_lagna";
    case BirthValue::MoonSign:
        return "moon_sign";
    case BirthValue::Nakshatra:
        return "nakshatra";
    case BirthValue::Pada:
        return "pada";
    case BirthValue::Mahadasha:
        return "mahadasha";
    case BirthValue::Antardasha:
        return "antardasha";
    case BirthValue::PlanetSign:
        break;
    }
    return "planet_sign";
}

// The value as a reader names it: signs and nakshatras in the language, padas 1…4, dasha
// lords by the planet's English name (the client translates planets).
std::string shown(BirthValue value, int index, Lang lang)
{
    switch (value) {
    case BirthValue::Lagna:
    case BirthValue::NavamsaLagna:
    case BirthValue::MoonSign:
    case BirthValue::PlanetSign:
        return signName(index, lang);
    case BirthValue::Nakshatra:
        return nakshatraName(index, lang);
    case BirthValue::Pada:
        return std::to_string(index + 1);
    case BirthValue::Mahadasha:
    case BirthValue::Antardasha:
        break;
    }
    return planetName(static_cast<astro::Body>(index));
}

double minutesFrom(double birthJd, double jd)
{
    return std::round((jd - birthJd) * 1440.0 * 10.0) / 10.0;
}

} // namespace

ordered_json birthTimeObject(astro::Ephemeris &ephemeris, const BirthInput &birth,
                             const CastChart &cast, Lang lang, int spanMinutes)
{
    const double jd = cast.jd;
    const auto &place = birth.place;
    auto side = [&](BirthValue value, const astro::ValueChange &c, bool before) {
        const int other = before ? c.from : c.to;
        return ordered_json{{"at", localDateTime(birth, c.jd)},
                            {"minutes", minutesFrom(jd, c.jd)},
                            {"value", shown(value, other, lang)},
                            {"value_i", other}};
    };
    // The span the chart holds: from the latest change before the birth to the earliest after.
    std::optional<double> holdsFrom;
    std::optional<double> holdsTo;
    bool anySensitive = false;
    ordered_json values = ordered_json::array();
    for (const auto &w : astro::birthWindows(ephemeris, cast.chart, place.latitude, place.longitude)) {
        ordered_json v{{"key", keyOf(w.value)},
                       {"value", shown(w.value, w.atBirth, lang)},
                       {"value_i", w.atBirth}};
        bool sensitive = false;
        v["before"] = nullptr;
        v["after"] = nullptr;
        if (w.before) {
            v["before"] = side(w.value, *w.before, true);
            sensitive |= (jd - w.before->jd) * 1440.0 <= kSensitiveMinutes;
            holdsFrom = std::max(holdsFrom.value_or(w.before->jd), w.before->jd);
        }
        if (w.after) {
            v["after"] = side(w.value, *w.after, false);
            sensitive |= (w.after->jd - jd) * 1440.0 <= kSensitiveMinutes;
            holdsTo = std::min(holdsTo.value_or(w.after->jd), w.after->jd);
        }
        v["sensitive"] = sensitive;
        anySensitive |= sensitive;
        values.push_back(std::move(v));
    }

    ordered_json changes = ordered_json::array();
    for (const auto &c : astro::changesAround(ephemeris, jd, place.latitude, place.longitude,
                                              spanMinutes / 1440.0)) {
        ordered_json item{{"key", keyOf(c.value)}};
        if (c.value == BirthValue::PlanetSign)
            item["planet"] = planetName(c.body);
        item["at"] = localDateTime(birth, c.change.jd);
        item["minutes"] = minutesFrom(jd, c.change.jd);
        item["from"] = shown(c.value, c.change.from, lang);
        item["to"] = shown(c.value, c.change.to, lang);
        item["from_i"] = c.change.from;
        item["to_i"] = c.change.to;
        changes.push_back(std::move(item));
    }

    auto edge = [&](const std::optional<double> &t) {
        return t ? ordered_json{{"at", localDateTime(birth, *t)}, {"minutes", minutesFrom(jd, *t)}}
                 : ordered_json(nullptr);
    };
    return {{"born_at", localDateTime(birth, jd)},
            {"sensitive_minutes", kSensitiveMinutes},
            {"sensitive", anySensitive},
            {"holds_from", edge(holdsFrom)},
            {"holds_to", edge(holdsTo)},
            {"values", values},
            {"span_minutes", spanMinutes},
            {"changes", changes}};
}

} // namespace readings
