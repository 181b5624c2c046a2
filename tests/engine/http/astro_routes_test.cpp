// The astrology endpoints through a real server on a free loopback port.
#include "http/astro_inputs.h"
#include "http/astro_routes.h"
#include "running_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

// 2024-03-01T06:30:00Z, noon in India.
constexpr std::int64_t kNow = 1709274600;

class AstroRoutes : public testing::Test
{
protected:
    static void SetUpTestSuite() { ephemeris = std::make_unique<astro::Ephemeris>(); }
    static void TearDownTestSuite() { ephemeris.reset(); }

    static http::Router routes()
    {
        http::Router router;
        http::addAstroRoutes(router, *ephemeris, [] { return kNow; });
        return router;
    }

    static inline std::unique_ptr<astro::Ephemeris> ephemeris;
    RunningServer server{routes()};
};

json okJson(const httplib::Result &result)
{
    EXPECT_TRUE(result);
    if (!result)
        return nullptr;
    EXPECT_EQ(result->status, 200) << result->body;
    return json::parse(result->body, nullptr, false);
}

void expectKeys(const json &object, std::initializer_list<const char *> keys)
{
    ASSERT_TRUE(object.is_object()) << object.dump().substr(0, 200);
    for (const auto *key : keys)
        EXPECT_TRUE(object.contains(key)) << key;
}

TEST_F(AstroRoutes, MetaListsTheClientsBuiltInCities)
{
    const auto meta = okJson(server.client().Get("/api/v1/astro/meta"));
    EXPECT_EQ(meta["engine"], json({{"name", "rader-engine"}, {"version", RADER_VERSION}}));
    ASSERT_TRUE(meta["cities"].is_array());
    const auto cities = meta["cities"].get<std::vector<std::string>>();
    EXPECT_GE(cities.size(), 220u);
    for (const char *name :
         {"Ahmedabad", "Amritsar", "Bengaluru", "Bhopal",   "Chandigarh", "Chennai",
          "Delhi",     "Gurugram", "Guwahati",  "Haridwar", "Hyderabad",  "Jaipur",
          "Kanpur",    "Kolkata",  "Lucknow",   "Mumbai",   "Nagpur",     "Pataudi",
          "Patna",     "Pune",     "Surat",     "Tirupati", "Ujjain",     "Varanasi"})
        EXPECT_NE(std::find(cities.begin(), cities.end(), name), cities.end()) << name;
}

TEST_F(AstroRoutes, PanchangAnswersForACityAndForCoordinates)
{
    auto client = server.client();
    const auto delhi = okJson(client.Get("/api/v1/astro/panchang?d=2024-03-01&city=Delhi&lang=en"));
    expectKeys(delhi, {"p", "cal"});
    expectKeys(delhi["p"], {"vara", "tithi", "nakshatra", "yoga", "karana", "sunrise", "sunset",
                            "rahu_kaal", "choghadiya", "horas"});
    const auto sydney = okJson(
        client.Get("/api/v1/astro/panchang?d=2024-06-21&lat=-33.87&lon=151.21&tz=10&place=Sydney"));
    expectKeys(sydney, {"p"});
}

TEST_F(AstroRoutes, KundliAnswersForThePersonBody)
{
    const auto kundli = okJson(server.client().Post(
        "/api/v1/astro/kundli",
        R"({"name": "Asha", "dob": "1990-01-05", "tob": "07:05", "lang": "en", "city": "Delhi"})",
        "application/json"));
    expectKeys(kundli, {"k"});
    expectKeys(kundli["k"], {"lagna", "moon_sign", "planets", "dasha"});
}

// Handlers run on the server's worker threads; the answer must be the one the same
// computation gives on this thread (the ephemeris library keeps per-thread settings).
TEST_F(AstroRoutes, AnswersFromWorkerThreadsEqualADirectComputation)
{
    const auto body = R"({"name": "Asha", "dob": "1990-01-05", "tob": "07:05", "city": "Delhi"})";
    const auto served =
        okJson(server.client().Post("/api/v1/astro/kundli", body, "application/json"));
    const auto input = http::kundliInput(body);
    const auto direct = readings::kundliAnswer(*ephemeris, input.birth, input.lang, kNow);
    EXPECT_EQ(served.dump(), json::parse(http::jsonText(direct)).dump());
}

TEST_F(AstroRoutes, MuhurtaScoresEveryDayOfTheSpan)
{
    const auto muhurta = okJson(server.client().Get(
        "/api/v1/astro/muhurta?activity=marriage&start=2024-03-01&days=7&city=Pune"));
    expectKeys(muhurta, {"activities", "rows"});
    EXPECT_EQ(muhurta["rows"].size(), 7u);
}

struct BadRequest
{
    const char *name;
    const char *method;
    std::string target;
    std::string body;
    int status;
};

class AstroErrors : public AstroRoutes, public testing::WithParamInterface<BadRequest>
{
};

TEST_P(AstroErrors, AnswerJsonDetailWithTheirStatus)
{
    const auto &c = GetParam();
    auto client = server.client();
    const auto result = std::string(c.method) == "GET"
                            ? client.Get(c.target)
                            : client.Post(c.target, c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    const auto body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << result->body;
    EXPECT_TRUE(body["detail"].is_string()) << result->body;
    // Still serving afterwards.
    EXPECT_EQ(client.Get("/api/v1/astro/meta")->status, 200);
}

const std::string kKundli = "/api/v1/astro/kundli";

INSTANTIATE_TEST_SUITE_P(
    Table, AstroErrors,
    testing::Values(
        BadRequest{"MalformedDate", "GET", "/api/v1/astro/panchang?d=2024-3-1", "", 400},
        BadRequest{"ImpossibleDate", "GET", "/api/v1/astro/panchang?d=2023-02-30", "", 422},
        BadRequest{"UnknownCity", "GET", "/api/v1/astro/panchang?city=Atlantis", "", 404},
        BadRequest{"LatitudeOutOfRange", "GET", "/api/v1/astro/panchang?lat=91&lon=77", "", 422},
        BadRequest{"ZoneOutOfRange", "GET", "/api/v1/astro/panchang?lat=28&lon=77&tz=15", "", 422},
        BadRequest{"NoBody", "POST", kKundli, "", 400},
        BadRequest{"NotJson", "POST", kKundli, "name=Asha", 400},
        BadRequest{"NotAnObject", "POST", kKundli, R"(["1990-01-05"])", 400},
        BadRequest{"WrongType", "POST", kKundli, R"({"dob": "1990-01-05", "lat": true, "lon": 1})",
                   400},
        BadRequest{"KundliUnknownCity", "POST", kKundli,
                   R"({"dob": "1990-01-05", "city": "Atlantis"})", 404},
        BadRequest{"HugeBody", "POST", kKundli,
                   R"({"dob": "1990-01-05", "name": ")" + std::string(2 << 20, 'a') + "\"}", 413},
        BadRequest{"NoDays", "GET", "/api/v1/astro/muhurta?days=0&city=Delhi", "", 422},
        BadRequest{"KundliByGet", "GET", kKundli, "", 405},
        BadRequest{"PanchangByPost", "POST", "/api/v1/astro/panchang", "{}", 405},
        BadRequest{"UnknownPath", "GET", "/api/v1/astro/nothing", "", 404}),
    [](const testing::TestParamInfo<BadRequest> &info) { return std::string(info.param.name); });

} // namespace
