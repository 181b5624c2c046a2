// The life-area reports read their facts off the chart: a chart placed by hand shows which
// lords, occupants, yogas and dashas each report must name.
#include "astro/sky.h"
#include "readings/birth.h"
#include "readings/life_areas.h"
#include "readings/texts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using astro::Body;
using nlohmann::ordered_json;

readings::CastChart placed(int lagnaSign, const std::map<Body, int> &signs)
{
    readings::CastChart cast;
    cast.jd = 2447896.5; // 1990-01-05
    cast.chart.jdUt = cast.jd;
    cast.chart.lagnaSign = lagnaSign;
    cast.chart.ascendant = lagnaSign * 30 + 10;
    for (int b = 0; b < astro::kBodyCount; ++b) {
        astro::PlanetPlace p;
        p.body = static_cast<Body>(b);
        p.sign = signs.at(p.body);
        p.longitude = p.sign * 30 + 10 + b; // apart within a sign, clear of every border
        p.house = (p.sign - lagnaSign + 12) % 12 + 1;
        cast.chart.planets.push_back(p);
    }
    cast.dashas = astro::vimshottari(cast.jd, cast.chart.planet(Body::Moon).longitude);
    return cast;
}

// Mesha rising: the 6th lord Mercury exalted in the 6th, the 8th lord Mars at home in the
// 8th, the 2nd lord Venus with the 11th lord Saturn in Kumbha.
readings::CastChart meshaChart()
{
    return placed(0, {{Body::Sun, 0},
                      {Body::Moon, 3},
                      {Body::Mars, 7},
                      {Body::Mercury, 5},
                      {Body::Jupiter, 8},
                      {Body::Venus, 10},
                      {Body::Saturn, 10},
                      {Body::Rahu, 2},
                      {Body::Ketu, 8}});
}

