#include "data/atlas.h"

#include "data/cities.h"
#include "data/mo_catalog.h"
#include "data/text.h"

#include <geonames.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace data {
namespace {

// The languages the app speaks besides English; the gazetteer ships a catalog for each.
constexpr std::array kLanguages = {"hi", "mr", "bn", "te", "ta", "gu",  "kn",  "ml",
                                   "pa", "or", "as", "ne", "sa", "mai", "kok", "doi"};
constexpr const char *kCatalogDir = "/usr/share/locale";

// The library hands a city out as this tuple: id, name, state key, state, country code,
// country, zone, population, latitude, longitude. Its getters give all but the id and state
// key, which a stable id and the catalogs need; the shape is checked once at start.
constexpr const char *kCityShape = "(sssssssudd)";

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> splitAtCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto comma = text.find(',');
        parts.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// True when `prefix` begins `text` or one of its words.
bool beginsAWord(std::string_view text, std::string_view prefix)
{
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((at == 0 || text[at - 1] == ' ' || text[at - 1] == '-') &&
            startsWith(text.substr(at), prefix))
            return true;
    return false;
}

// The fewest edits (insert, delete, replace, swap of neighbours) that turn `typed` into some
// beginning of `name`, or more than `most` when that is above it: a user typing "Almro" is
// one swap away from the start of "Almora".
std::size_t prefixDistance(std::string_view typed, std::string_view name, std::size_t most)
{
    const std::size_t columns = name.size() + 1;
    std::vector<std::size_t> before(columns), previous(columns), row(columns);
    for (std::size_t j = 0; j < columns; ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= typed.size(); ++i) {
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t cost = typed[i - 1] == name[j - 1] ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && typed[i - 1] == name[j - 2] && typed[i - 2] == name[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
            best = std::min(best, row[j]);
        }
        if (best > most)
            return most + 1;
        before.swap(previous);
        previous.swap(row);
    }
    return *std::min_element(previous.begin(), previous.end());
}

// Misspellings are looked for only once a few letters are typed: a short word is near too
// many names to mean anything.
std::size_t allowedEdits(std::size_t typedLength)
{
    return typedLength < 4 ? 0 : typedLength < 7 ? 1 : 2;
}

} // namespace

std::string foldedName(std::string_view text)
{
    // GLib spells ø as "oe", as German does; people typing Tromsø write "Tromso".
    std::string copy(text);
    for (const auto &[from, to] : {std::pair{"ø", "o"}, std::pair{"Ø", "O"}})
        for (auto at = copy.find(from); at != std::string::npos; at = copy.find(from, at))
            copy.replace(at, std::string_view(from).size(), to);
    gchar *ascii = g_str_to_ascii(copy.c_str(), "C");
    std::string out(ascii ? ascii : "");
    g_free(ascii);
    for (auto &c : out)
        c = lowerAscii(c);
    return out;
}

struct Atlas::Index
{
    struct Folded
    {
        std::string name;
        std::string state;
        std::string country;
    };
    std::vector<Folded> folded;                                       // by place
    std::unordered_map<std::string, std::vector<std::size_t>> byName; // most populous first
    std::unordered_map<std::string, std::size_t> byId;
    std::vector<std::pair<std::string, std::size_t>> aliases; // folded alias, place
    std::unordered_map<std::string, MoCatalog> catalogs;      // by language
};

