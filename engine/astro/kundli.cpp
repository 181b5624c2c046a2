#include "astro/kundli.h"

#include "astro/sky.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace astro {

const PlanetPlace &Chart::planet(Body body) const
{
    for (const auto &p : planets)
        if (p.body == body)
            return p;
    throw std::out_of_range("planet not in chart");
}

Chart birthChart(Ephemeris &ephemeris, double jdUt, double latitude, double longitude)
{
    Chart chart;
    chart.jdUt = jdUt;
    chart.ascendant = ephemeris.ascendant(jdUt, latitude, longitude);
    chart.lagnaSign = signOf(chart.ascendant);
    for (int b = 0; b < kBodyCount; ++b) {
        const Body body = static_cast<Body>(b);
        // Ketu is Rahu's opposite point: no second library call.
        const BodyPosition pos =
            body == Body::Ketu
                ? BodyPosition{normalizeDegrees(chart.planets.back().longitude + 180), 0}
                : ephemeris.position(body, jdUt);
        PlanetPlace p;
        p.body = body;
        p.longitude = pos.longitude;
        p.speed = pos.speed;
        // The nodes always move backwards; only true planets are marked retrograde.
        p.retrograde = pos.speed < 0 && body != Body::Rahu && body != Body::Ketu;
        p.sign = signOf(pos.longitude);
        p.house = (p.sign - chart.lagnaSign + 12) % 12 + 1;
        p.nakshatra = std::clamp(static_cast<int>(pos.longitude / kNakshatraSpan), 0, 26);
        p.pada = std::clamp(static_cast<int>(std::fmod(pos.longitude, kNakshatraSpan) /
                                             (kNakshatraSpan / 4)),
                            0, 3) +
                 1;
        chart.planets.push_back(p);
    }
    return chart;
}

bool isManglik(const Chart &chart)
{
    const int h = chart.planet(Body::Mars).house;
    return h == 1 || h == 2 || h == 4 || h == 7 || h == 8 || h == 12;
}

bool hasKaalSarp(const Chart &chart)
{
    const double rahu = chart.planet(Body::Rahu).longitude;
    int ahead = 0;
    int behind = 0;
    for (const auto &p : chart.planets) {
        if (p.body == Body::Rahu || p.body == Body::Ketu)
            continue;
        (normalizeDegrees(p.longitude - rahu) < 180 ? ahead : behind)++;
    }
    return ahead == 0 || behind == 0;
}

bool inSadeSati(int natalMoonSign, int saturnSignNow)
{
    const int from = (saturnSignNow - natalMoonSign + 12) % 12;
    return from == 11 || from == 0 || from == 1;
}

Body nakshatraLord(int nakshatra)
{
    static constexpr std::array<Body, 9> kLords = {Body::Ketu,    Body::Venus,  Body::Sun,
                                                   Body::Moon,    Body::Mars,   Body::Rahu,
                                                   Body::Jupiter, Body::Saturn, Body::Mercury};
    return kLords[nakshatra % 9];
}

int dashaYears(Body lord)
{
    switch (lord) {
    case Body::Ketu:
        return 7;
    case Body::Venus:
        return 20;
    case Body::Sun:
        return 6;
    case Body::Moon:
        return 10;
    case Body::Mars:
        return 7;
    case Body::Rahu:
        return 18;
    case Body::Jupiter:
        return 16;
    case Body::Saturn:
        return 19;
    case Body::Mercury:
        break;
    }
    return 17;
}

std::vector<Dasha> vimshottari(double birthJd, double moonLongitude)
{
    constexpr double kYear = 365.25;
    const double moon = normalizeDegrees(moonLongitude);
    const int nakshatra = std::clamp(static_cast<int>(moon / kNakshatraSpan), 0, 26);
    const double elapsed = (moon - nakshatra * kNakshatraSpan) / kNakshatraSpan; // of the nakshatra
    std::vector<Dasha> out;
    double start = birthJd;
    for (int i = 0; i < 9; ++i) {
        const Body lord = nakshatraLord(nakshatra + i);
        double years = dashaYears(lord);
        if (i == 0)
            years *= 1 - elapsed;
        out.push_back({lord, start, start + years * kYear});
        start += years * kYear;
    }
    return out;
}

std::vector<Dasha> antardashas(const Dasha &mahadasha)
{
    constexpr double kYear = 365.25;
    static constexpr std::array<Body, 9> kOrder = {Body::Ketu,    Body::Venus,  Body::Sun,
                                                   Body::Moon,    Body::Mars,   Body::Rahu,
                                                   Body::Jupiter, Body::Saturn, Body::Mercury};
    const double years = dashaYears(mahadasha.lord);
    const std::size_t first = static_cast<std::size_t>(
        std::find(kOrder.begin(), kOrder.end(), mahadasha.lord) - kOrder.begin());
    std::vector<Dasha> out;
    double start = mahadasha.end - years * kYear;
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        const Body lord = kOrder[(first + i) % kOrder.size()];
        // The last one ends exactly at the mahadasha's end, free of rounding.
        const double end =
            i + 1 == kOrder.size() ? mahadasha.end : start + years * dashaYears(lord) / 120 * kYear;
        if (end > mahadasha.start)
            out.push_back({lord, std::max(start, mahadasha.start), end});
        start = end;
    }
    return out;
}

Body signLord(int sign)
{
    static constexpr std::array<Body, 12> kLords = {
        Body::Mars,  Body::Venus, Body::Mercury, Body::Moon,   Body::Sun,    Body::Mercury,
        Body::Venus, Body::Mars,  Body::Jupiter, Body::Saturn, Body::Saturn, Body::Jupiter};
    return kLords[static_cast<std::size_t>(((sign % 12) + 12) % 12)];
}

} // namespace astro
