/*
 * Builds the pieces of a Tajika annual chart from a natal chart. varsha finds the solar return
 * through solarReturn and casts that moment's chart at the given place. It then derives day or
 * night, the Muntha and the five officers, scores each officer with panchaVargiyaBala, and picks
 * the year lord from them. muddaDasha, sahams and tajikaYogas each work on their own inputs.
 * wrap12, separation and the aspect table are shared by these computations.
 */
#include "astro/varshaphal.h"

#include "astro/chart_facts.h"
#include "astro/matching.h"
#include "astro/sky.h"
#include "astro/varga.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace astro {

namespace {

// The guess for the return's time is the natal moment moved on by whole sidereal years, and it is
// passed to sunCrossing.
constexpr double kSiderealYear = 365.256363; // days

// C++ % keeps the sign of a negative operand, so 12 is added before the second %: −1 gives 11
// rather than −1.
int wrap12(int sign)
{
    return ((sign % 12) + 12) % 12;
}

// Full points for the planet's own sign, half for a friend's, a quarter for a neutral's.
double byLord(Body body, Body lord, double full)
{
    // A planet in its own sign or term takes the full points, before its relation to the lord is
    // looked up.
    if (body == lord)
        return full;
    switch (naturalRelation(body, lord)) {
    case Relation::Friend:
        return full / 2;
    case Relation::Neutral:
        return full / 4;
    case Relation::Enemy:
        return 0;
    }
    return 0;
}

double exaltationPoint(Body body)
{
    // The array is indexed by the Body value, so only the first seven bodies may be passed.
    static constexpr std::array<double, 7> kPoints = {10, 33, 298, 165, 95, 357, 200};
    return kPoints[static_cast<std::size_t>(body)];
}

double separation(double a, double b)
{
    // The gap is folded to at most 180°, so 340° apart reads as 20°.
    const double d = std::abs(normalizeDegrees(a - b));
    return d > 180 ? 360 - d : d;
}

// Tajika's order of mean speed, fastest first.
int speedRank(Body body)
{
    // A lower rank means faster; tajikaYogas uses this to put the faster planet first in each
    // pair.
    static constexpr std::array<int, 7> kRank = {3, 0, 4, 1, 5, 2, 6};
    return kRank[static_cast<std::size_t>(body)];
}

bool aspectsSign(int fromSign, int toSign)
{
    // The count runs from fromSign to toSign, so a sign four on aspects and a sign five on does
    // not.
    return tajikaAspectAngle(wrap12(toSign - fromSign)) >= 0;
}

} // namespace

double solarReturn(Ephemeris &ephemeris, const Chart &natal, int age)
{
    const double sun = natal.planet(Body::Sun).longitude;
    return sunCrossing(ephemeris, sun, natal.jdUt + age * kSiderealYear);
}

Body haddaLord(double longitude)
{
    // Each sign has five terms with rising upper bounds that end at 30. The lord is that of the
    // first bound above the degree: 7° of sign 0 passes Jupiter's 6 and stops at Venus's 12.
    struct Term
    {
        Body lord;
        double to;
    };
    using B = Body;
    static const std::array<std::array<Term, 5>, 12> kTerms = {{
        {{{B::Jupiter, 6}, {B::Venus, 12}, {B::Mercury, 20}, {B::Mars, 25}, {B::Saturn, 30}}},
        {{{B::Venus, 8}, {B::Mercury, 14}, {B::Jupiter, 22}, {B::Saturn, 27}, {B::Mars, 30}}},
        {{{B::Mercury, 6}, {B::Jupiter, 12}, {B::Venus, 17}, {B::Mars, 24}, {B::Saturn, 30}}},
        {{{B::Mars, 7}, {B::Venus, 13}, {B::Mercury, 19}, {B::Jupiter, 26}, {B::Saturn, 30}}},
        {{{B::Jupiter, 6}, {B::Venus, 11}, {B::Saturn, 18}, {B::Mercury, 24}, {B::Mars, 30}}},
        {{{B::Mercury, 7}, {B::Venus, 17}, {B::Jupiter, 21}, {B::Mars, 28}, {B::Saturn, 30}}},
        {{{B::Saturn, 6}, {B::Mercury, 14}, {B::Jupiter, 21}, {B::Venus, 28}, {B::Mars, 30}}},
        {{{B::Mars, 7}, {B::Venus, 11}, {B::Mercury, 19}, {B::Jupiter, 24}, {B::Saturn, 30}}},
        {{{B::Jupiter, 12}, {B::Venus, 17}, {B::Mercury, 21}, {B::Saturn, 26}, {B::Mars, 30}}},
        {{{B::Mercury, 7}, {B::Jupiter, 14}, {B::Venus, 22}, {B::Saturn, 26}, {B::Mars, 30}}},
        {{{B::Mercury, 7}, {B::Venus, 13}, {B::Jupiter, 20}, {B::Mars, 25}, {B::Saturn, 30}}},
        {{{B::Venus, 12}, {B::Jupiter, 16}, {B::Mercury, 19}, {B::Mars, 28}, {B::Saturn, 30}}},
    }};
    const double lon = normalizeDegrees(longitude);
    const double degree = std::fmod(lon, 30.0);
    for (const auto &term : kTerms[static_cast<std::size_t>(signOf(lon))])
        if (degree < term.to)
            return term.lord;
    // This is reached only if no bound exceeds the degree, and it gives the sign's last term.
    return kTerms[static_cast<std::size_t>(signOf(lon))].back().lord;
}

