// The horoscope and world-sky endpoints through a real server: answers and bad input.
#include "astro_server_test.h"
#include "http/astro_routes.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr std::int64_t kNow = kServedNow;

using SkyRoutes = AstroServerTest;

TEST_F(SkyRoutes, AnswerWithTheKeysTheScreensRead)
{
    auto client = server.client();
    const auto horoscope = client.Get("/api/v1/astro/horoscope?period=monthly&lang=hi");
    ASSERT_TRUE(horoscope);
    ASSERT_EQ(horoscope->status, 200) << horoscope->body;
    EXPECT_EQ(json::parse(horoscope->body)["r"]["signs"].size(), 12u);

    // Without "d" and "year": today and this year in India by the engine's clock.
    const auto day = client.Get("/api/v1/astro/medini?city=Mumbai");
    ASSERT_EQ(day->status, 200) << day->body;
    EXPECT_EQ(json::parse(day->body)["snap"]["date"], "2024-03-01");
    const auto year = client.Get("/api/v1/astro/medini/year?city=Chennai");
    ASSERT_EQ(year->status, 200) << year->body;
    EXPECT_EQ(json::parse(year->body)["chart"]["year"], 2024);
}

// The last documented days: the look-ahead for the next ingress stops at the ephemeris's end
// and says so, instead of failing the whole answer.
TEST_F(SkyRoutes, TheLastDaysOfTheRangeAnswerWithNoneBefore)
{
    auto client = server.client();
    for (const char *day : {"2397-10-28", "2398-06-30", "2398-12-31"}) {
        const auto answer = client.Get(std::string("/api/v1/astro/medini?city=Delhi&d=") + day);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << day << " " << answer->body;
        int cut = 0;
        const auto body = json::parse(answer->body);
        for (const auto &transit : body["transits"]) {
            if (!transit.contains("next_none_before"))
                continue;
            ++cut;
            EXPECT_FALSE(transit.contains("next")) << day;
            const auto until = transit["next_none_before"].get<std::string>();
            EXPECT_GT(until, "2399-06-01") << day;
            EXPECT_LT(until, "2400-02-01") << day; // the files end a few days into 2400
        }
        EXPECT_GT(cut, 0) << day; // Saturn at least stays in one sign past the end
    }
    const auto year = client.Get("/api/v1/astro/medini/year?city=Delhi&year=2398");
    ASSERT_TRUE(year);
    EXPECT_EQ(year->status, 200) << year->body;
}

struct Bad
{
    const char *name;
    const char *target;
    int status;
};

class SkyErrors : public SkyRoutes, public testing::WithParamInterface<Bad>
{
};

TEST_P(SkyErrors, AnswerDetailWithTheirStatus)
{
    const auto result = server.client().Get(GetParam().target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().status) << result->body;
    EXPECT_TRUE(json::parse(result->body, nullptr, false)["detail"].is_string()) << result->body;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkyErrors,
    testing::Values(Bad{"UnknownPeriod", "/api/v1/astro/horoscope?period=hourly", 422},
                    Bad{"MalformedDate", "/api/v1/astro/medini?d=29-03-2025", 400},
                    Bad{"ImpossibleDate", "/api/v1/astro/medini?d=2025-02-29", 422},
                    Bad{"DateBeforeTheEphemeris", "/api/v1/astro/medini?d=1700-01-01", 422},
                    Bad{"UnknownCity", "/api/v1/astro/medini?city=Gotham", 404},
                    Bad{"YearBefore1801", "/api/v1/astro/medini/year?year=1800", 422},
                    Bad{"YearAfter2398", "/api/v1/astro/medini/year?year=2399", 422},
                    Bad{"YearNotANumber", "/api/v1/astro/medini/year?year=next", 400},
                    Bad{"YearUnknownCity", "/api/v1/astro/medini/year?year=2025&city=Gotham", 404}),
    [](const testing::TestParamInfo<Bad> &info) { return std::string(info.param.name); });

} // namespace
