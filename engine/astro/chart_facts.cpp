#include "astro/chart_facts.h"

#include "astro/matching.h"
#include "astro/sky.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

int wrap12(int sign)
{
    return ((sign % 12) + 12) % 12;
}

double roundHalf(double value)
{
    return std::round(value * 2) / 2;
}

double clamp10(double value)
{
    return std::clamp(value, 0.0, 10.0);
}

bool ownSign(Body body, int sign)
{
    if (body == Body::Rahu || body == Body::Ketu)
        return false;
    return signLord(sign) == body;
}

// Moolatrikona: the sign and the degree range within it.
bool inMoolatrikona(Body body, double longitude)
{
    struct Range
    {
        int sign;
        double from;
        double to;
    };
    static constexpr std::array<Range, 7> kRanges = {{{4, 0, 20},    // Sun in Simha
                                                      {1, 3, 30},    // Moon in Vrishabha
                                                      {0, 0, 12},    // Mars in Mesha
                                                      {5, 15, 20},   // Mercury in Kanya
                                                      {8, 0, 10},    // Jupiter in Dhanu
                                                      {6, 0, 15},    // Venus in Tula
                                                      {10, 0, 20}}}; // Saturn in Kumbha
    const auto i = static_cast<std::size_t>(body);
    if (i >= kRanges.size())
        return false;
    const double degree = std::fmod(longitude, 30.0);
    return signOf(longitude) == kRanges[i].sign && degree >= kRanges[i].from &&
           degree < kRanges[i].to;
}

double dignityPoints(Dignity dignity)
{
    switch (dignity) {
    case Dignity::Exalted:
        return 3;
    case Dignity::Moolatrikona:
        return 2.5;
    case Dignity::Own:
        return 2;
    case Dignity::Friendly:
        return 1;
    case Dignity::Neutral:
        return 0;
    case Dignity::Enemy:
        return -1;
    case Dignity::Debilitated:
        return -3;
    }
    return 0;
}

bool isKendra(int house)
{
    return house == 1 || house == 4 || house == 7 || house == 10;
}

bool isTrikona(int house)
{
    return house == 1 || house == 5 || house == 9;
}

bool isDusthana(int house)
{
    return house == 6 || house == 8 || house == 12;
}

bool together(const Chart &chart, Body a, Body b)
{
    return chart.planet(a).sign == chart.planet(b).sign;
}

std::vector<std::string> findYogas(const ChartFacts &f)
{
    const Chart &c = f.chart;
    std::vector<std::string> out;
    const int moonSign = c.planet(Body::Moon).sign;
    const int fromMoon = wrap12(c.planet(Body::Jupiter).sign - moonSign) + 1;
    if (isKendra(fromMoon))
        out.emplace_back("Gajakesari Yoga");
    if (together(c, Body::Sun, Body::Mercury))
        out.emplace_back("Budhaditya Yoga");
    if (together(c, Body::Moon, Body::Mars))
        out.emplace_back("Chandra-Mangala Yoga");
    // The five great persons: a star planet in its own or exaltation sign in a kendra.
    static constexpr std::array<std::pair<Body, const char *>, 5> kMahapurusha = {{
        {Body::Mars, "Ruchaka Yoga"},
        {Body::Mercury, "Bhadra Yoga"},
        {Body::Jupiter, "Hamsa Yoga"},
        {Body::Venus, "Malavya Yoga"},
        {Body::Saturn, "Shasha Yoga"},
    }};
    for (const auto &[body, name] : kMahapurusha) {
        const auto &p = f.facts(body);
        if (isKendra(p.house) && (p.dignity == Dignity::Exalted || p.dignity == Dignity::Own ||
                                  p.dignity == Dignity::Moolatrikona))
            out.emplace_back(name);
    }
    // Raja yoga: the lord of a kendra with the lord of a trikona (two different planets).
    bool raja = false;
    for (const int k : {4, 7, 10})
        for (const int t : {5, 9}) {
            const Body a = f.houseLord(k);
            const Body b = f.houseLord(t);
            if (a != b && together(c, a, b))
                raja = true;
        }
    if (raja)
        out.emplace_back("Raja Yoga");
    // Dhana yoga: the lords of the 2nd and 11th together, or either with the 5th or 9th lord.
    bool dhana = false;
    for (const int w : {2, 11})
        for (const int other : {2, 5, 9, 11}) {
            const Body a = f.houseLord(w);
            const Body b = f.houseLord(other);
            if (w != other && a != b && together(c, a, b))
                dhana = true;
        }
    if (dhana)
        out.emplace_back("Dhana Yoga");
    // Viparita raja yoga: the lord of a dusthana placed in another dusthana.
    for (const int d : {6, 8, 12}) {
        const int placed = f.facts(f.houseLord(d)).house;
        if (isDusthana(placed) && placed != d) {
            out.emplace_back("Viparita Raja Yoga");
            break;
        }
    }
    return out;
}

} // namespace