PanchaVargiya panchaVargiyaBala(Body body, double longitude)
{
    PanchaVargiya b;
    // Kshetra, Hadda, Drekkana and Navamsa each score by the lord of the relevant sign or term,
    // with the full points 30, 15, 10 and 5.
    b.kshetra = byLord(body, signLord(signOf(longitude)), 30);
    // Uchcha falls linearly from 20 at the exaltation point to 0 at 180° from it, so a planet 90°
    // away gets 10.
    b.uchcha = 20 * (180 - separation(longitude, exaltationPoint(body))) / 180;
    b.hadda = byLord(body, haddaLord(longitude), 15);
    b.drekkana = byLord(body, signLord(vargaSign(3, longitude)), 10);
    b.navamsa = byLord(body, signLord(vargaSign(9, longitude)), 5);
    const double sum = b.kshetra + b.uchcha + b.hadda + b.drekkana + b.navamsa;
    // The sum is at most 80 and is scaled to 75, then rounded to hundredths: 40 becomes 37.5.
    b.total = std::round(sum * 75.0 / 80.0 * 100) / 100;
    return b;
}

int tajikaAspectAngle(int distance)
{
    switch (wrap12(distance)) {
    case 0:
        return 0;
    case 2:
    case 10:
        return 60;
    case 3:
    case 9:
        return 90;
    case 4:
    case 8:
        return 120;
    case 6:
        return 180;
    default:
        return -1;
    }
}

double deeptamsha(Body body)
{
    static constexpr std::array<double, 7> kOrbs = {15, 12, 8, 7, 9, 7, 9};
    return kOrbs[static_cast<std::size_t>(body)];
}