Atlas::Atlas() : _index(std::make_unique<Index>())
{
    const gint count = geonames_get_n_cities();
    _places.reserve(std::size_t(std::max(count, 0)) + extraPlaces().size());
    for (gint i = 0; i < count; ++i) {
        g_autoptr(GeonamesCity) city = geonames_get_city(i);
        if (!city || !g_variant_is_of_type(city, G_VARIANT_TYPE(kCityShape)))
            throw std::runtime_error("libgeonames: a city record of an unknown shape");
        const char *fields[7] = {};
        guint32 population = 0;
        double latitude = 0, longitude = 0;
        g_variant_get(city, "(&s&s&s&s&s&s&sudd)", &fields[0], &fields[1], &fields[2], &fields[3],
                      &fields[4], &fields[5], &fields[6], &population, &latitude, &longitude);
        _places.push_back({.id = fields[0],
                           .name = fields[1],
                           .state = fields[3],
                           .country = fields[5],
                           .countryCode = fields[4],
                           .stateCode = fields[2],
                           .zone = fields[6],
                           .latitude = latitude,
                           .longitude = longitude,
                           .population = population});
    }
    for (const auto &extra : extraPlaces())
        _places.push_back({.id = std::string(extra.id),
                           .name = std::string(extra.name),
                           .state = std::string(extra.state),
                           .country = std::string(extra.country),
                           .countryCode = std::string(extra.countryCode),
                           .stateCode = std::string(extra.stateCode),
                           .zone = std::string(extra.zone),
                           .latitude = extra.latitude,
                           .longitude = extra.longitude,
                           .population = extra.population});

    auto &index = *_index;
    index.folded.reserve(_places.size());
    for (std::size_t i = 0; i < _places.size(); ++i) {
        const auto &place = _places[i];
        index.folded.push_back(
            {foldedName(place.name), foldedName(place.state), foldedName(place.country)});
        index.byName[index.folded.back().name].push_back(i);
        index.byId.emplace(place.id, i);
    }
    for (auto &[name, list] : index.byName)
        std::stable_sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
            return _places[a].population > _places[b].population;
        });
    for (const auto &alias : placeAliases()) {
        const auto found = index.byId.find(std::string(alias.id));
        if (found == index.byId.end())
            throw std::runtime_error("place alias " + std::string(alias.name) +
                                     " names no place of the atlas");
        index.aliases.emplace_back(foldedName(alias.name), found->second);
    }
    for (const char *lang : kLanguages) {
        auto catalog =
            MoCatalog::read(std::string(kCatalogDir) + "/" + lang + "/LC_MESSAGES/geonames.mo");
        if (catalog.size() > 0)
            index.catalogs.emplace(lang, std::move(catalog));
    }
}

Atlas::~Atlas() = default;

const AtlasPlace *Atlas::byId(std::string_view id) const
{
    const auto found = _index->byId.find(std::string(id));
    return found == _index->byId.end() ? nullptr : &_places[found->second];
}

namespace {

// Whether each text after the first comma begins the place's state or country, or a word of
// them: "Springfield, Ill" and "Almora, Uttarakhand, India" both match.
template <typename Folded>
bool qualifiersMatch(const Folded &place, const std::vector<std::string> &qualifiers)
{
    return std::all_of(qualifiers.begin(), qualifiers.end(), [&](const std::string &q) {
        return q.empty() || beginsAWord(place.state, q) || beginsAWord(place.country, q);
    });
}

std::vector<std::string> foldedQualifiers(const std::vector<std::string_view> &parts)
{
    std::vector<std::string> out;
    for (std::size_t i = 1; i < parts.size(); ++i)
        out.push_back(foldedName(parts[i]));
    return out;
}

} // namespace

const AtlasPlace *Atlas::resolve(std::string_view text) const
{
    text = trimmed(text);
    if (text.empty())
        return nullptr;
    if (const auto *place = byId(text))
        return place;
    if (isDigits(text))
        return nullptr;
    const auto parts = splitAtCommas(text);
    const auto name = foldedName(parts[0]);
    const auto qualifiers = foldedQualifiers(parts);
    const auto &index = *_index;
    // An alias wins over the gazetteer's spelling: it pins the place an earlier release meant.
    for (const auto &[alias, at] : index.aliases)
        if (alias == name && qualifiersMatch(index.folded[at], qualifiers))
            return &_places[at];
    const auto found = index.byName.find(name);
    if (found == index.byName.end())
        return nullptr;
    for (const auto at : found->second)
        if (qualifiersMatch(index.folded[at], qualifiers))
            return &_places[at];
    return nullptr;
}