int exaltationSign(Body body)
{
    // Sun Mesha, Moon Vrishabha, Mars Makara, Mercury Kanya, Jupiter Karka, Venus Meena,
    // Saturn Tula, Rahu Vrishabha, Ketu Vrishchika.
    static constexpr std::array<int, kBodyCount> kSigns = {0, 1, 9, 5, 3, 11, 6, 1, 7};
    return kSigns[static_cast<std::size_t>(body)];
}

bool isNaturalMalefic(Body body)
{
    return body == Body::Sun || body == Body::Mars || body == Body::Saturn || body == Body::Rahu ||
           body == Body::Ketu;
}

Dignity dignityOf(Body body, double longitude)
{
    const int sign = signOf(longitude);
    if (sign == exaltationSign(body))
        return Dignity::Exalted;
    if (sign == wrap12(exaltationSign(body) + 6))
        return Dignity::Debilitated;
    if (inMoolatrikona(body, longitude))
        return Dignity::Moolatrikona;
    if (ownSign(body, sign))
        return Dignity::Own;
    if (body == Body::Rahu || body == Body::Ketu)
        return Dignity::Neutral;
    switch (naturalRelation(body, signLord(sign))) {
    case Relation::Friend:
        return Dignity::Friendly;
    case Relation::Enemy:
        return Dignity::Enemy;
    case Relation::Neutral:
        break;
    }
    return Dignity::Neutral;
}

bool isCombust(Body body, double longitude, double sunLongitude, bool retrograde)
{
    double orb = 0;
    switch (body) {
    case Body::Moon:
        orb = 12;
        break;
    case Body::Mars:
        orb = 17;
        break;
    case Body::Mercury:
        orb = retrograde ? 12 : 14;
        break;
    case Body::Jupiter:
        orb = 11;
        break;
    case Body::Venus:
        orb = retrograde ? 8 : 10;
        break;
    case Body::Saturn:
        orb = 15;
        break;
    default:
        return false;
    }
    const double apart = std::fabs(normalizeDegrees(longitude - sunLongitude + 180) - 180);
    return apart <= orb;
}

bool castsAspect(Body body, int fromSign, int toSign)
{
    const int nth = wrap12(toSign - fromSign) + 1;
    if (nth == 7)
        return true;
    switch (body) {
    case Body::Mars:
        return nth == 4 || nth == 8;
    case Body::Jupiter:
        return nth == 5 || nth == 9;
    case Body::Saturn:
        return nth == 3 || nth == 10;
    case Body::Rahu:
    case Body::Ketu:
        return nth == 5 || nth == 9;
    default:
        return false;
    }
}

Body ChartFacts::houseLord(int house) const
{
    return signLord(chart.lagnaSign + house - 1);
}

std::vector<Body> ChartFacts::occupants(int house) const
{
    std::vector<Body> out;
    for (const auto &p : chart.planets)
        if (p.house == house)
            out.push_back(p.body);
    return out;
}

bool ChartFacts::aspectsHouse(Body body, int house) const
{
    return castsAspect(body, chart.planet(body).sign, wrap12(chart.lagnaSign + house - 1));
}

double ChartFacts::houseStrength(int house) const
{
    // The lord's strength carries the house; occupants and aspects nudge it. Malefics do well
    // in the 3rd, 6th and 11th (upachaya) houses.
    const bool upachaya = house == 3 || house == 6 || house == 11;
    double score = facts(houseLord(house)).strength;
    for (const Body body : occupants(house))
        score += isNaturalMalefic(body) ? (upachaya ? 0.5 : -0.75) : 0.75;
    if (aspectsHouse(Body::Jupiter, house) && chart.planet(Body::Jupiter).house != house)
        score += 0.75;
    for (const Body body : {Body::Saturn, Body::Mars})
        if (aspectsHouse(body, house) && chart.planet(body).house != house && !upachaya)
            score -= 0.5;
    return clamp10(score);
}

