#include "astro/shadbala.h"

#include "astro/sky.h"
#include "astro/varga.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace astro {

namespace {

constexpr std::size_t kSun = 0;
constexpr std::size_t kMoon = 1;
constexpr std::size_t kMars = 2;
constexpr std::size_t kMercury = 3;
constexpr std::size_t kJupiter = 4;
constexpr std::size_t kVenus = 5;
constexpr std::size_t kSaturn = 6;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// The shorter arc between two longitudes, 0 … 180.
double arc(double a, double b)
{
    const double d = normalizeDegrees(a - b);
    return d > 180 ? 360 - d : d;
}

int signAt(double longitude)
{
    return static_cast<int>(normalizeDegrees(longitude) / 30.0) % 12;
}

// ---- Sthana bala --------------------------------------------------------------------------

// The deep debilitation points, 180° from the exaltation points.
constexpr std::array<double, kShadbalaPlanets> kDebilitation = {190, 213, 118, 345, 275, 177, 20};

// Moolatrikona signs (Mesha = 0): counted for the whole sign, as the textbooks count it.
constexpr std::array<int, kShadbalaPlanets> kMoolatrikona = {4, 1, 0, 5, 8, 6, 10};

// Sign lords as planet indexes, Mesha … Meena.
constexpr std::array<std::size_t, 12> kSignLord = {2, 5, 3, 1, 0, 3, 5, 2, 4, 6, 6, 4};

// Natural relationship of a planet (row) to another (column): 1 friend, 0 neutral, −1 enemy.
constexpr std::array<std::array<int, kShadbalaPlanets>, kShadbalaPlanets> kNatural = {{
    {0, 1, 1, 0, 1, -1, -1},  // Sun
    {1, 0, 0, 1, 0, 0, 0},    // Moon
    {1, 1, 0, -1, 1, 0, 0},   // Mars
    {1, -1, 0, 0, 0, 1, 0},   // Mercury
    {1, 1, 1, -1, 0, -1, 0},  // Jupiter
    {-1, -1, 0, 1, 0, 0, 1},  // Venus
    {-1, -1, -1, 1, 0, 1, 0}, // Saturn
}};

// Virupas by the compound relationship (natural + temporal, −2 … 2): great enemy … great
// friend; 45 for the moolatrikona sign and 30 for an own sign come first.
constexpr std::array<double, 5> kCompoundPoints = {1.875, 3.75, 7.5, 15, 22.5};

// The seven vargas of the saptavargaja bala: rasi, hora, drekkana, saptamsa, navamsa,
// dwadasamsa, trimsamsa.
constexpr std::array<int, 7> kSaptaVargas = {1, 2, 3, 7, 9, 12, 30};

double saptavargaja(std::size_t p, const ShadbalaSky &sky)
{
    double total = 0;
    for (const int division : kSaptaVargas) {
        const int sign = vargaSign(division, sky.longitude[p]);
        const std::size_t lord = kSignLord[static_cast<std::size_t>(sign)];
        // Moolatrikona only in the rasi; in the other vargas a planet's sign counts as its own
        if (division == 1 && sign == kMoolatrikona[p]) {
            total += 45;
            continue;
        }
        if (lord == p) {
            total += 30;
            continue;
        }
        // Temporal friends stand 2nd, 3rd, 4th, 10th, 11th or 12th from the planet (rasi).
        const int house = (signAt(sky.longitude[lord]) - signAt(sky.longitude[p]) + 12) % 12 + 1;
        const bool temporalFriend = house <= 4 ? house >= 2 : house >= 10;
        const int compound = kNatural[p][lord] + (temporalFriend ? 1 : -1);
        total += kCompoundPoints[static_cast<std::size_t>(compound + 2)];
    }
    return total;
}

SthanaBala sthanaBala(std::size_t p, const ShadbalaSky &sky)
{
    SthanaBala out;
    const double lon = sky.longitude[p];
    out.uchcha = arc(lon, kDebilitation[p]) / 3.0;
    out.saptavargaja = saptavargaja(p, sky);
    // Moon and Venus gain in even signs and navamsas, the others in odd ones.
    const bool female = p == kMoon || p == kVenus;
    for (const int sign : {signAt(lon), vargaSign(9, lon)})
        if ((sign % 2 == 1) == female)
            out.ojayugma += 15;
    // Houses by whole signs from the ascendant's sign.
    const int house = (signAt(lon) - signAt(sky.ascendant) + 12) % 12;
    out.kendradi = house % 3 == 0 ? 60 : house % 3 == 1 ? 30 : 15;
    // Male planets in the first decanate, Mercury and Saturn in the second, Moon and Venus in
    // the third (the textbooks' order; some translations swap the last two).
    const int decanate = static_cast<int>(std::fmod(normalizeDegrees(lon), 30.0) / 10.0);
    const int wanted = p == kMoon || p == kVenus ? 2 : p == kMercury || p == kSaturn ? 1 : 0;
    out.drekkana = decanate == wanted ? 15 : 0;
    return out;
}

// ---- Dig bala ------------------------------------------------------------------------------

// A third of the arc from the point where the planet has no directional strength: the 4th
// house's cusp (nadir) for the Sun and Mars, the 10th (midheaven) for the Moon and Venus, the
// 7th for Mercury and Jupiter, the ascendant for Saturn. The cusps are the meridian and
// horizon points, which are the middle of those houses in the textbooks' (Sripati) houses.
double digBala(std::size_t p, const ShadbalaSky &sky)
{
    double weak = sky.ascendant;
    if (p == kSun || p == kMars)
        weak = sky.midheaven + 180;
    else if (p == kMoon || p == kVenus)
        weak = sky.midheaven;
    else if (p == kMercury || p == kJupiter)
        weak = sky.ascendant + 180;
    return arc(sky.longitude[p], weak) / 3.0;
}

// ---- Kala bala -----------------------------------------------------------------------------

double elongation(const ShadbalaSky &sky)
{
    return normalizeDegrees(sky.longitude[kMoon] - sky.longitude[kSun]);
}

// Benefics for the fortnight and the aspects: Jupiter, Venus, the waxing Moon, and Mercury
// unless more malefics than benefics share its sign (the nodes are left out). Malefics: the
// Sun, Mars, Saturn and the waning Moon.
std::array<bool, kShadbalaPlanets> benefics(const ShadbalaSky &sky)
{
    std::array<bool, kShadbalaPlanets> out{};
    out[kJupiter] = out[kVenus] = true;
    out[kMoon] = elongation(sky) < 180;
    int malefic = 0;
    int benefic = 0;
    const int mercurySign = signAt(sky.longitude[kMercury]);
    for (std::size_t q = 0; q < kShadbalaPlanets; ++q)
        if (q != kMercury && signAt(sky.longitude[q]) == mercurySign)
            ++(out[q] ? benefic : malefic);
    out[kMercury] = malefic <= benefic;
    return out;
}

// Chaldean order of the planetary hours, slowest first.
constexpr std::array<std::size_t, 7> kHoraOrder = {kSaturn, kJupiter, kMars, kSun,
                                                   kVenus,  kMercury, kMoon};

// Kali ahargana: days counted from Thursday 17 February 3102 BCE (Julian day number 588465).
// Years of 360 days and months of 30 days are laid from it, and the lord of the weekday each
// began on rules it. Both classic worked examples (1918 and 1981) come out so.
constexpr long kAharganaEpoch = 588465;

// The planet ruling a Julian day number's weekday: Sunday = the Sun … Saturday = Saturn,
// which is the planets' own index order.
std::size_t weekdayLord(long dayNumber)
{
    return static_cast<std::size_t>((dayNumber + 1) % 7);
}

// Declination in the ecliptic's own frame, from the tropical longitude only (the ecliptic
// latitude is left out, as the textbooks' tables do).
constexpr double kObliquity = 23.45;

double ayanaBala(std::size_t p, const ShadbalaSky &sky)
{
    const double tropical = sky.longitude[p] + sky.ayanamsa;
    const double declination =
        degrees(std::asin(std::sin(radians(kObliquity)) * std::sin(radians(tropical))));
    // Northern declination strengthens the Sun, Mars, Jupiter and Venus, southern the Moon and
    // Saturn; Mercury gains from either.
    double value = kObliquity + declination;
    if (p == kMoon || p == kSaturn)
        value = kObliquity - declination;
    else if (p == kMercury)
        value = kObliquity + std::abs(declination);
    value *= 60.0 / (2 * kObliquity);
    return p == kSun ? 2 * value : value; // the Sun's is doubled
}

KalaBala kalaBalaBeforeWar(std::size_t p, const ShadbalaSky &sky,
                           const std::array<bool, kShadbalaPlanets> &benefic)
{
    KalaBala out;
    // Nathonnata: by local apparent time; full at midnight for the Moon, Mars and Saturn, at
    // noon for the Sun, Jupiter and Venus; Mercury always full.
    const double fromMidnight =
        sky.apparentHours <= 12 ? sky.apparentHours : 24 - sky.apparentHours;
    const double day = 60.0 * fromMidnight / 12.0;
    if (p == kMercury)
        out.nathonnata = 60;
    else if (p == kMoon || p == kMars || p == kSaturn)
        out.nathonnata = 60 - day;
    else
        out.nathonnata = day;

    // Paksha: a third of the Moon's distance from the Sun for benefics, the rest of 60 for
    // malefics. The Moon always takes the benefic value, doubled.
    const double distance = arc(sky.longitude[kMoon], sky.longitude[kSun]) / 3.0;
    if (p == kMoon)
        out.paksha = 2 * distance;
    else
        out.paksha = benefic[p] ? distance : 60 - distance;

    // Tribhaga: Mercury, the Sun and Saturn rule the thirds of the day, the Moon, Venus and
    // Mars those of the night; Jupiter is always strong.
    const bool byDay = sky.jdUt < sky.sunset;
    const double start = byDay ? sky.sunrise : sky.sunset;
    const double end = byDay ? sky.sunset : sky.nextSunrise;
    const int third = std::clamp(static_cast<int>(3 * (sky.jdUt - start) / (end - start)), 0, 2);
    const std::array<std::size_t, 3> dayLords = {kMercury, kSun, kSaturn};
    const std::array<std::size_t, 3> nightLords = {kMoon, kVenus, kMars};
    const auto thirdLord = (byDay ? dayLords : nightLords)[static_cast<std::size_t>(third)];
    out.tribhaga = p == kJupiter || p == thirdLord ? 60 : 0;

    const long days = sky.dayNumber - kAharganaEpoch;
    if (weekdayLord(sky.dayNumber - days % 360) == p)
        out.abda = 15;
    if (weekdayLord(sky.dayNumber - days % 30) == p)
        out.masa = 30;
    const std::size_t dayLord = weekdayLord(sky.dayNumber);
    if (dayLord == p)
        out.vara = 45;
    // Hora: hours of 60 minutes from sunrise, the first ruled by the weekday's lord.
    const auto hour = static_cast<std::size_t>(std::max(0.0, (sky.jdUt - sky.sunrise) * 24.0));
    const auto first = static_cast<std::size_t>(
        std::find(kHoraOrder.begin(), kHoraOrder.end(), dayLord) - kHoraOrder.begin());
    if (kHoraOrder[(first + hour) % 7] == p)
        out.hora = 60;

    out.ayana = ayanaBala(p, sky);
    return out;
}

// ---- Chesta bala ---------------------------------------------------------------------------

// Mean tropical longitudes (degrees) at Julian centuries from J2000: the Sun's geocentric
// one, the planets' heliocentric ones (Simon et al. 1994, the leading terms).
double meanLongitude(std::size_t p, double centuries)
{
    constexpr std::array<std::array<double, 2>, kShadbalaPlanets> kTerms = {{
        {280.46646, 36000.76983},     // Sun
        {0, 0},                       // Moon: not used
        {355.433275, 19141.6964746},  // Mars
        {252.250906, 149474.0722491}, // Mercury
        {34.351484, 3036.3027889},    // Jupiter
        {181.979801, 58519.2130302},  // Venus
        {50.077471, 1223.5110141},    // Saturn
    }};
    return normalizeDegrees(kTerms[p][0] + kTerms[p][1] * centuries);
}

// The cheshta kendra: the distance of the planet's apex of speed (seeghrochcha) from the mean
// of its mean and true longitudes, a third of it (folded to 180°) in virupas. The apex is the
// mean Sun for Mars, Jupiter and Saturn, and the planet's own heliocentric mean longitude for
// Mercury and Venus, whose mean geocentric longitude is the mean Sun's. Modern mean elements
// stand in for the Surya Siddhanta's: Mercury's and Venus's apexes differ from the
// textbooks' tables by a few degrees.
// The Sun and the Moon get none here: their motional strength is the Sun's ayana bala and the
// Moon's paksha bala, already counted once in the kala bala (as the textbooks total them).
double chestaBala(std::size_t p, const ShadbalaSky &sky)
{
    if (p == kSun || p == kMoon)
        return 0;
    const double centuries = (sky.jdUt - 2451545.0) / 36525.0;
    const double meanSun = meanLongitude(kSun, centuries) - sky.ayanamsa;
    const double own = meanLongitude(p, centuries) - sky.ayanamsa;
    const bool inner = p == kMercury || p == kVenus;
    const double apex = inner ? own : meanSun;
    const double mean = inner ? meanSun : own;
    const double half = normalizeDegrees(sky.longitude[p] - mean);
    const double middle = mean + (half > 180 ? half - 360 : half) / 2.0; // along the short arc
    return arc(apex, middle) / 3.0;
}

// ---- Drik bala -----------------------------------------------------------------------------

// The aspect (sphuta drishti, virupas) a planet casts on a point `d` degrees ahead of it.
double aspectValue(std::size_t from, double d)
{
    d = normalizeDegrees(d);
    double value = 0;
    if (d >= 30 && d < 60)
        value = (d - 30) / 2;
    else if (d >= 60 && d < 90)
        value = d - 60 + 15;
    else if (d >= 90 && d < 120)
        value = (120 - d) / 2 + 30;
    else if (d >= 120 && d < 150)
        value = 150 - d;
    else if (d >= 150 && d < 180)
        value = (d - 150) * 2;
    else if (d >= 180 && d < 300)
        value = (300 - d) / 2;
    // The special aspects: Saturn's 3rd and 10th gain 45, Jupiter's 5th and 9th 30, Mars's
    // 4th and 8th 15.
    if (from == kSaturn && ((d >= 60 && d < 90) || (d >= 270 && d < 300)))
        value += 45;
    else if (from == kJupiter && ((d >= 120 && d < 150) || (d >= 240 && d < 270)))
        value += 30;
    else if (from == kMars && ((d >= 90 && d < 120) || (d >= 210 && d < 240)))
        value += 15;
    return value;
}

// A quarter of the benefics' aspects less a quarter of the malefics'.
double drikBala(std::size_t p, const ShadbalaSky &sky,
                const std::array<bool, kShadbalaPlanets> &benefic)
{
    double sum = 0;
    for (std::size_t from = 0; from < kShadbalaPlanets; ++from) {
        if (from == p)
            continue;
        const double value = aspectValue(from, sky.longitude[p] - sky.longitude[from]);
        sum += benefic[from] ? value : -value;
    }
    return sum / 4.0;
}

// Disc diameters (Brihat Parashara Hora Shastra) of the planets that can be at war.
constexpr std::array<double, kShadbalaPlanets> kDiameter = {0, 0, 9.4, 6.6, 190.4, 16.6, 158.0};

// Two of Mars … Saturn within a degree are at war. The victor, the one further north in
// ecliptic latitude, gains the difference of their sthana, dig and kala balas up to the hora
// bala, divided by the difference of their discs; the vanquished loses as much.
void planetaryWar(const ShadbalaSky &sky, Shadbala &out)
{
    auto before = [&](std::size_t p) {
        const auto &k = out[p].kala;
        return out[p].sthana.total() + out[p].dig + k.nathonnata + k.paksha + k.tribhaga + k.abda +
               k.masa + k.vara + k.hora;
    };
    for (std::size_t a = kMars; a < kShadbalaPlanets; ++a)
        for (std::size_t b = a + 1; b < kShadbalaPlanets; ++b) {
            if (arc(sky.longitude[a], sky.longitude[b]) >= 1.0)
                continue;
            const std::size_t victor = sky.latitude[a] >= sky.latitude[b] ? a : b;
            const std::size_t vanquished = victor == a ? b : a;
            const double amount =
                std::abs(before(a) - before(b)) / std::abs(kDiameter[a] - kDiameter[b]);
            out[victor].kala.yuddha += amount;
            out[vanquished].kala.yuddha -= amount;
        }
}

} // namespace