std::vector<const AtlasPlace *> Atlas::search(std::string_view typed, std::size_t limit) const
{
    const auto parts = splitAtCommas(trimmed(typed));
    const auto query = foldedName(parts[0]);
    if (query.empty() || limit == 0)
        return {};
    const auto qualifiers = foldedQualifiers(parts);
    const auto &index = *_index;

    // An alias typed whole comes first: it names the place an earlier release meant even where
    // the gazetteer has a more populous place of that spelling (Gorakhpur).
    enum Tier { Alias, Exact, Prefix, WordPrefix, Misspelt, None };
    std::vector<Tier> tiers(_places.size(), None);
    const auto offer = [&](std::size_t at, Tier tier) {
        if (tier < tiers[at] && qualifiersMatch(index.folded[at], qualifiers))
            tiers[at] = tier;
    };
    std::size_t close = 0;
    for (std::size_t at = 0; at < _places.size(); ++at) {
        const auto &name = index.folded[at].name;
        if (name == query)
            offer(at, Exact);
        else if (startsWith(name, query))
            offer(at, Prefix);
        else if (beginsAWord(name, query))
            offer(at, WordPrefix);
        close += tiers[at] != None;
    }
    for (const auto &[alias, at] : index.aliases) {
        if (alias == query)
            offer(at, Alias);
        else if (startsWith(alias, query))
            offer(at, Prefix);
    }
    // Misspellings only fill a list the spelling left short: they rank below every real match.
    if (const auto edits = allowedEdits(query.size()); edits > 0 && close < limit) {
        for (std::size_t at = 0; at < _places.size(); ++at) {
            const auto &name = index.folded[at].name;
            if (tiers[at] == None && !name.empty() && name[0] == query[0] &&
                prefixDistance(query, name, edits) <= edits)
                offer(at, Misspelt);
        }
        for (const auto &[alias, at] : index.aliases)
            if (alias[0] == query[0] && prefixDistance(query, alias, edits) <= edits)
                offer(at, Misspelt);
    }

    std::vector<std::size_t> found;
    for (std::size_t at = 0; at < _places.size(); ++at)
        if (tiers[at] != None)
            found.push_back(at);
    const auto better = [&](std::size_t a, std::size_t b) {
        if (tiers[a] != tiers[b])
            return tiers[a] < tiers[b];
        return _places[a].population > _places[b].population;
    };
    const auto kept = std::min(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(kept), found.end(), better);
    std::vector<const AtlasPlace *> out;
    for (std::size_t i = 0; i < kept; ++i)
        out.push_back(&_places[found[i]]);
    return out;
}

std::string Atlas::stateName(const AtlasPlace &place, std::string_view lang) const
{
    if (place.stateCode.empty())
        return place.state;
    const auto catalog = _index->catalogs.find(std::string(lang));
    if (catalog == _index->catalogs.end())
        return place.state;
    const auto translated = catalog->second.find(place.countryCode + "." + place.stateCode);
    return translated.empty() ? place.state : std::string(translated);
}

std::string Atlas::countryName(const AtlasPlace &place, std::string_view lang) const
{
    const auto catalog = _index->catalogs.find(std::string(lang));
    if (catalog == _index->catalogs.end())
        return place.country;
    const auto translated = catalog->second.find(place.countryCode);
    return translated.empty() ? place.country : std::string(translated);
}

std::string Atlas::label(const AtlasPlace &place, std::string_view lang) const
{
    std::string out = place.name;
    // City-states name their state after themselves: "Singapore, Singapore" says nothing more.
    if (!place.state.empty() && place.state != place.name)
        out += ", " + stateName(place, lang);
    if (!place.country.empty())
        out += ", " + countryName(place, lang);
    return out;
}

const Atlas &atlas()
{
    static const Atlas instance;
    return instance;
}

} // namespace data