Varsha varsha(Ephemeris &ephemeris, const Chart &natal, int age, double latitude, double longitude)
{
    Varsha v;
    v.age = age;
    v.jd = solarReturn(ephemeris, natal, age);
    v.chart = birthChart(ephemeris, v.jd, latitude, longitude);
    const double sun = v.chart.planet(Body::Sun).longitude;
    // Above the horizon: between the ascendant and the descendant through the midheaven.
    v.dayBirth = normalizeDegrees(v.chart.ascendant - sun) < 180;
    // The Muntha moves one sign a year from the natal ascendant. Its house counts from the year's
    // ascendant as 1 … 12, so sign 3 with the year's ascendant in sign 1 is house 3.
    v.munthaSign = wrap12(natal.lagnaSign + age);
    v.munthaHouse = wrap12(v.munthaSign - v.chart.lagnaSign) + 1;

    // Tri-rashi lords of the year's ascendant, by day and by night.
    using B = Body;
    static constexpr std::array<std::array<Body, 2>, 12> kTriRashi = {{
        {B::Sun, B::Jupiter},
        {B::Venus, B::Moon},
        {B::Saturn, B::Mercury},
        {B::Venus, B::Mars},
        {B::Jupiter, B::Sun},
        {B::Moon, B::Venus},
        {B::Mercury, B::Saturn},
        {B::Mars, B::Venus},
        {B::Saturn, B::Saturn},
        {B::Mars, B::Moon},
        {B::Jupiter, B::Jupiter},
        {B::Moon, B::Mars},
    }};
    // The offices are listed in Office order, so the officers vector lines up with the enum.
    // TriRashi takes column 0 by day and column 1 by night, and DinRatri takes the lord of the
    // Sun's sign by day or the Moon's sign by night.
    const std::array<std::pair<Office, Body>, 5> offices = {{
        {Office::Muntha, signLord(v.munthaSign)},
        {Office::JanmaLagna, signLord(natal.lagnaSign)},
        {Office::VarshaLagna, signLord(v.chart.lagnaSign)},
        {Office::TriRashi,
         kTriRashi[static_cast<std::size_t>(v.chart.lagnaSign)][v.dayBirth ? 0 : 1]},
        {Office::DinRatri, signLord(v.chart.planet(v.dayBirth ? Body::Sun : Body::Moon).sign)},
    }};
    for (const auto &[office, planet] : offices) {
        const auto &p = v.chart.planet(planet);
        // Aspect is judged from the officer's sign to the year's ascendant sign, not by degrees.
        v.officers.push_back({office, planet, panchaVargiyaBala(planet, p.longitude),
                              aspectsSign(p.sign, v.chart.lagnaSign)});
    }
    // The year lord: the strongest officer that aspects the year's ascendant (the strongest
    // of all when none does); ties go to the earlier office.
    const bool anyAspect = std::any_of(v.officers.begin(), v.officers.end(),
                                       [](const Officer &o) { return o.aspectsLagna; });
    // Every total is zero or more, so starting at −1 lets the first eligible officer win. The
    // strict > keeps the earlier office on a tie.
    double best = -1;
    for (std::size_t i = 0; i < v.officers.size(); ++i) {
        const auto &o = v.officers[i];
        if ((o.aspectsLagna || !anyAspect) && o.bala.total > best) {
            best = o.bala.total;
            v.yearLord = static_cast<int>(i);
        }
    }
    return v;
}

std::vector<MuddaPeriod> muddaDasha(const Chart &natal, int age, double startJd, double endJd)
{
    // The nine periods add to 120 years, so their shares fill the span exactly.
    static constexpr std::array<double, 9> kYears = {7, 20, 6, 10, 7, 18, 16, 19, 17}; // Ketu …
    // The lord moves on by one a year, wrapping mod 9: nakshatra 10 at age 5 gives 15, which is
    // index 6.
    const int first = natal.planet(Body::Moon).nakshatra + age;
    std::vector<MuddaPeriod> out;
    double t = startJd;
    for (int i = 0; i < 9; ++i) {
        const int index = (first + i) % 9;
        // Each lord gets its years out of 120 of the span: index 1 (20 years) takes 60 days of a
        // 360-day span.
        const double span = (endJd - startJd) * kYears[static_cast<std::size_t>(index)] / 120.0;
        out.push_back({nakshatraLord(index), t, t + span});
        t += span;
    }
    // The last end is set to endJd so rounding in the summed spans leaves no gap at the close.
    out.back().end = endJd;
    return out;
}

