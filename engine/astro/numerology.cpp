#include "astro/numerology.h"

#include <cctype>

namespace astro {

int digitalRoot(long long number)
{
    if (number < 0)
        number = -number;
    while (number > 9) {
        long long sum = 0;
        for (; number > 0; number /= 10)
            sum += number % 10;
        number = sum;
    }
    return static_cast<int>(number);
}

std::optional<NameNumbers> nameNumbers(std::string_view name)
{
    long long all = 0;
    long long vowels = 0;
    long long consonants = 0;
    bool any = false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !std::isalpha(u))
            continue;
        const char upper = static_cast<char>(std::toupper(u));
        const int value = (upper - 'A') % 9 + 1;
        any = true;
        all += value;
        if (upper == 'A' || upper == 'E' || upper == 'I' || upper == 'O' || upper == 'U')
            vowels += value;
        else
            consonants += value;
    }
    if (!any)
        return std::nullopt;
    return NameNumbers{digitalRoot(all), digitalRoot(vowels), digitalRoot(consonants)};
}

Numerology numerology(const LocalDate &date, std::string_view name)
{
    Numerology out;
    out.driver = digitalRoot(date.day);
    out.conductor = digitalRoot(static_cast<long long>(digitalRoot(date.day)) +
                                digitalRoot(date.month) + digitalRoot(date.year));
    out.name = nameNumbers(name);
    for (int part : {date.day, date.month, date.year})
        for (; part > 0; part /= 10)
            ++out.counts[static_cast<std::size_t>(part % 10)];
    out.counts[0] = 0;
    return out;
}

Body numberPlanet(int number)
{
    static constexpr std::array<Body, 9> kPlanets = {Body::Sun,  Body::Moon,    Body::Jupiter,
                                                     Body::Rahu, Body::Mercury, Body::Venus,
                                                     Body::Ketu, Body::Saturn,  Body::Mars};
    return kPlanets[static_cast<std::size_t>((digitalRoot(number) + 8) % 9)];
}

} // namespace astro
