#pragma once
// How far a birth time can move before the chart changes: for each value a reading rests on,
// the instants before and after the birth at which it changes, and every change within a span
// around the birth (the basis for rectifying a doubtful time).
#include "astro/kundli.h"

#include <optional>
#include <vector>

namespace astro {

enum class BirthValue {
    Lagna,        // the ascendant's sign
    NavamsaLagna, // the ascendant's sign in the D-9 chart
    MoonSign,
    Nakshatra, // the Moon's
    Pada,      // of the Moon's nakshatra
    Mahadasha, // the Vimshottari mahadasha running at birth
    Antardasha,
    PlanetSign, // only in change lists: a planet other than the Moon changes sign
};

struct ValueChange
{
    double jd = 0; // UT, to a second
    int from = 0;  // sign, nakshatra, pada 0…3, or Body for the dashas
    int to = 0;
};

struct ValueWindow
{
    BirthValue value = BirthValue::Lagna;
    int atBirth = 0;
    // None when the value holds for longer than the search looks (days for the Moon's
    // values, a day for the ascendant's).
    std::optional<ValueChange> before;
    std::optional<ValueChange> after;
};

// The seven values in the order above (PlanetSign excepted).
std::vector<ValueWindow> birthWindows(Ephemeris &ephemeris, const Chart &chart, double latitude,
                                      double longitude);

struct SpanChange
{
    BirthValue value = BirthValue::Lagna;
    Body body = Body::Moon; // for PlanetSign
    ValueChange change;
};

// Every change of the ascendant's sign, the navamsa ascendant, the Moon's sign and nakshatra
// and the other planets' signs between jd - spanDays and jd + spanDays, in time order.
std::vector<SpanChange> changesAround(Ephemeris &ephemeris, double jd, double latitude,
                                      double longitude, double spanDays);

} // namespace astro
