/*
 * Checks the built-in city table: names are unique regardless of ASCII case, coordinates lie in
 * range, zones are known to Qt, and the Indian built-in cities all use Asia/Kolkata. It also
 * checks that findCity matches exact names with case and surrounding blanks ignored. Where a
 * city's name is also the last part of its own zone id, its position is compared with tzdata's
 * zone1970.tab, and that test skips when the file is absent.
 */
#include "data/cities.h"

#include <QByteArray>
#include <QTimeZone>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace {

// Lowers only ASCII A–Z, so the bytes of a non-ASCII name pass through unchanged.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (auto &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

TEST(Cities, NamesAreUniqueCoordinatesInRangeAndZonesKnown)
{
    std::set<std::string> seen;
    for (const auto &city : data::cities()) {
        SCOPED_TRACE(std::string(city.name));
        // Names are compared after lowering, so two entries that differ only in case count as
        // duplicates.
        EXPECT_TRUE(seen.insert(lowered(city.name)).second) << "duplicate";
        EXPECT_GE(city.latitude, -90);
        EXPECT_LE(city.latitude, 90);
        EXPECT_GE(city.longitude, -180);
        EXPECT_LE(city.longitude, 180);
        EXPECT_TRUE(QTimeZone(QByteArray(city.zone.data(), qsizetype(city.zone.size()))).isValid());
    }
    EXPECT_GE(seen.size(), 220u);
}

TEST(Cities, HoldsTheClientsBuiltInCitiesAndFarPlaces)
{
    for (const char *name :
         {"Ahmedabad", "Amritsar", "Bengaluru", "Bhopal",   "Chandigarh", "Chennai",
          "Delhi",     "Gurugram", "Guwahati",  "Haridwar", "Hyderabad",  "Jaipur",
          "Kanpur",    "Kolkata",  "Lucknow",   "Mumbai",   "Nagpur",     "Pataudi",
          "Patna",     "Pune",     "Surat",     "Tirupati", "Ujjain",     "Varanasi"}) {
        const auto *city = data::findCity(name);
        ASSERT_NE(city, nullptr) << name;
        EXPECT_EQ(city->zone, "Asia/Kolkata") << name;
    }
    EXPECT_LT(data::findCity("Sydney")->latitude, -30);
    EXPECT_GT(data::findCity("Helsinki")->latitude, 55);
    EXPECT_GT(data::findCity("Moscow")->latitude, 55);
}

TEST(Cities, LookupIgnoresCaseAndSurroundingBlanks)
{
    const auto *delhi = data::findCity("Delhi");
    ASSERT_NE(delhi, nullptr);
    EXPECT_EQ(data::findCity("delhi"), delhi);
    EXPECT_EQ(data::findCity("  DELHI "), delhi);
    EXPECT_EQ(data::findCity("New York"), data::findCity("new york"));
    // findCity matches whole names only, so a prefix finds nothing.
    EXPECT_EQ(data::findCity("Delh"), nullptr);
    EXPECT_EQ(data::findCity(""), nullptr);
}

// tzdata's zone1970.tab gives the position of each zone's principal city, an independent
// source for the cities that name a zone (Kolkata, Moscow, Sydney, New York, ...).
double tabDegrees(const std::string &text, std::size_t degreeDigits)
{
    // The text follows ISO 6709 as tzdata writes it: a sign, degreeDigits digits of degrees, two
    // of minutes and optionally two of seconds. For example, "+08822" with three degree digits
    // gives 88 + 22/60 ≈ 88.367.
    const double sign = text[0] == '-' ? -1 : 1;
    const auto d = std::stod(text.substr(1, degreeDigits));
    const auto m = std::stod(text.substr(1 + degreeDigits, 2));
    // Seconds are present only when the text runs past sign, degrees and minutes, as in a
    // seven-character latitude such as "+594403".
    const auto s = text.size() > 3 + degreeDigits ? std::stod(text.substr(3 + degreeDigits, 2)) : 0;
    return sign * (d + m / 60 + s / 3600);
}

TEST(Cities, AgreeWithTzdataWhereACityNamesAZone)
{
    std::ifstream tab("/usr/share/zoneinfo/zone1970.tab");
    if (!tab)
        GTEST_SKIP() << "tzdata's zone1970.tab is not installed";
    int compared = 0;
    for (std::string line; std::getline(tab, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string codes, coordinates, zone;
        std::getline(fields, codes, '\t');
        std::getline(fields, coordinates, '\t');
        std::getline(fields, zone, '\t');
        // The last part of the zone id, with underscores turned into spaces, is taken as the city
        // name, so "America/New_York" gives "New York".
        auto name = zone.substr(zone.rfind('/') + 1);
        for (auto &c : name)
            if (c == '_')
                c = ' ';
        const auto *city = data::findCity(name);
        // Only cities whose own zone is this one are compared, so a same-named city under a
        // different zone is skipped.
        if (!city || city->zone != zone)
            continue;
        // Searching from index 1 skips the latitude's own sign and finds the sign that starts the
        // longitude.
        const auto split = coordinates.find_first_of("+-", 1);
        const auto latText = coordinates.substr(0, split);
        const auto lonText = coordinates.substr(split);
        SCOPED_TRACE(zone);
        EXPECT_NEAR(city->latitude, tabDegrees(latText, 2), 0.1);
        EXPECT_NEAR(city->longitude, tabDegrees(lonText, 3), 0.1);
        ++compared;
    }
    // At least 30 cities must be compared, so a parse that silently matches none fails.
    EXPECT_GE(compared, 30);
}

} // namespace
