#pragma once
// The world's places the engine knows: the gazetteer of Debian's libgeonames (every place of
// 15,000 people or more) with its state, country, IANA zone and population, plus the few
// places our earlier table named that the gazetteer lacks. Built once, read-only after, so
// request threads share it freely.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

struct AtlasPlace
{
    std::string id; // the gazetteer's number ("1279159"), stable across releases
    std::string name;
    std::string state;
    std::string country;
    std::string countryCode; // ISO 3166 two letters
    std::string stateCode;   // the gazetteer's state key within the country ("39")
    std::string zone;        // IANA name
    double latitude = 0;     // degrees, north positive
    double longitude = 0;    // degrees, east positive
    std::uint32_t population = 0;
};

class Atlas
{
public:
    static constexpr std::size_t kMaxMatches = 20;

    // Reads the gazetteer; throws std::runtime_error when the library's data has a shape
    // this code does not read.
    Atlas();
    ~Atlas();

    std::size_t size() const { return _places.size(); }
    const AtlasPlace *byId(std::string_view id) const;
    // A name as a person record or a request holds it: an id, "Name", "Name, State" or
    // "Name, State, Country" (case, accents and surrounding blanks ignored), or an alias
    // ("Bombay"). Among places of the same name the most populous wins. nullptr when unknown.
    const AtlasPlace *resolve(std::string_view text) const;
    // The best matches for what a user has typed so far: the name itself, then names it
    // begins, then names with a word it begins, then near misspellings; each group by
    // population. Text after a comma narrows by state or country ("Springfield, Ill").
    std::vector<const AtlasPlace *> search(std::string_view typed,
                                           std::size_t limit = kMaxMatches) const;
    // "Almora, Uttarakhand, India": state and country in the language of `lang` (an ISO 639
    // code such as "hi") where the gazetteer's catalog has them, else in English.
    std::string label(const AtlasPlace &place, std::string_view lang) const;
    std::string stateName(const AtlasPlace &place, std::string_view lang) const;
    std::string countryName(const AtlasPlace &place, std::string_view lang) const;

private:
    struct Index;
    std::vector<AtlasPlace> _places;
    std::unique_ptr<Index> _index;
};

// The one atlas of the process, built at first use.
const Atlas &atlas();

// Lower-case ASCII with accents dropped ("Tromsø" -> "tromso"), for matching typed text.
std::string foldedName(std::string_view text);

} // namespace data
