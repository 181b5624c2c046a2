#pragma once
// The birth chart: sidereal positions, whole-sign houses from the ascendant, doshas and
// the Vimshottari mahadashas.
#include "astro/ephemeris.h"

#include <array>
#include <vector>

namespace astro {

struct PlanetPlace
{
    Body body;
    double longitude = 0;
    double speed = 0; // degrees per day
    bool retrograde = false;
    int sign = 0;
    int house = 1; // whole signs counted from the ascendant's sign
    int nakshatra = 0;
    int pada = 1;
};

struct Chart
{
    double jdUt = 0;
    double ascendant = 0;
    int lagnaSign = 0;
    std::vector<PlanetPlace> planets; // Sun … Saturn, Rahu, Ketu
    const PlanetPlace &planet(Body body) const;
};

Chart birthChart(Ephemeris &ephemeris, double jdUt, double latitude, double longitude);

// Mars in the 1st, 2nd, 4th, 7th, 8th or 12th house from the ascendant.
bool isManglik(const Chart &chart);
// Every planet from the Sun to Saturn on one side of the Rahu–Ketu axis.
bool hasKaalSarp(const Chart &chart);
// Saturn (now) in the 12th, 1st or 2nd sign from the natal Moon's sign.
bool inSadeSati(int natalMoonSign, int saturnSignNow);

struct Dasha
{
    Body lord;
    double start = 0; // Julian days
    double end = 0;
};

// The nine mahadashas from birth: the first is the balance left of the birth nakshatra's
// lord, then the other eight in full (years of 365.25 days).
std::vector<Dasha> vimshottari(double birthJd, double moonLongitude);
// The nine antardashas of a mahadasha, its own lord first and then in the Vimshottari order;
// each lasts mahadasha years × its lord's years / 120. The first mahadasha of a life is only
// the balance left at birth, so its sub-periods are laid over the full span ending at its end
// and those before its start are dropped (the one running at birth is cut to its start).
std::vector<Dasha> antardashas(const Dasha &mahadasha);
int dashaYears(Body lord);
Body nakshatraLord(int nakshatra);
// The planet that rules a sign (Mesha = 0).
Body signLord(int sign);

} // namespace astro
