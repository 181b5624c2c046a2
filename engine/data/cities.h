#pragma once
// The names people and our earlier releases give places, beside the atlas: the city names
// the engine offered before it had an atlas (stored person records hold them), other names
// in common use ("Bombay"), and the few of those places the gazetteer lacks.
#include <span>
#include <string_view>

namespace data {

// The names of the engine's first city list, in alphabetical order; every one still resolves.
std::span<const std::string_view> earlierCityNames();

// Another name of a place, and the place it stands for: a gazetteer id, or the id of one of
// extraPlaces().
struct PlaceAlias
{
    std::string_view name;
    std::string_view id;
};
std::span<const PlaceAlias> placeAliases();

// Places of the earlier list that the gazetteer does not hold (it lists places of 15,000
// people or more, and has no entry for Singapore), kept at their earlier coordinates.
struct ExtraPlace
{
    std::string_view id; // never all digits, so never a gazetteer id
    std::string_view name;
    std::string_view state;
    std::string_view country;
    std::string_view countryCode;
    std::string_view stateCode;
    std::string_view zone;
    double latitude = 0;
    double longitude = 0;
    unsigned population = 0;
};
std::span<const ExtraPlace> extraPlaces();

} // namespace data
