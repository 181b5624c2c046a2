#pragma once
// The annual chart (Varshaphal) of the Tajika system: the solar return, Muntha, the five
// office-bearers with their Pancha-vargiya bala, the year lord, Mudda dasha, sahams and the
// Tajika yogas between the planets.
#include "astro/kundli.h"

#include <string>
#include <vector>

namespace astro {

// The moment the Sun's sidereal longitude returns to its natal value in the year that is
// `age` years after birth (a root search; to a twentieth of a second).
double solarReturn(Ephemeris &ephemeris, const Chart &natal, int age);

// Kshetra 30, Uchcha 20, Hadda 15, Drekkana 10, Navamsa 5 (80), scaled to 75.
struct PanchaVargiya
{
    double kshetra = 0;
    double uchcha = 0;
    double hadda = 0;
    double drekkana = 0;
    double navamsa = 0;
    double total = 0; // out of 75
};
PanchaVargiya panchaVargiyaBala(Body body, double longitude);
// The lord of the Tajika term (hadda, the Egyptian terms) a longitude falls in.
Body haddaLord(double longitude);

enum class Office { Muntha, JanmaLagna, VarshaLagna, TriRashi, DinRatri };

struct Officer
{
    Office office;
    Body planet;
    PanchaVargiya bala;
    bool aspectsLagna = false; // a Tajika aspect to the year's ascendant
};

struct Varsha
{
    int age = 0;
    double jd = 0; // the solar return, UT
    Chart chart;   // the year's chart at the birth place
    bool dayBirth = true;
    int munthaSign = 0;
    int munthaHouse = 1;
    std::vector<Officer> officers; // in the order of Office
    int yearLord = 0;              // index into officers
};

Varsha varsha(Ephemeris &ephemeris, const Chart &natal, int age, double latitude, double longitude);

// A Tajika aspect between signs `distance` apart (0 … 11): 0°, 60°, 90°, 120°, 180°; none for
// the 2nd, 6th, 8th and 12th signs (−1).
int tajikaAspectAngle(int distance);
double deeptamsha(Body body); // the Tajika orb of light

struct MuddaPeriod
{
    Body lord;
    double start = 0;
    double end = 0;
};
// Vimshottari shrunk into the year: from the lord of the natal nakshatra moved on by the age,
// each lord's share of the year by its years out of 120.
std::vector<MuddaPeriod> muddaDasha(const Chart &natal, int age, double startJd, double endJd);

struct Saham
{
    const char *name;
    double longitude;
};
std::vector<Saham> sahams(const Chart &year, bool dayBirth);

enum class TajikaYogaKind { Ithasala, Ishrafa, Kamboola };
struct TajikaYoga
{
    Body a;     // the faster planet
    Body b;     // the slower
    int angle;  // the aspect, degrees
    double orb; // distance from exact, degrees
    TajikaYogaKind kind;
    bool applying;
    Body via = Body::Moon; // Kamboola: the Moon joining the pair
};
std::vector<TajikaYoga> tajikaYogas(const Chart &year);

} // namespace astro