std::vector<Saham> sahams(const Chart &year, bool dayBirth)
{
    const double asc = year.ascendant;
    auto lon = [&](Body b) { return year.planet(b).longitude; };
    // A − B + C, and 30° more when C does not lie between B and A (counted onwards from B).
    auto point = [](double a, double b, double c) {
        // With a = 100, b = 40 and c = 20, the value is 80. Counting from b, c lies at 340°, past
        // a at 60°, so 30 is added to give 110.
        double value = normalizeDegrees(a - b + c);
        if (normalizeDegrees(c - b) > normalizeDegrees(a - b))
            value = normalizeDegrees(value + 30);
        return value;
    };
    // Day formula A − B + C; by night A and B change places when `swap`.
    auto dn = [&](double a, double b, double c, bool swap = true) {
        // By night A and B trade places unless swap is false, so those sahams keep the day formula
        // at all hours.
        return dayBirth || !swap ? point(a, b, c) : point(b, a, c);
    };
    // Punya is computed first because Yasas, Mitra and Mahatmya use it as a point.
    const double punya = dn(lon(Body::Moon), lon(Body::Sun), asc);
    const Body lagnaLord = signLord(year.lagnaSign);
    // These are the lords of the 2nd and 9th signs from the year's ascendant, which Artha and
    // Paradesa use.
    const Body lord2 = signLord(wrap12(year.lagnaSign + 1));
    const Body lord9 = signLord(wrap12(year.lagnaSign + 8));
    return {
        {"Punya", punya},
        {"Vidya", dn(lon(Body::Sun), lon(Body::Moon), asc)},
        {"Yasas", dn(lon(Body::Jupiter), punya, asc)},
        {"Mitra", dn(lon(Body::Jupiter), punya, lon(Body::Venus))},
        {"Mahatmya", dn(punya, lon(Body::Mars), asc)},
        {"Asha", dn(lon(Body::Saturn), lon(Body::Mars), asc)},
        {"Samartha", dn(lon(Body::Mars), lon(lagnaLord), asc)},
        {"Bhratri", dn(lon(Body::Jupiter), lon(Body::Saturn), asc, false)},
        {"Gaurava", dn(lon(Body::Jupiter), lon(Body::Moon), lon(Body::Sun))},
        {"Pitri", dn(lon(Body::Saturn), lon(Body::Sun), asc)},
        {"Matri", dn(lon(Body::Moon), lon(Body::Venus), asc)},
        {"Putra", dn(lon(Body::Jupiter), lon(Body::Moon), asc, false)},
        {"Jeeva", dn(lon(Body::Saturn), lon(Body::Jupiter), asc)},
        {"Karma", dn(lon(Body::Mars), lon(Body::Mercury), asc)},
        {"Roga", dn(asc, lon(Body::Moon), asc, false)},
        {"Kali", dn(lon(Body::Jupiter), lon(Body::Mars), asc)},
        {"Vivaha", dn(lon(Body::Venus), lon(Body::Saturn), asc, false)},
        {"Mrityu", dn(normalizeDegrees(asc + 210), lon(Body::Moon), lon(Body::Saturn), false)},
        {"Paradesa", dn(normalizeDegrees(asc + 240), lon(lord9), asc, false)},
        {"Artha", dn(normalizeDegrees(asc + 30), lon(lord2), asc, false)},
        {"Vanik", dn(lon(Body::Moon), lon(Body::Mercury), asc)},
    };
}

std::vector<TajikaYoga> tajikaYogas(const Chart &year)
{
    std::vector<TajikaYoga> out;
    // Each unordered pair of the seven planets is taken once, 21 pairs in all.
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j) {
            Body a = static_cast<Body>(i);
            Body b = static_cast<Body>(j);
            // a becomes the faster planet, the one whose orb of approach is judged against b.
            if (speedRank(b) < speedRank(a))
                std::swap(a, b);
            const auto &pa = year.planet(a);
            const auto &pb = year.planet(b);
            // The sign count from a to b may be negative; tajikaAspectAngle wraps it.
            const int angle = tajikaAspectAngle(pb.sign - pa.sign);
            if (angle < 0)
                continue;
            // The orb is how far the actual separation misses the exact angle. It must not exceed
            // the mean of the two planets' orbs: for orbs 15 and 12 that mean is 13.5.
            const double orb = std::abs(separation(pa.longitude, pb.longitude) - angle);
            if (orb > (deeptamsha(a) + deeptamsha(b)) / 2)
                continue;
            // The faster planet behind the slower in degrees of their signs closes the gap.
            const double da = std::fmod(pa.longitude, 30.0);
            const double db = std::fmod(pb.longitude, 30.0);
            // A retrograde faster planet moves back through its sign, so it closes the gap when it
            // is ahead instead of behind.
            const bool applying = pa.retrograde ? da > db : da < db;
            out.push_back({a, b, angle, std::round(orb * 100) / 100,
                           applying ? TajikaYogaKind::Ithasala : TajikaYogaKind::Ishrafa,
                           applying});
        }
    // Kamboola: the Moon in Ithasala with either planet of another Ithasala.
    const std::size_t found = out.size();
    for (std::size_t k = 0; k < found; ++k) {
        const auto &y = out[k];
        // Only Ithasalas between two planets other than the Moon can become Kamboola. The break
        // adds at most one Kamboola for each such pair.
        if (y.kind != TajikaYogaKind::Ithasala || y.a == Body::Moon || y.b == Body::Moon)
            continue;
        for (std::size_t m = 0; m < found; ++m) {
            const auto &z = out[m];
            if (z.kind == TajikaYogaKind::Ithasala && z.a == Body::Moon &&
                (z.b == y.a || z.b == y.b)) {
                TajikaYoga kamboola = y;
                kamboola.kind = TajikaYogaKind::Kamboola;
                kamboola.via = Body::Moon;
                out.push_back(kamboola);
                break;
            }
        }
    }
    return out;
}

} // namespace astro
