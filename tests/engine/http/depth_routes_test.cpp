// The calculation profile on the reading routes, and the dasha and strength routes that open
// the chart in depth.
#include "astro_server_test.h"

#include "astro/ephemeris.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using DepthRoutes = AstroServerTest;

const std::string kPerson =
    R"("name": "Asha", "dob": "1990-01-05", "tob": "07:05", "city": "Delhi")";

json post(RunningServer &server, const std::string &path, const std::string &extra,
          int status = 200)
{
    const auto result = server.client().Post(path, "{" + kPerson + extra + "}", "application/json");
    EXPECT_TRUE(result);
    if (!result)
        return nullptr;
    EXPECT_EQ(result->status, status) << result->body;
    return json::parse(result->body, nullptr, false);
}

double sunLongitude(const json &kundli)
{
    const auto &sun = kundli["k"]["planets"][0];
    return sun["sign_i"].get<int>() * 30.0 + sun["deg"].get<double>();
}

// Raman's ayanamsa is about 1°27' smaller than Lahiri's, so every sidereal longitude grows by
// that much; the answer names the profile it was computed with.
TEST_F(DepthRoutes, RamanAyanamsaMovesEveryLongitudeByTheAyanamsaDifference)
{
    const auto lahiri = post(server, "/api/v1/astro/kundli", "");
    const auto raman = post(server, "/api/v1/astro/kundli", R"(, "ayanamsa": "raman")");
    EXPECT_EQ(lahiri["profile"]["label"], "Lahiri · mean node · Sun's centre at the horizon");
    EXPECT_EQ(lahiri["profile"]["ayanamsa"], "lahiri");
    EXPECT_EQ(raman["profile"]["ayanamsa"], "raman");
    EXPECT_EQ(raman["profile"]["label"], "Raman · mean node · Sun's centre at the horizon");
    const double shift = sunLongitude(raman) - sunLongitude(lahiri);
    EXPECT_NEAR(shift, 1.45, 0.02); // the degrees are rounded to 0.01 in the answer
    astro::Ephemeris ramanSky({.ayanamsa = astro::Ayanamsa::Raman});
    const double jd = 2447896.5 + (7 + 5.0 / 60 - 5.5) / 24; // 1990-01-05 07:05 in India
    EXPECT_NEAR(shift, ephemeris->ayanamsaDegrees(jd) - ramanSky.ayanamsaDegrees(jd), 0.011);
}

// Every reading route takes the profile from its query or its body and says which it used;
// a name the engine does not know is refused, not silently replaced by the default.
TEST_F(DepthRoutes, EveryReadingNamesItsProfileAndUnknownNamesAreRefused)
{
    const auto panchang = server.client().Get(
        "/api/v1/astro/panchang?d=2024-03-01&city=Delhi&sunrise=limb&node=true&ayanamsa=kp");
    ASSERT_TRUE(panchang);
    EXPECT_EQ(json::parse(panchang->body)["profile"]["label"],
              "KP · true node · Sun's upper limb with refraction");
    const auto chitra = post(server, "/api/v1/astro/remedies", R"(, "ayanamsa": "chitrapaksha")");
    EXPECT_EQ(chitra["profile"]["label"],
              "True Chitrapaksha · mean node · Sun's centre at the horizon");
    const auto bad = post(server, "/api/v1/astro/kundli", R"(, "node": "osculating")", 400);
    EXPECT_EQ(bad["detail"], "\"node\" must be mean or true");
    const auto badQuery = server.client().Get("/api/v1/astro/panchang?ayanamsa=fagan");
    ASSERT_TRUE(badQuery);
    EXPECT_EQ(badQuery->status, 400);
}

// The limb rule puts sunrise earlier than the centre rule by a few minutes at Delhi.
TEST_F(DepthRoutes, SunriseRuleChangesThePanchangSunrise)
{
    auto sunrise = [&](const std::string &rule) {
        const auto got =
            server.client().Get("/api/v1/astro/panchang?d=2024-03-01&city=Delhi&sunrise=" + rule);
        EXPECT_TRUE(got);
        return json::parse(got->body)["p"].dump();
    };
    EXPECT_NE(sunrise("centre"), sunrise("limb"));
}

