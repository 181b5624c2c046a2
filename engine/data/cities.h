#pragma once
// The places the engine knows by name: coordinates and the IANA zone that gives their
// historical and summer-time offsets.
#include <span>
#include <string_view>

namespace data {

struct City
{
    std::string_view name;
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    std::string_view zone;
};

std::span<const City> cities();

// Case-insensitive (ASCII letters), ignoring surrounding blanks; nullptr when unknown.
const City *findCity(std::string_view name);

} // namespace data