double requiredRupas(Body planet)
{
    constexpr std::array<double, kShadbalaPlanets> kRequired = {6.5, 6, 5, 7, 6.5, 5.5, 5};
    return kRequired[static_cast<std::size_t>(planet)];
}

Shadbala shadbala(const ShadbalaSky &sky)
{
    // Natural strength: the Sun 7/7 of a rupa, the Moon 6/7, Venus 5/7, Jupiter 4/7,
    // Mercury 3/7, Mars 2/7, Saturn 1/7.
    constexpr std::array<double, kShadbalaPlanets> kSevenths = {7, 6, 2, 3, 4, 5, 1};
    const auto benefic = benefics(sky);
    Shadbala out{};
    for (std::size_t p = 0; p < kShadbalaPlanets; ++p) {
        auto &planet = out[p];
        planet.sthana = sthanaBala(p, sky);
        planet.dig = digBala(p, sky);
        planet.kala = kalaBalaBeforeWar(p, sky, benefic);
        planet.chesta = chestaBala(p, sky);
        planet.naisargika = 60.0 * kSevenths[p] / 7.0;
        planet.drik = drikBala(p, sky, benefic);
        planet.required = requiredRupas(static_cast<Body>(p));
    }
    planetaryWar(sky, out);
    return out;
}

