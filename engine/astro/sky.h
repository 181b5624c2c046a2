#pragma once
// Sidereal angles of the Panchang limbs and the search for the moments they change.
#include "astro/ephemeris.h"

namespace astro {

enum class Limb { Tithi, Nakshatra, Yoga, Karana };

inline constexpr double kNakshatraSpan = 360.0 / 27.0;

struct Sky
{
    BodyPosition sun;
    BodyPosition moon;
};

// One limb (or sign) in force: its index in its cycle and the moments it began and ends.
struct Span
{
    int index = 0;
    double start = 0; // Julian day, UT
    double end = 0;
};

int signOf(double longitude); // 0 = Mesha … 11 = Meena

Sky skyAt(Ephemeris &ephemeris, double jdUt);
int limbCount(Limb limb);
double limbWidth(Limb limb);
// The ever-increasing angle a limb counts: Moon − Sun, Moon, or Sun + Moon.
double limbAngle(Limb limb, const Sky &sky);
double limbRate(Limb limb, const Sky &sky); // degrees per day
int limbIndex(Limb limb, const Sky &sky);

// The moment near jdGuess at which the limb's angle equals target (degrees), to well
// under a second. The angle must be rising through target within a day or so of the guess.
double limbCrossing(Ephemeris &ephemeris, Limb limb, double target, double jdGuess);

// The limb in force at jdUt with its start and end. `sky` is the sky at jdUt when known.
Span limbSpan(Ephemeris &ephemeris, Limb limb, double jdUt, const Sky &sky);

// The moment near jdGuess at which the Sun's sidereal longitude equals target.
double sunCrossing(Ephemeris &ephemeris, double target, double jdGuess);

// The ascendant sign in force at jdUt and its span (ascendants only grow through the day).
Span lagnaSpan(Ephemeris &ephemeris, double jdUt, double latitude, double longitude);

} // namespace astro