TEST(LifeAreas, ConstitutionCountsAscendantMoonLordAndFirstHouse)
{
    struct Case
    {
        int lagna;
        std::map<Body, int> signs;
        std::array<int, 3> vataPittaKapha;
    };
    const std::vector<Case> cases = {
        // Mesha (fire) 3 Pitta, Moon in Karka (water) 2 Kapha, the lord Mars 2 Pitta, the Sun
        // in the 1st 1 Pitta
        {0,
         {{Body::Sun, 0},
          {Body::Moon, 3},
          {Body::Mars, 9},
          {Body::Mercury, 5},
          {Body::Jupiter, 5},
          {Body::Venus, 5},
          {Body::Saturn, 5},
          {Body::Rahu, 5},
          {Body::Ketu, 11}},
         {0, 6, 2}},
        // Mithuna (air) 3 Vata, Moon in Vrishabha (earth) 2 Vata, the lord Mercury in Karka
        // takes its sign's Kapha, Saturn in the 1st 1 Vata
        {2,
         {{Body::Sun, 5},
          {Body::Moon, 1},
          {Body::Mars, 5},
          {Body::Mercury, 3},
          {Body::Jupiter, 5},
          {Body::Venus, 5},
          {Body::Saturn, 2},
          {Body::Rahu, 5},
          {Body::Ketu, 11}},
         {6, 0, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readings::constitutionScores(placed(c.lagna, c.signs).chart), c.vataPittaKapha);
}

class LifeAreaReports : public testing::Test
{
protected:
    ordered_json report(std::string_view kind)
    {
        return readings::lifeAreaReport(ephemeris, kind, birth, cast, readings::Lang::En, now);
    }
    astro::Ephemeris ephemeris;
    readings::BirthInput birth{.name = "Asha",
                               .date = {1990, 1, 5},
                               .place = {28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"}};
    readings::CastChart cast = meshaChart();
    double now = cast.jd + 365.25 * 30;
};

TEST_F(LifeAreaReports, HealthNamesTheDusthanaLordsOccupantsAndTheirDashas)
{
    const auto r = report("medical");
    const auto &houses = r["disease_houses"];
    ASSERT_EQ(houses.size(), 3u);
    const std::array<std::tuple<int, const char *, int, bool>, 3> expected = {{
        {6, "Mercury", 6, false}, // an exalted benefic in its own dusthana
        {8, "Mars", 8, true},     // a malefic occupies it
        {12, "Jupiter", 9, false},
    }};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &[house, lord, lordHouse, stressed] = expected[i];
        EXPECT_EQ(houses[i]["house"], house);
        EXPECT_EQ(houses[i]["lord"], lord);
        EXPECT_EQ(houses[i]["lord_house"], lordHouse);
        EXPECT_EQ(houses[i]["stressed"], stressed) << house;
    }
    EXPECT_EQ(houses[1]["occupants"], ordered_json::array({"Mars"}));
    // Every caution period belongs to a lord of the 6th, 8th or 12th or a planet in one,
    // and every such mahadasha still to run is listed.
    const std::set<std::string> culprits = {"Mercury", "Mars", "Jupiter"};
    std::size_t due = 0;
    for (const auto &d : cast.dashas)
        if (d.end >= now && culprits.count(readings::planetName(d.lord)))
            ++due;
    ASSERT_EQ(r["dasha_caution"].size(), due);
    for (const auto &period : r["dasha_caution"]) {
        EXPECT_TRUE(culprits.count(period["lord"].get<std::string>())) << period.dump();
        EXPECT_FALSE(period["why"].get<std::string>().empty());
    }
}

// The health report says one thing once: the houses it counts as stressed are those it marks,
// the zones under stress come from those houses and the afflicted planets only, and the dosha
// shares add up to the whole.
TEST_F(LifeAreaReports, HealthCountsAgreeWithWhatItLists)
{
    const auto r = report("medical");
    int stressed = 0;
    std::set<std::string> fromHouses;
    std::set<std::string> calm;
    for (const auto &h : r["disease_houses"]) {
        const auto sign = h["sign"].get<std::string>();
        const auto part = sign.substr(sign.find(" — ") + std::string(" — ").size());
        (h["stressed"].get<bool>() ? fromHouses : calm).insert(part);
        stressed += h["stressed"].get<bool>();
    }
    ASSERT_EQ(stressed, 1); // the 8th, with Mars in it
    const auto reading = r["reading"].dump();
    EXPECT_NE(reading.find("1 of the 6th, 8th and 12th houses is under stress"), std::string::npos)
        << reading;
    // what the zones may hold: the stressed houses' parts and the afflicted planets' signs'
    std::set<std::string> expected = fromHouses;
    for (const auto &a : r["afflicted"])
        for (const auto &p : cast.chart.planets)
            if (readings::planetName(p.body) == a["planet"])
                expected.insert(readings::bodyPart(p.sign, readings::Lang::En));
    const auto zones = r["zones"].get<std::set<std::string>>();
    EXPECT_EQ(zones, expected);
    EXPECT_FALSE(calm.empty());
    const auto watched = r["afflicted"].size();
    if (watched == 1) {
        EXPECT_NE(reading.find("1 planet needs watching"), std::string::npos) << reading;
    }
    int total = 0;
    for (const auto &[name, share] : r["constitution"]["shares"].items())
        total += share.get<int>();
    EXPECT_EQ(total, 100);
}

TEST(LifeAreas, WholeSharesAddUpToAHundredByLargestRemainder)
{
    struct Case
    {
        std::array<int, 3> parts;
        std::array<int, 3> shares;
    };
    for (const Case &c : {
             Case{{3, 2, 2}, {43, 29, 28}}, // 42.9 28.6 28.6: rounding each gives 101
             Case{{1, 1, 1}, {34, 33, 33}}, // rounding each gives 99; the first takes the point
             Case{{5, 0, 2}, {71, 0, 29}},
             Case{{7, 0, 0}, {100, 0, 0}},
             Case{{0, 0, 0}, {0, 0, 0}},
         })
        EXPECT_EQ(readings::wholeShares(c.parts), c.shares);
}

TEST_F(LifeAreaReports, WealthFindsTheDhanaYogaOfTheSecondAndEleventhLords)
{
    const auto r = report("wealth");
    bool found = false;
    for (const auto &y : r["yogas"])
        found = found || (y["pair"] == "Venus (2nd) + Saturn (11th)" &&
                          y["rel"].get<std::string>().rfind("conjunct", 0) == 0);
    EXPECT_TRUE(found) << r["yogas"].dump();
    const auto &second = r["houses"][0];
    EXPECT_EQ(second["house"], 2);
    EXPECT_EQ(second["lord"], "Venus");
    EXPECT_EQ(second["lord_house"], 11);
    EXPECT_FALSE(second["in_dusthana"]);
    EXPECT_GE(r["score"].get<int>(), 0);
    EXPECT_LE(r["score"].get<int>(), 100);
}

TEST_F(LifeAreaReports, SpiritualityFollowsTheAtmakarakaAndRelationshipsTheRunningDasha)
{
    // The atmakaraka has the highest degree in its sign among Sun … Saturn (the nodes are
    // left out): Saturn, placed at 10° + 6.
    const auto s = report("spirituality");
    EXPECT_EQ(s["atmakaraka"], "Saturn");
    EXPECT_EQ(s["ak_sign"], "Kumbha (Aquarius)");
    EXPECT_EQ(s["path"]["deity"], "Shiva");
    const auto r = report("relationship");
    const auto lord = r["current"]["lord"].get<std::string>();
    for (const auto &d : r["focus"])
        EXPECT_TRUE(d["active"].get<bool>());
    for (const auto &d : r["domains"]) {
        const std::string tone = d["tone"];
        EXPECT_TRUE(tone == "good" || tone == "mid" || tone == "low") << tone;
    }
    EXPECT_EQ(r["domains"].size(), 6u);
    EXPECT_FALSE(lord.empty());
}

} // namespace