// The running path opens by default; another mahadasha's antardashas and one of their
// pratyantardashas open by index, and nothing else of the tree is sent.
TEST_F(DepthRoutes, DashaTreeOpensOneBranchAtATime)
{
    const auto running = post(server, "/api/v1/astro/dasha", "")["d"];
    EXPECT_EQ(running["system"], "vimshottari");
    EXPECT_EQ(running["year_days"], 365.25);
    ASSERT_EQ(running["periods"].size(), 9u);
    int opened = 0;
    for (const auto &maha : running["periods"]) {
        if (!maha.contains("periods"))
            continue;
        ++opened;
        EXPECT_TRUE(maha["current"].get<bool>());
        int deeper = 0;
        for (const auto &antar : maha["periods"])
            if (antar.contains("periods")) {
                ++deeper;
                EXPECT_TRUE(antar["current"].get<bool>());
                EXPECT_EQ(antar["periods"].size(), 9u);
            }
        EXPECT_EQ(deeper, 1);
    }
    EXPECT_EQ(opened, 1);

    const auto chosen = post(server, "/api/v1/astro/dasha", R"(, "maha": 8, "antar": 2)")["d"];
    const auto &last = chosen["periods"][8];
    EXPECT_EQ(last["periods"][0]["lord"], last["lord"]); // its own antardasha first
    EXPECT_EQ(last["periods"][0]["start"], last["start"]);
    EXPECT_EQ(last["periods"][2]["periods"][0]["lord"], last["periods"][2]["lord"]);
    EXPECT_FALSE(chosen["periods"][0].contains("periods"));

    const auto yogini =
        post(server, "/api/v1/astro/dasha", R"(, "system": "yogini", "dasha_year": 360)")["d"];
    EXPECT_EQ(yogini["periods"].size(), 8u);
    EXPECT_EQ(yogini["year_days"], 360.0);
    EXPECT_EQ(yogini["balance"]["lord"], yogini["periods"][0]["lord"]);

    EXPECT_NE(
        post(server, "/api/v1/astro/dasha", R"(, "maha": 9)", 422)["detail"].dump().find("maha"),
        std::string::npos);
    // The first mahadasha of a life keeps only the antardashas from birth on.
    const auto first = post(server, "/api/v1/astro/dasha", R"(, "maha": 0)")["d"]["periods"][0];
    const auto past = std::to_string(first["periods"].size());
    EXPECT_EQ(post(server, "/api/v1/astro/dasha", R"(, "maha": 0, "antar": )" + past, 422)
                  .contains("detail"),
              true);
    EXPECT_EQ(post(server, "/api/v1/astro/dasha", R"(, "system": "chara")", 400)["detail"],
              "\"system\" must be vimshottari or yogini");
}

TEST_F(DepthRoutes, StrengthSendsTheAshtakavargaGrid)
{
    const auto s = post(server, "/api/v1/astro/strength", "");
    const auto &grid = s["s"]["ashtakavarga"];
    ASSERT_EQ(grid["rows"].size(), 7u);
    EXPECT_EQ(grid["rows"][0]["total"], 48);
    EXPECT_EQ(grid["sarva_total"], 337);
    EXPECT_EQ(s["profile"]["ayanamsa"], "lahiri");
}

TEST_F(DepthRoutes, StrengthSendsTheShadbalaBesideTheGrid)
{
    const auto s = post(server, "/api/v1/astro/strength", R"(, "ayanamsa": "raman")");
    const auto &shadbala = s["s"]["shadbala"];
    ASSERT_EQ(shadbala["planets"].size(), 7u);
    EXPECT_EQ(shadbala["unit"], "shashtiamsa");
    const char *names[] = {"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn"};
    const double required[] = {6.5, 6, 5, 7, 6.5, 5.5, 5};
    for (std::size_t p = 0; p < 7; ++p) {
        const auto &planet = shadbala["planets"][p];
        EXPECT_EQ(planet["planet"], names[p]);
        // each total is its parts' sum, to the two decimals the parts are sent with
        double parts = 0;
        for (const char *part : {"dig", "chesta", "naisargika", "drik"})
            parts += planet[part].get<double>();
        parts += planet["sthana"]["total"].get<double>() + planet["kala"]["total"].get<double>();
        EXPECT_NEAR(planet["total"].get<double>(), parts, 0.04) << names[p];
        EXPECT_NEAR(planet["rupas"].get<double>(), planet["total"].get<double>() / 60, 0.006);
        EXPECT_EQ(planet["required"], required[p]);
        EXPECT_NEAR(planet["ratio"].get<double>(), planet["rupas"].get<double>() / required[p],
                    0.006);
        EXPECT_GT(planet["total"].get<double>(), 0) << names[p];
    }
    EXPECT_EQ(s["profile"]["ayanamsa"], "raman");
}

} // namespace
