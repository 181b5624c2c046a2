#include "http/profile.h"

#include "http/fields.h"
#include "http/http_error.h"

#include <optional>

namespace http {

namespace {

struct Named
{
    const char *key;
    const char *label;
};

constexpr std::array<Named, 4> kAyanamsas = {{{"lahiri", "Lahiri"},
                                              {"raman", "Raman"},
                                              {"kp", "KP"},
                                              {"chitrapaksha", "True Chitrapaksha"}}};
constexpr std::array<Named, 2> kNodes = {{{"mean", "mean node"}, {"true", "true node"}}};
constexpr std::array<Named, 2> kSunrises = {
    {{"centre", "Sun's centre at the horizon"}, {"limb", "Sun's upper limb with refraction"}}};

template <std::size_t N>
std::optional<int> find(const std::array<Named, N> &names, const std::string &key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (key == names[i].key)
            return static_cast<int>(i);
    return std::nullopt;
}

template <std::size_t N> std::string choices(const std::array<Named, N> &names)
{
    std::string out;
    for (std::size_t i = 0; i < N; ++i)
        out += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + names[i].key;
    return out;
}

std::size_t slot(const astro::EphemerisOptions &p)
{
    return static_cast<std::size_t>(p.ayanamsa) * 4 + static_cast<std::size_t>(p.node) * 2 +
           static_cast<std::size_t>(p.sunrise);
}

bool sameProfile(const astro::EphemerisOptions &a, const astro::EphemerisOptions &b)
{
    return a.ayanamsa == b.ayanamsa && a.node == b.node && a.sunrise == b.sunrise;
}

} // namespace

ProfileEphemerides::ProfileEphemerides(astro::Ephemeris &defaults) : _defaults(defaults) {}

astro::Ephemeris &ProfileEphemerides::get(const astro::EphemerisOptions &profile)
{
    if (sameProfile(profile, _defaults.options()))
        return _defaults;
    std::lock_guard lock(_mutex);
    auto &made = _made[slot(profile)];
    if (!made) {
        auto options = _defaults.options();
        options.ayanamsa = profile.ayanamsa;
        options.node = profile.node;
        options.sunrise = profile.sunrise;
        made = std::make_unique<astro::Ephemeris>(options);
    }
    return *made;
}

astro::Ephemeris &ProfileEphemerides::forRequest(const Request &request)
{
    return get(requestProfile(request, _defaults.options()));
}

astro::EphemerisOptions requestProfile(const Request &request,
                                       const astro::EphemerisOptions &defaults)
{
    nlohmann::json body;
    if (!request.body.empty()) {
        refuseDeepJson(request.body);
        body = nlohmann::json::parse(request.body, nullptr, false); // the route reports bad JSON
    }
    auto value = [&](const char *key) -> std::optional<std::string> {
        if (auto given = request.param(key); given && !given->empty())
            return given;
        if (body.is_object())
            if (const auto it = body.find(key); it != body.end() && it->is_string())
                return it->get<std::string>();
        return std::nullopt;
    };
    auto pick = [&](const auto &names, const char *key, int fallback) {
        const auto given = value(key);
        if (!given)
            return fallback;
        const auto found = find(names, *given);
        if (!found)
            throw HttpError(Status::BadRequest,
                            "\"" + std::string(key) + "\" must be " + choices(names));
        return *found;
    };
    auto profile = defaults;
    profile.ayanamsa = static_cast<astro::Ayanamsa>(
        pick(kAyanamsas, "ayanamsa", static_cast<int>(defaults.ayanamsa)));
    profile.node =
        static_cast<astro::NodeKind>(pick(kNodes, "node", static_cast<int>(defaults.node)));
    profile.sunrise = static_cast<astro::SunriseRule>(
        pick(kSunrises, "sunrise", static_cast<int>(defaults.sunrise)));
    return profile;
}

std::string profileLabel(const astro::EphemerisOptions &profile)
{
    return std::string(kAyanamsas[static_cast<std::size_t>(profile.ayanamsa)].label) + " · " +
           kNodes[static_cast<std::size_t>(profile.node)].label + " · " +
           kSunrises[static_cast<std::size_t>(profile.sunrise)].label;
}

nlohmann::ordered_json profileJson(const astro::EphemerisOptions &profile)
{
    return {{"ayanamsa", kAyanamsas[static_cast<std::size_t>(profile.ayanamsa)].key},
            {"node", kNodes[static_cast<std::size_t>(profile.node)].key},
            {"sunrise", kSunrises[static_cast<std::size_t>(profile.sunrise)].key},
            {"label", profileLabel(profile)}};
}

Response withProfile(Response response, const astro::Ephemeris &ephemeris)
{
    if (!response.bytes && response.body.is_object())
        response.body["profile"] = profileJson(ephemeris.options());
    return response;
}

} // namespace http
