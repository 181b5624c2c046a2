#include "astro/varga.h"

#include "astro/chart_facts.h"
#include "astro/sky.h"

#include <cmath>
#include <stdexcept>

namespace astro {

namespace {

int wrap12(int sign)
{
    return ((sign % 12) + 12) % 12;
}

enum class Modality { Movable, Fixed, Dual };

Modality modality(int sign)
{
    return static_cast<Modality>(sign % 3);
}

bool oddSign(int sign)
{
    return sign % 2 == 0; // Mesha, the first sign, is odd
}

// The first sign of the count by modality: movable, fixed and dual signs start from these.
int byModality(int sign, int movable, int fixed, int dual)
{
    switch (modality(sign)) {
    case Modality::Movable:
        return movable;
    case Modality::Fixed:
        return fixed;
    case Modality::Dual:
        return dual;
    }
    return movable;
}

// Trimsamsa: five unequal parts ruled by Mars, Saturn, Jupiter, Mercury and Venus, each
// falling in its own odd sign for odd signs and its own even sign for even signs.
int trimsamsa(int sign, double degree)
{
    if (oddSign(sign)) {
        if (degree < 5)
            return 0; // Mars: Mesha
        if (degree < 10)
            return 10; // Saturn: Kumbha
        if (degree < 18)
            return 8; // Jupiter: Dhanu
        if (degree < 25)
            return 2; // Mercury: Mithuna
        return 6;     // Venus: Tula
    }
    if (degree < 5)
        return 1; // Venus: Vrishabha
    if (degree < 12)
        return 5; // Mercury: Kanya
    if (degree < 20)
        return 11; // Jupiter: Meena
    if (degree < 25)
        return 9; // Saturn: Makara
    return 7;     // Mars: Vrishchika
}

} // namespace

int vargaSign(int division, double longitude)
{
    const double lon = normalizeDegrees(longitude);
    const int sign = signOf(lon);
    const double degree = std::fmod(lon, 30.0);
    // the part of the sign (0 … division − 1) for the equal divisions
    const int part = std::min(static_cast<int>(degree * division / 30.0), division - 1);
    switch (division) {
    case 1:
        return sign;
    case 2: // Hora: the Sun's half is Simha, the Moon's Karka; odd signs begin with the Sun
        return (part == 0) == oddSign(sign) ? 4 : 3;
    case 3:
        return wrap12(sign + 4 * part); // the sign, its 5th, its 9th
    case 4:
        return wrap12(sign + 3 * part); // the sign and its kendras
    case 7:
        return wrap12((oddSign(sign) ? sign : sign + 6) + part);
    case 9:
        return wrap12(sign * 9 + part); // fire from Mesha, earth Makara, air Tula, water Karka
    case 10:
        return wrap12((oddSign(sign) ? sign : sign + 8) + part);
    case 12:
        return wrap12(sign + part);
    case 16:
        return wrap12(byModality(sign, 0, 4, 8) + part);
    case 20:
        return wrap12(byModality(sign, 0, 8, 4) + part);
    case 24:
        return wrap12((oddSign(sign) ? 4 : 3) + part);
    case 27:
        return wrap12(sign * 27 + part); // fire Mesha, earth Karka, air Tula, water Makara
    case 30:
        return trimsamsa(sign, degree);
    case 40:
        return wrap12((oddSign(sign) ? 0 : 6) + part);
    case 45:
        return wrap12(byModality(sign, 0, 4, 8) + part);
    case 60:
        return wrap12(sign + part);
    default:
        break;
    }
    throw std::invalid_argument("unknown varga division D" + std::to_string(division));
}

VargaChart vargaChart(const Chart &chart, int division)
{
    VargaChart out;
    out.division = division;
    out.lagnaSign = vargaSign(division, chart.ascendant);
    for (const auto &p : chart.planets) {
        auto &v = out.planets[static_cast<std::size_t>(p.body)];
        v.body = p.body;
        v.sign = vargaSign(division, p.longitude);
        v.vargottama = v.sign == p.sign;
    }
    return out;
}

std::array<double, 7> vimshopakaBala(const Chart &chart)
{
    // Shodashavarga weights, summing to 20.
    static constexpr std::array<double, 16> kWeights = {3.5, 1,   1,   0.5, 0.5, 3,   0.5, 0.5,
                                                        2,   0.5, 0.5, 0.5, 1,   0.5, 0.5, 4};
    std::array<double, 7> out{};
    for (int b = 0; b < 7; ++b) {
        const Body body = static_cast<Body>(b);
        const double lon = chart.planet(body).longitude;
        double total = 0;
        for (std::size_t i = 0; i < kVargaDivisions.size(); ++i) {
            const int sign = vargaSign(kVargaDivisions[i], lon);
            // the dignity of the sign alone (middle of the sign: no degree ranges in vargas)
            double points = 10;
            switch (dignityOf(body, sign * 30.0 + 15.0)) {
            case Dignity::Exalted:
            case Dignity::Moolatrikona:
            case Dignity::Own:
                points = 20;
                break;
            case Dignity::Friendly:
                points = 15;
                break;
            case Dignity::Neutral:
                points = 10;
                break;
            case Dignity::Enemy:
                points = 7;
                break;
            case Dignity::Debilitated:
                points = 5;
                break;
            }
            total += kWeights[i] * points / 20.0;
        }
        out[static_cast<std::size_t>(b)] = std::round(total * 100) / 100;
    }
    return out;
}

} // namespace astro
