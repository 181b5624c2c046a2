// The life-area reports read their facts off the chart: a chart placed by hand shows which
// lords, occupants, yogas and dashas each report must name.
#include "astro/sky.h"
#include "readings/birth.h"
#include "readings/life_areas.h"
#include "readings/texts.h"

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
