#pragma once
// The engine's one seam to the Swiss Ephemeris: sidereal positions, ascendant and the
// rising and setting of the Sun and Moon. Safe to call from several threads at once: the
// library keeps its state per thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace astro {

enum class Ayanamsa { Lahiri, Raman, Krishnamurti, TrueChitrapaksha };
enum class NodeKind { Mean, True };
// What "sunrise" means. Hindu almanacs take the centre of the disc on the horizon without
// refraction; the upper limb with refraction is the astronomical convention.
enum class SunriseRule { DiscCentre, UpperLimbRefracted };

struct EphemerisOptions
{
    Ayanamsa ayanamsa = Ayanamsa::Lahiri;
    NodeKind node = NodeKind::Mean;
    SunriseRule sunrise = SunriseRule::DiscCentre;
    // Folder of the .se1 files; when it holds none, the built-in Moshier method is used.
    std::string path = RADER_EPHE_DIR;
};

enum class Body { Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn, Rahu, Ketu };
inline constexpr int kBodyCount = 9;

struct BodyPosition
{
    double longitude = 0; // sidereal, degrees 0..360
    double speed = 0;     // degrees per day; negative when retrograde
    double latitude = 0;  // ecliptic, degrees north
};

enum class Method { Files, Moshier };

enum class EclipseCategory { Solar, Lunar };
enum class EclipseKind { Total, Annular, Hybrid, Partial, Penumbral };

struct Eclipse
{
    double jdUt = 0; // the moment of greatest eclipse
    EclipseCategory category = EclipseCategory::Solar;
    EclipseKind kind = EclipseKind::Partial;
};

// Degrees into 0 … 360.
double normalizeDegrees(double degrees);

class EphemerisError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Times are Julian days in Universal Time. Virtual so that tests can fake the sky.
class Ephemeris
{
public:
    explicit Ephemeris(EphemerisOptions options = {});
    virtual ~Ephemeris();
    Ephemeris(const Ephemeris &) = delete;
    Ephemeris &operator=(const Ephemeris &) = delete;

    virtual BodyPosition position(Body body, double jdUt);
    // Sidereal longitude of the ascendant (whole-sign houses follow from it).
    virtual double ascendant(double jdUt, double latitude, double longitude);
    // Sidereal longitude of the midheaven (the upper meridian's point of the ecliptic).
    virtual double midheaven(double jdUt, double latitude, double longitude);
    // Local apparent (sundial) time minus local mean time, in days.
    virtual double equationOfTime(double jdUt);
    // Next rising / setting of the Sun after jdUt; none where it does not rise or set.
    virtual std::optional<double> sunrise(double jdUt, double latitude, double longitude);
    virtual std::optional<double> sunset(double jdUt, double latitude, double longitude);
    virtual double ayanamsaDegrees(double jdUt);
    // The next (or, backward, the previous) eclipse of the category anywhere on Earth.
    virtual Eclipse eclipse(EclipseCategory category, double jdUt, bool backward = false);

    const EphemerisOptions &options() const { return _options; }
    // The last instant the ephemeris answers for (UT, a day inside the data files' end):
    // searches that look ahead stop here.
    double lastJd() const { return _lastJd; }
    Method method() const { return _method; }
    // Number of calls made into the library so far (for cost reports).
    std::uint64_t calls() const { return _calls.load(); }

protected:
    void countCall() { ++_calls; }

private:
    void applySettings();
    std::optional<double> riseOrSet(double jdUt, double latitude, double longitude, bool rise);

    EphemerisOptions _options;
    Method _method = Method::Moshier;
    int _flags = 0;
    double _lastJd = 2816787.5; // 3000-01-01, inside the built-in method's range
    std::atomic<std::uint64_t> _calls{0};
};

} // namespace astro
