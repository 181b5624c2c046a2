#pragma once
// Numerology of a date and a name: Mulank (driver) from the day, Bhagyank (conductor) from
// the whole date, the Pythagorean name numbers and the Lo Shu grid of the date's digits.
#include "astro/ephemeris.h"
#include "astro/types.h"

#include <array>
#include <optional>
#include <string_view>

namespace astro {

// Adds the digits until one is left: 29 → 11 → 2. Zero stays zero.
int digitalRoot(long long number);

struct NameNumbers
{
    int expression = 0;  // every letter
    int soul = 0;        // the vowels A, E, I, O, U
    int personality = 0; // the consonants
};
// Pythagorean letter values (A = 1 … I = 9, J = 1 …); none when the name has no Latin letter.
std::optional<NameNumbers> nameNumbers(std::string_view name);

struct Numerology
{
    int driver = 0;
    int conductor = 0;
    std::optional<NameNumbers> name;
    std::array<int, 10> counts{}; // how often each digit stands in DDMMYYYY (0 unused)
};
Numerology numerology(const LocalDate &date, std::string_view name);

// The Lo Shu magic square, top row first.
inline constexpr std::array<std::array<int, 3>, 3> kLoShuLayout = {
    {{4, 9, 2}, {3, 5, 7}, {8, 1, 6}}};

// The planet of a number 1…9: Sun, Moon, Jupiter, Rahu, Mercury, Venus, Ketu, Saturn, Mars.
Body numberPlanet(int number);

} // namespace astro
