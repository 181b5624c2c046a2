// The atlas through the routes: search as the user types, and every route taking "city".
#include "astro_server_test.h"
#include "http/place_routes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using PlaceRoutes = AstroServerTest;

// Returns the parsed body, or null when no answer came at all. A body that is not JSON comes back
// as a discarded value instead of throwing, so the caller's key lookups fail as expectations
// rather than ending the test. The status check prints the body on a mismatch.
json answer(const httplib::Result &result, int status = 200)
{
    EXPECT_TRUE(result);
    if (!result)
        return nullptr;
    EXPECT_EQ(result->status, status) << result->body;
    return json::parse(result->body, nullptr, false);
}

TEST_F(PlaceRoutes, SearchAnswersPlacesTheClientCanKeep)
{
    auto client = server.client();
    // The old name finds the current place. With lang=hi the state and country come back
    // translated while the name stays in Latin letters, and the label joins all three.
    const auto found = answer(client.Get("/api/v1/astro/places?q=Bombay&lang=hi"))["places"];
    ASSERT_TRUE(found.is_array());
    ASSERT_FALSE(found.empty());
    // The coordinates are copied from the answer itself, so this equality checks every other key.
    // The latitude is checked loosely on the next line.
    EXPECT_EQ(found[0], json({{"id", "1275339"},
                              {"name", "Mumbai"},
                              {"state", "महाराष्ट्र"},
                              {"country", "भारत"},
                              {"label", "Mumbai, महाराष्ट्र, भारत"},
                              {"lat", found[0]["lat"]},
                              {"lon", found[0]["lon"]},
                              {"zone", "Asia/Kolkata"}}));
    EXPECT_NEAR(found[0]["lat"].get<double>(), 19.07, 0.01);

    const auto springfield = answer(client.Get("/api/v1/astro/places?q=springfield"))["places"];
    // At least five places share the name, and the order of the first two is part of the contract.
    ASSERT_GE(springfield.size(), 5u);
    EXPECT_EQ(springfield[0]["label"], "Springfield, Missouri, United States of America");
    EXPECT_EQ(springfield[1]["state"], "Massachusetts");
    // A short, common prefix is cut off at 20 places.
    EXPECT_EQ(answer(client.Get("/api/v1/astro/places?q=san"))["places"].size(), 20u);
    // A missing query, or one made only of spaces, gives an empty list rather than an error.
    EXPECT_EQ(answer(client.Get("/api/v1/astro/places"))["places"], json::array());
    EXPECT_EQ(answer(client.Get("/api/v1/astro/places?q=%20%20"))["places"], json::array());
    // One character over kMaxPlaceQueryLength is refused with 422 and a detail.
    const auto tooLong = answer(
        client.Get("/api/v1/astro/places?q=" + std::string(http::kMaxPlaceQueryLength + 1, 'a')),
        422);
    EXPECT_TRUE(tooLong.contains("detail"));
}

// A person stored before the atlas holds {"city": "Delhi"}: the chart is the one the earlier
// table's coordinates gave, and the atlas id of the same place gives it too.
TEST_F(PlaceRoutes, AStoredCityKeepsItsChart)
{
    auto client = server.client();
    const std::string birth = R"("name": "Asha", "dob": "1990-01-05", "tob": "07:05")";
    // Posts one birth with the given place fields and keeps only the ascendant, its degree and the
    // planets. Any other keys that could differ by place source are left out of the comparison.
    const auto chart = [&](const std::string &place) {
        auto k = answer(client.Post("/api/v1/astro/kundli", "{" + birth + ", " + place + "}",
                                    "application/json"))["k"];
        return json{
            {"lagna", k["lagna"]}, {"lagna_deg", k["lagna_deg"]}, {"planets", k["planets"]}};
    };
    const auto before = chart(R"("lat": 28.6519, "lon": 77.2315, "tz": 5.5)");
    ASSERT_FALSE(before["lagna"].is_null());
    EXPECT_EQ(chart(R"("city": "Delhi")"), before);
    EXPECT_EQ(chart(R"("city": "1273294")"), before);
    // A different town must give a different chart, so the two equalities above are not passing
    // for every input.
    EXPECT_NE(chart(R"("city": "Almora")"), before);
}

TEST_F(PlaceRoutes, RoutesTakingACityNameItAsThePickerShowsIt)
{
    auto client = server.client();
    // An atlas id and a plain name both resolve, and the place shown is the full localized label.
    const auto en = answer(client.Get("/api/v1/astro/panchang?d=2024-03-01&city=1278974"));
    EXPECT_EQ(en["p"]["place"], "Almora, Uttarakhand, India");
    const auto hi = answer(client.Get("/api/v1/astro/panchang?d=2024-03-01&city=Almora&lang=hi"));
    EXPECT_EQ(hi["p"]["place"], "Almora, उत्तराखंड, भारत");
    const auto sky = answer(client.Get("/api/v1/astro/medini?d=2024-03-01&city=Banaras"));
    // The label is searched anywhere in the dumped answer. The old name resolves to the current
    // one.
    EXPECT_NE(sky.dump().find("Varanasi, State of Uttar Pradesh, India"), std::string::npos);
    // Coordinates a user typed keep the name the user gave.
    const auto home =
        answer(client.Get("/api/v1/astro/panchang?d=2024-03-01&lat=29.6&lon=79.66&place=Home"));
    EXPECT_EQ(home["p"]["place"], "Home");
}

} // namespace