ShadbalaSky shadbalaSky(Ephemeris &ephemeris, double jdUt, double latitude, double longitude)
{
    ShadbalaSky sky;
    sky.jdUt = jdUt;
    sky.ayanamsa = ephemeris.ayanamsaDegrees(jdUt);
    for (std::size_t p = 0; p < kShadbalaPlanets; ++p) {
        const auto position = ephemeris.position(static_cast<Body>(p), jdUt);
        sky.longitude[p] = position.longitude;
        sky.latitude[p] = position.latitude;
    }
    sky.ascendant = ephemeris.ascendant(jdUt, latitude, longitude);
    sky.midheaven = ephemeris.midheaven(jdUt, latitude, longitude);
    const double meanHours = std::fmod(jdUt + 0.5 + longitude / 360.0, 1.0) * 24.0;
    sky.apparentHours = std::fmod(meanHours + ephemeris.equationOfTime(jdUt) * 24.0 + 24.0, 24.0);

    // The sunrise that began the day of birth: the last one at or before the birth.
    std::optional<double> rise = ephemeris.sunrise(jdUt - 1, latitude, longitude);
    if (rise && *rise > jdUt)
        rise = ephemeris.sunrise(jdUt - 2, latitude, longitude);
    std::optional<double> set;
    std::optional<double> next;
    if (rise) {
        set = ephemeris.sunset(*rise, latitude, longitude);
        next = ephemeris.sunrise(*rise + 0.01, latitude, longitude);
    }
    if (rise && set && next && *rise <= jdUt && jdUt < *next) {
        sky.sunrise = *rise;
        sky.sunset = *set;
        sky.nextSunrise = *next;
    } else {
        const double apparentMidnight = jdUt - sky.apparentHours / 24.0;
        sky.sunrise = apparentMidnight + 0.25 - (sky.apparentHours < 6 ? 1 : 0);
        sky.sunset = sky.sunrise + 0.5;
        sky.nextSunrise = sky.sunrise + 1;
    }
    sky.dayNumber = static_cast<long>(std::floor(sky.sunrise + 0.5 + longitude / 360.0));
    return sky;
}

} // namespace astro
