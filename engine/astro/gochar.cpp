#include "astro/gochar.h"

#include "astro/sky.h"

#include <array>
#include <functional>

namespace astro {

namespace {

int wrap12(int sign)
{
    return ((sign % 12) + 12) % 12;
}

int houseFrom(int fromSign, int sign)
{
    return wrap12(sign - fromSign) + 1;
}

int signAt(Ephemeris &ephemeris, Body body, double jd)
{
    if (body == Body::Ketu)
        return signOf(normalizeDegrees(ephemeris.position(Body::Rahu, jd).longitude + 180));
    return signOf(ephemeris.position(body, jd).longitude);
}

// A step short enough that the body cannot leave a sign and come back within it.
double searchStep(Body body)
{
    switch (body) {
    case Body::Moon:
        return 0.5;
    case Body::Sun:
    case Body::Mercury:
    case Body::Venus:
    case Body::Mars:
        return 1;
    default:
        return 4;
    }
}

// The boundary of a run of moments for which `inside` holds, starting at jd (inside) and
// walking in `direction` (+1 or −1); the answer is the first moment outside, to ~10 s.
double edge(const std::function<bool(double)> &inside, double jd, double step, int direction)
{
    double in = jd;
    double out = jd + direction * step;
    while (inside(out)) {
        in = out;
        out += direction * step;
    }
    while (std::abs(out - in) > 1e-4) {
        const double mid = (in + out) / 2;
        (inside(mid) ? in : out) = mid;
    }
    return out;
}

struct VedhaPair
{
    int good;
    int vedha;
};

// Favourable houses from the Moon with their vedha houses (Phaladeepika's table).
const std::vector<VedhaPair> &vedhaTable(Body body)
{
    static const std::vector<VedhaPair> kSun = {{3, 9}, {6, 12}, {10, 4}, {11, 5}};
    static const std::vector<VedhaPair> kMoon = {{1, 5}, {3, 9}, {6, 12}, {7, 2}, {10, 4}, {11, 8}};
    static const std::vector<VedhaPair> kMars = {{3, 12}, {6, 9}, {11, 5}};
    static const std::vector<VedhaPair> kMercury = {{2, 5}, {4, 3},  {6, 9},
                                                    {8, 1}, {10, 7}, {11, 12}};
    static const std::vector<VedhaPair> kJupiter = {{2, 12}, {5, 4}, {7, 3}, {9, 10}, {11, 8}};
    static const std::vector<VedhaPair> kVenus = {{1, 8}, {2, 7},  {3, 1},  {4, 10}, {5, 9},
                                                  {8, 5}, {9, 11}, {11, 6}, {12, 3}};
    static const std::vector<VedhaPair> kSlow = {{3, 12}, {6, 9}, {11, 5}};
    switch (body) {
    case Body::Sun:
        return kSun;
    case Body::Moon:
        return kMoon;
    case Body::Mars:
        return kMars;
    case Body::Mercury:
        return kMercury;
    case Body::Jupiter:
        return kJupiter;
    case Body::Venus:
        return kVenus;
    default:
        return kSlow; // Saturn, Rahu and Ketu
    }
}

// The Sun and Saturn (father and son) never obstruct each other, nor do the Moon and Mercury.
bool exemptFromVedha(Body a, Body b)
{
    auto pair = [&](Body x, Body y) { return (a == x && b == y) || (a == y && b == x); };
    return pair(Body::Sun, Body::Saturn) || pair(Body::Moon, Body::Mercury);
}

} // namespace

SignStay signStay(Ephemeris &ephemeris, Body body, double jdUt)
{
    const int sign = signAt(ephemeris, body, jdUt);
    auto inside = [&](double jd) { return signAt(ephemeris, body, jd) == sign; };
    const double step = searchStep(body);
    return {sign, edge(inside, jdUt, step, -1), edge(inside, jdUt, step, +1)};
}

bool gocharGood(Body body, int houseFromMoon)
{
    return vedhaHouse(body, houseFromMoon) != 0;
}

int vedhaHouse(Body body, int houseFromMoon)
{
    for (const auto &pair : vedhaTable(body))
        if (pair.good == houseFromMoon)
            return pair.vedha;
    return 0;
}

std::vector<Transit> transits(Ephemeris &ephemeris, const Chart &birth, double nowJd, Stays stays)
{
    const Chart now = birthChart(ephemeris, nowJd, 0, 0); // houses are counted from birth
    const int moonSign = birth.planet(Body::Moon).sign;
    std::vector<Transit> out;
    for (const auto &p : now.planets) {
        Transit t;
        t.body = p.body;
        t.longitude = p.longitude;
        t.retrograde = p.retrograde;
        t.sign = p.sign;
        t.houseFromLagna = houseFrom(birth.lagnaSign, p.sign);
        t.houseFromMoon = houseFrom(moonSign, p.sign);
        t.goodHouse = gocharGood(p.body, t.houseFromMoon);
        if (const int v = vedhaHouse(p.body, t.houseFromMoon)) {
            for (const auto &other : now.planets)
                if (other.body != p.body && houseFrom(moonSign, other.sign) == v &&
                    !exemptFromVedha(p.body, other.body) && other.body != Body::Ketu &&
                    other.body != Body::Rahu)
                    t.vedha = other.body;
        }
        t.good = t.goodHouse && !t.vedha;
        if (stays == Stays::Search)
            t.stay = signStay(ephemeris, p.body, nowJd);
        out.push_back(t);
    }
    return out;
}

std::optional<ShaniSpan> sadeSati(Ephemeris &ephemeris, int moonSign, double nowJd)
{
    auto phaseAt = [&](double jd) {
        return houseFrom(moonSign, signAt(ephemeris, Body::Saturn, jd));
    };
    const int house = phaseAt(nowJd);
    if (house != 12 && house != 1 && house != 2)
        return std::nullopt;
    auto inside = [&](double jd) {
        const int h = phaseAt(jd);
        return h == 12 || h == 1 || h == 2;
    };
    const double step = searchStep(Body::Saturn);
    return ShaniSpan{house == 12  ? ShaniPhase::Rising
                     : house == 1 ? ShaniPhase::Peak
                                  : ShaniPhase::Setting,
                     edge(inside, nowJd, step, -1), edge(inside, nowJd, step, +1)};
}

std::optional<ShaniSpan> dhaiya(Ephemeris &ephemeris, int moonSign, double nowJd)
{
    const SignStay stay = signStay(ephemeris, Body::Saturn, nowJd);
    const int house = houseFrom(moonSign, stay.sign);
    if (house != 4 && house != 8)
        return std::nullopt;
    return ShaniSpan{house == 4 ? ShaniPhase::Kantaka : ShaniPhase::Ashtama, stay.since,
                     stay.until};
}

} // namespace astro