ChartFacts chartFacts(const Chart &chart)
{
    ChartFacts f{.chart = chart, .planets = {}, .yogas = {}, .atmakaraka = Body::Sun};
    const double sun = chart.planet(Body::Sun).longitude;
    for (const auto &p : chart.planets) {
        PlanetFacts &pf = f.planets[static_cast<int>(p.body)];
        pf.body = p.body;
        pf.house = p.house;
        pf.dignity = dignityOf(p.body, p.longitude);
        pf.combust = isCombust(p.body, p.longitude, sun, p.retrograde);
        pf.inDusthana = isDusthana(p.house);
        for (const auto &other : chart.planets)
            if (other.body != p.body &&
                (other.body == Body::Mars || other.body == Body::Saturn ||
                 other.body == Body::Rahu || other.body == Body::Ketu) &&
                castsAspect(other.body, other.sign, p.sign))
                pf.maleficAspects.push_back(other.body);
        double s = 5 + dignityPoints(pf.dignity);
        if (pf.combust)
            s -= 1.5;
        if (pf.inDusthana)
            s -= 1;
        if (isKendra(p.house))
            s += 0.5;
        if (isTrikona(p.house))
            s += 1;
        s -= std::min(1.5, 0.5 * static_cast<double>(pf.maleficAspects.size()));
        pf.strength = clamp10(s);
    }
    // Jaimini's atmakaraka in the seven-karaka scheme: the planet from the Sun to Saturn
    // furthest advanced in its sign.
    double furthest = -1;
    for (const auto &p : chart.planets) {
        if (p.body == Body::Rahu || p.body == Body::Ketu)
            continue;
        const double degree = std::fmod(p.longitude, 30.0);
        if (degree > furthest) {
            furthest = degree;
            f.atmakaraka = p.body;
        }
    }
    f.yogas = findYogas(f);
    return f;
}

AreaScores lifeAreaScores(const ChartFacts &f, bool manglik)
{
    auto planet = [&f](Body b) { return f.facts(b).strength; };
    auto count = [&f](const char *name) {
        return std::count(f.yogas.begin(), f.yogas.end(), name) > 0 ? 1.0 : 0.0;
    };
    AreaScores s;
    // Houses: health the 1st with the 6th's lord kept out of it; wealth the 2nd and 11th;
    // relationship the 7th; spirituality the 9th and 12th.
    const bool sixthLordInFirst =
        f.facts(f.houseLord(6)).house == 1 || f.facts(f.houseLord(8)).house == 1;
    s.parashari[0] = clamp10(f.houseStrength(1) - (sixthLordInFirst ? 1 : 0));
    s.parashari[1] = clamp10((f.houseStrength(2) + f.houseStrength(11)) / 2 + count("Dhana Yoga") +
                             0.5 * count("Raja Yoga"));
    s.parashari[2] = clamp10(f.houseStrength(7) - (manglik ? 1 : 0));
    s.parashari[3] =
        clamp10((f.houseStrength(9) + f.houseStrength(12)) / 2 + 0.5 * count("Hamsa Yoga"));
    // Natural significators: Sun and Moon for vitality, Jupiter and Mercury for wealth,
    // Venus and the Moon for partnership, Jupiter and Ketu for the inner life.
    s.karaka[0] = clamp10((planet(Body::Sun) + planet(Body::Moon)) / 2);
    s.karaka[1] = clamp10((planet(Body::Jupiter) + planet(Body::Mercury)) / 2);
    s.karaka[2] = clamp10((planet(Body::Venus) + planet(Body::Moon)) / 2);
    s.karaka[3] = clamp10((planet(Body::Jupiter) + planet(Body::Ketu)) / 2);
    for (int i = 0; i < kLifeAreaCount; ++i) {
        s.parashari[i] = roundHalf(s.parashari[i]);
        s.karaka[i] = roundHalf(s.karaka[i]);
        s.overall[i] = roundHalf((s.parashari[i] + s.karaka[i]) / 2);
    }
    return s;
}

} // namespace astro
