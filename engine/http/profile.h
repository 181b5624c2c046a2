#pragma once
// The calculation profile of a request: ayanamsa, lunar node and sunrise rule, read from the
// query or the JSON body ("ayanamsa", "node", "sunrise"), the engine's options where absent.
#include "astro/ephemeris.h"
#include "http/router.h"

#include <array>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace http {

// One ephemeris per profile, made the first time a request asks for it and kept, so an answer
// for another profile costs what a default one does. Safe to use from every worker.
class ProfileEphemerides
{
public:
    // The engine's own ephemeris serves its profile; it must outlive this.
    explicit ProfileEphemerides(astro::Ephemeris &defaults);

    astro::Ephemeris &get(const astro::EphemerisOptions &profile);
    // The request's profile; HttpError 400 for a value that names none.
    astro::Ephemeris &forRequest(const Request &request);
    const astro::EphemerisOptions &defaults() const { return _defaults.options(); }

private:
    static constexpr std::size_t kProfiles = 4 * 2 * 2;
    astro::Ephemeris &_defaults;
    std::mutex _mutex;
    std::array<std::unique_ptr<astro::Ephemeris>, kProfiles> _made;
};

// The profile a request asks for, from its query first and then its JSON body.
astro::EphemerisOptions requestProfile(const Request &request,
                                       const astro::EphemerisOptions &defaults);

// {"ayanamsa": "lahiri", "node": "mean", "sunrise": "centre", "label": "Lahiri · mean node ·
// Sun's centre at the horizon"}.
nlohmann::ordered_json profileJson(const astro::EphemerisOptions &profile);
std::string profileLabel(const astro::EphemerisOptions &profile);

// The answer with "profile" added to its JSON object (a PDF is left as it is: it prints it).
Response withProfile(Response response, const astro::Ephemeris &ephemeris);

} // namespace http
