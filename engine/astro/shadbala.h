#pragma once
// Shadbala: the six sources of a planet's strength (position, direction, time, motion, nature
// and aspects) for the Sun … Saturn, in shashtiamsas (virupas, 60 to a rupa), by Brihat
// Parashara Hora Shastra as the Shadbala textbooks work it out. Where the schools differ the
// choice is stated beside the code; the answer names the main ones.
//
// The components are computed from positions (ShadbalaSky), so a chart given by its
// positions, as a textbook gives it, is computed the same way as a birth cast here.
#include "astro/ephemeris.h"

#include <array>
#include <optional>

namespace astro {

inline constexpr int kShadbalaPlanets = 7; // Sun … Saturn, indexed like Body

// Everything the six strengths read off the sky at birth.
struct ShadbalaSky
{
    double jdUt = 0;
    double ayanamsa = 0;                              // degrees, sidereal + ayanamsa = tropical
    std::array<double, kShadbalaPlanets> longitude{}; // sidereal, degrees
    std::array<double, kShadbalaPlanets> latitude{};  // ecliptic, degrees north (planetary war)
    double ascendant = 0;                             // sidereal
    double midheaven = 0;                             // sidereal
    double apparentHours = 0; // local apparent (sundial) time of birth, 0 … 24
    // The day of birth runs from sunrise to the next sunrise (Julian days, UT); the sunset
    // between them splits it into day and night.
    double sunrise = 0;
    double sunset = 0;
    double nextSunrise = 0;
    long dayNumber = 0; // Julian day number of the civil date on which that sunrise fell
};

struct SthanaBala
{
    double uchcha = 0;       // nearness to the exaltation point
    double saptavargaja = 0; // dignity in the seven vargas
    double ojayugma = 0;     // odd or even sign and navamsa
    double kendradi = 0;     // angle, succedent or cadent house
    double drekkana = 0;     // the decanate that suits the planet's sex
    double total() const { return uchcha + saptavargaja + ojayugma + kendradi + drekkana; }
};

struct KalaBala
{
    double nathonnata = 0; // day or night strength
    double paksha = 0;     // the Moon's fortnight
    double tribhaga = 0;   // the third of the day or night
    double abda = 0;       // lord of the year
    double masa = 0;       // lord of the month
    double vara = 0;       // lord of the weekday
    double hora = 0;       // lord of the planetary hour
    double ayana = 0;      // declination
    double yuddha = 0;     // planetary war: gained by the victor, lost by the vanquished
    double total() const
    {
        return nathonnata + paksha + tribhaga + abda + masa + vara + hora + ayana + yuddha;
    }
};

struct PlanetShadbala
{
    SthanaBala sthana;
    double dig = 0;
    KalaBala kala;
    double chesta = 0;
    double naisargika = 0;
    double drik = 0; // may be negative: malefic aspects outweigh benefic ones
    double total() const
    {
        return sthana.total() + dig + kala.total() + chesta + naisargika + drik;
    }
    double rupas() const { return total() / 60.0; }
    double required = 0; // the minimum in rupas for the planet to count as strong
    double ratio() const { return rupas() / required; }
};

using Shadbala = std::array<PlanetShadbala, kShadbalaPlanets>;

Shadbala shadbala(const ShadbalaSky &sky);

// The sky at a birth moment and place, read from the ephemeris. Where the Sun does not rise
// or set that day, 06:00 and 18:00 local apparent time stand in for sunrise and sunset.
ShadbalaSky shadbalaSky(Ephemeris &ephemeris, double jdUt, double latitude, double longitude);

// The minimum total in rupas (Brihat Parashara Hora Shastra): Sun 6.5, Moon 6, Mars 5,
// Mercury 7, Jupiter 6.5, Venus 5.5, Saturn 5.
double requiredRupas(Body planet);

} // namespace astro
