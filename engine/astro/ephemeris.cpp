#include "astro/ephemeris.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <swephexp.h>

namespace astro {

namespace {

constexpr int32 kMethodBits = SEFLG_JPLEPH | SEFLG_SWIEPH | SEFLG_MOSEPH;
constexpr double kJ2000 = 2451545.0;

// Debian's libswe keeps its settings and file buffers in thread-local storage (its state,
// "swed", is a TLS symbol), so the server's workers call it at once without a lock: each
// thread applies the settings for itself, and frees its buffers when it ends.
thread_local int gSidMode = -1;
thread_local std::string gPath = "\x01"; // never a real path, so the first call applies one

struct ThreadBuffers
{
    bool used = false;
    ~ThreadBuffers()
    {
        if (used)
            swe_close();
    }
};
thread_local ThreadBuffers gBuffers;

#if defined(__x86_64__) || defined(__i386__)
// Some of Qt's code (its time zones, which every local date passes through) returns with the
// upper halves of the AVX registers dirty. The library's SSE code then runs about nine times
// slower until something clears them, so clear them before each call into it.
__attribute__((target("avx"))) void clearUpperVectorsAvx()
{
    __builtin_ia32_vzeroupper();
}
const bool kHasAvx = __builtin_cpu_supports("avx");
void clearUpperVectors()
{
    if (kHasAvx)
        clearUpperVectorsAvx();
}
#else
void clearUpperVectors() {}
#endif

int sidMode(Ayanamsa a)
{
    switch (a) {
    case Ayanamsa::Raman:
        return SE_SIDM_RAMAN;
    case Ayanamsa::Krishnamurti:
        return SE_SIDM_KRISHNAMURTI;
    case Ayanamsa::TrueChitrapaksha:
        return SE_SIDM_TRUE_CITRA;
    case Ayanamsa::Lahiri:
        break;
    }
    return SE_SIDM_LAHIRI;
}

int32 bodyNumber(Body body, NodeKind node)
{
    switch (body) {
    case Body::Sun:
        return SE_SUN;
    case Body::Moon:
        return SE_MOON;
    case Body::Mars:
        return SE_MARS;
    case Body::Mercury:
        return SE_MERCURY;
    case Body::Jupiter:
        return SE_JUPITER;
    case Body::Venus:
        return SE_VENUS;
    case Body::Saturn:
        return SE_SATURN;
    case Body::Rahu:
    case Body::Ketu:
        break;
    }
    return node == NodeKind::True ? SE_TRUE_NODE : SE_MEAN_NODE;
}

// The ascendant ([0]) and midheaven ([1]) among the library's angles, sidereal. Equal houses:
// unlike Placidus they exist at every latitude, and only the angles are used.
std::array<double, 10> siderealAngles(double jdUt, double latitude, double longitude)
{
    double cusps[13];
    std::array<double, 10> ascmc{};
    const int got =
        swe_houses_ex(jdUt, SEFLG_SIDEREAL, latitude, longitude, 'E', cusps, ascmc.data());
    if (got < 0)
        throw EphemerisError("houses failed for JD " + std::to_string(jdUt));
    return ascmc;
}

} // namespace

double normalizeDegrees(double degrees)
{
    const double reduced = std::fmod(degrees, 360.0);
    return reduced < 0 ? reduced + 360.0 : reduced;
}

// Brings this thread's library settings to this instance's, touching them only on a change
// because each change drops the library's caches.
void Ephemeris::applySettings()
{
    clearUpperVectors();
    gBuffers.used = true;
    if (gPath != _options.path) {
        swe_set_ephe_path(_options.path.c_str());
        gPath = _options.path;
    }
    if (gSidMode != sidMode(_options.ayanamsa)) {
        swe_set_sid_mode(sidMode(_options.ayanamsa), 0, 0);
        gSidMode = sidMode(_options.ayanamsa);
    }
}

Ephemeris::Ephemeris(EphemerisOptions options) : _options(std::move(options))
{
    // The method is chosen once: files when the folder has them, else Moshier. A probe
    // with the file method reports which method actually answered.
    std::error_code ignored; // a missing or unreadable folder simply means no files
    const bool folder = std::filesystem::is_directory(_options.path, ignored);
    applySettings();
    int32 flags = SEFLG_MOSEPH;
    if (folder) {
        double xx[6];
        char error[AS_MAXCH] = {0};
        const int32 got = swe_calc_ut(kJ2000, SE_MOON, SEFLG_SWIEPH, xx, error);
        ++_calls;
        if (got >= 0 && (got & kMethodBits) == SEFLG_SWIEPH) {
            flags = SEFLG_SWIEPH;
            // The planets' file and the Moon's: the answers end where the first of them does.
            swe_calc_ut(kJ2000, SE_SATURN, SEFLG_SWIEPH, xx, error);
            ++_calls;
            for (const int file : {0, 1}) {
                double start = 0;
                double end = 0;
                int denum = 0;
                if (swe_get_current_file_data(file, &start, &end, &denum) && end > kJ2000)
                    _lastJd = std::min(_lastJd, end - 1.0); // a day covers ΔT
            }
        }
    }
    _method = flags == SEFLG_SWIEPH ? Method::Files : Method::Moshier;
    _flags = flags;
}

Ephemeris::~Ephemeris() = default;

BodyPosition Ephemeris::position(Body body, double jdUt)
{
    double xx[6];
    char error[AS_MAXCH] = {0};
    const int32 flags = _flags | SEFLG_SPEED | SEFLG_SIDEREAL;
    applySettings();
    const int32 got = swe_calc_ut(jdUt, bodyNumber(body, _options.node), flags, xx, error);
    ++_calls;
    if (got < 0)
        throw EphemerisError(error);
    // A missing data file makes the library fall back to its built-in method and still
    // succeed; an answer must come from the method chosen at start-up.
    if ((got & kMethodBits) != (flags & kMethodBits))
        throw EphemerisError("ephemeris method changed for JD " + std::to_string(jdUt) + ": " +
                             error);
    BodyPosition p{.longitude = normalizeDegrees(xx[0]), .speed = xx[3], .latitude = xx[1]};
    if (body == Body::Ketu)
        p.longitude = normalizeDegrees(p.longitude + 180.0);
    return p;
}

double Ephemeris::ascendant(double jdUt, double latitude, double longitude)
{
    applySettings();
    const auto angles = siderealAngles(jdUt, latitude, longitude);
    ++_calls;
    return normalizeDegrees(angles[0]);
}

double Ephemeris::midheaven(double jdUt, double latitude, double longitude)
{
    applySettings();
    const auto angles = siderealAngles(jdUt, latitude, longitude);
    ++_calls;
    return normalizeDegrees(angles[1]);
}

double Ephemeris::equationOfTime(double jdUt)
{
    double days = 0;
    char error[AS_MAXCH] = {0};
    applySettings();
    const int32 got = swe_time_equ(jdUt, &days, error);
    ++_calls;
    if (got < 0)
        throw EphemerisError(error);
    return days;
}

std::optional<double> Ephemeris::riseOrSet(double jdUt, double latitude, double longitude,
                                           bool rise)
{
    int32 rule = rise ? SE_CALC_RISE : SE_CALC_SET;
    if (_options.sunrise == SunriseRule::DiscCentre)
        rule |= SE_BIT_DISC_CENTER | SE_BIT_NO_REFRACTION;
    double geopos[3] = {longitude, latitude, 0};
    double when = 0;
    char error[AS_MAXCH] = {0};
    applySettings();
    // the standard atmosphere (1013.25 hPa, 15 °C) for the refracted definition
    const int32 got =
        swe_rise_trans(jdUt, SE_SUN, nullptr, _flags, rule, geopos, 1013.25, 15, &when, error);
    ++_calls;
    if (got == -2)
        return std::nullopt; // the Sun stays above or below the horizon
    if (got < 0)
        throw EphemerisError(error);
    // Near the polar circles the search can jump to a later day; that is no event of this one.
    if (when < jdUt || when - jdUt > 1.0)
        return std::nullopt;
    return when;
}

std::optional<double> Ephemeris::sunrise(double jdUt, double latitude, double longitude)
{
    return riseOrSet(jdUt, latitude, longitude, true);
}

std::optional<double> Ephemeris::sunset(double jdUt, double latitude, double longitude)
{
    return riseOrSet(jdUt, latitude, longitude, false);
}

double Ephemeris::ayanamsaDegrees(double jdUt)
{
    double value = 0;
    char error[AS_MAXCH] = {0};
    applySettings();
    const int32 got = swe_get_ayanamsa_ex_ut(jdUt, _flags, &value, error);
    ++_calls;
    if (got < 0)
        throw EphemerisError(error);
    return value;
}

Eclipse Ephemeris::eclipse(EclipseCategory category, double jdUt, bool backward)
{
    double when[10] = {0};
    char error[AS_MAXCH] = {0};
    applySettings();
    const bool solar = category == EclipseCategory::Solar;
    const int32 got =
        solar ? swe_sol_eclipse_when_glob(jdUt, _flags, 0, when, backward ? 1 : 0, error)
              : swe_lun_eclipse_when(jdUt, _flags, 0, when, backward ? 1 : 0, error);
    ++_calls;
    if (got <= 0)
        throw EphemerisError(error[0] ? error : "eclipse search failed");
    // Hybrid first: the library sets the total bit on some annular-total eclipses as well.
    EclipseKind kind = EclipseKind::Partial;
    if (solar && (got & SE_ECL_ANNULAR_TOTAL))
        kind = EclipseKind::Hybrid;
    else if (got & SE_ECL_TOTAL)
        kind = EclipseKind::Total;
    else if (got & SE_ECL_ANNULAR)
        kind = EclipseKind::Annular;
    else if (got & SE_ECL_PENUMBRAL)
        kind = EclipseKind::Penumbral;
    return {.jdUt = when[0], .category = category, .kind = kind};
}

} // namespace astro
