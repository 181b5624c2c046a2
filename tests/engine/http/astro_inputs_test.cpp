// What the astrology requests accept, and the status and message of what they refuse.
#include "astro/timezone.h"
#include "http/astro_inputs.h"
#include "http/fields.h"
#include "http/sky_inputs.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// 2024-03-01T20:00:00Z: already 2 March in India.
constexpr std::int64_t kNow = 1709323200;

enum class Kind { Panchang, Muhurta, Kundli };

struct InputCase
{
    const char *name;
    Kind kind;
    std::string input; // a query "a=1&b=2", or a Kundli body
    int status;        // 0: accepted
    const char *detail = "";
};

http::Request queryRequest(const std::string &query)
{
    http::Request request{.method = "GET", .path = "/"};
    std::size_t at = 0;
    while (at < query.size()) {
        auto end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const auto pair = query.substr(at, end - at);
        const auto equals = pair.find('=');
        request.query.emplace(pair.substr(0, equals),
                              equals == std::string::npos ? "" : pair.substr(equals + 1));
        at = end + 1;
    }
    return request;
}

void readInput(const InputCase &c)
{
    switch (c.kind) {
    case Kind::Panchang:
        http::panchangInput(queryRequest(c.input), kNow);
        break;
    case Kind::Muhurta:
        http::muhurtaInput(queryRequest(c.input), kNow);
        break;
    case Kind::Kundli:
        http::kundliInput(c.input);
        break;
    }
}

class Inputs : public testing::TestWithParam<InputCase>
{
};

TEST_P(Inputs, AreAcceptedOrRefusedWithTheirStatus)
{
    const auto &c = GetParam();
    try {
        readInput(c);
        EXPECT_EQ(c.status, 0) << "accepted";
    } catch (const http::HttpError &error) {
        EXPECT_EQ(static_cast<int>(error.status()), c.status) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.detail), std::string::npos) << error.what();
    }
}

const std::string kBirth = R"("dob": "1990-01-05", "tob": "07:05")";

INSTANTIATE_TEST_SUITE_P(
    Table, Inputs,
    testing::Values(
        // Dates
        InputCase{"LeapDay", Kind::Panchang, "d=2024-02-29", 0},
        InputCase{"NoLeapDay", Kind::Panchang, "d=2023-02-29", 422, "not a calendar date"},
        InputCase{"ThirtiethOfFebruary", Kind::Panchang, "d=2023-02-30", 422},
        InputCase{"MonthThirteen", Kind::Panchang, "d=2024-13-01", 422},
        InputCase{"DayZero", Kind::Panchang, "d=2024-01-00", 422},
        InputCase{"ShortYear", Kind::Panchang, "d=24-01-01", 400, "YYYY-MM-DD"},
        InputCase{"Slashes", Kind::Panchang, "d=2024/01/01", 400},
        InputCase{"TrailingText", Kind::Panchang, "d=2024-01-011", 400},
        InputCase{"Words", Kind::Panchang, "d=today", 400},
        InputCase{"SignedParts", Kind::Panchang, "d=2024-+1-01", 400},
        InputCase{"BeforeTheEphemeris", Kind::Panchang, "d=1800-06-01", 422, "between"},
        InputCase{"AfterTheEphemeris", Kind::Panchang, "d=2399-06-01", 422, "between"},
        InputCase{"FirstDay", Kind::Panchang, "d=1801-01-01", 0},
        InputCase{"LastDay", Kind::Panchang, "d=2398-12-31", 0},
        // Places
        InputCase{"CityAnyCase", Kind::Panchang, "city=mUMBAI", 0},
        InputCase{"UnknownCity", Kind::Panchang, "city=Gotham", 404, "Unknown city: Gotham"},
        InputCase{"CornerCoordinates", Kind::Panchang, "lat=90&lon=-180&tz=14", 0},
        InputCase{"OtherCorner", Kind::Panchang, "lat=-90&lon=180&tz=-12", 0},
        InputCase{"PlusSign", Kind::Panchang, "lat=+28.6&lon=+77.2", 0},
        InputCase{"LatitudeOver", Kind::Panchang, "lat=90.01&lon=77", 422, "\"lat\""},
        InputCase{"LatitudeUnder", Kind::Panchang, "lat=-91&lon=77", 422},
        InputCase{"LongitudeOver", Kind::Panchang, "lat=28&lon=180.5", 422, "\"lon\""},
        InputCase{"ZoneUnder", Kind::Panchang, "lat=28&lon=77&tz=-12.5", 422, "\"tz\""},
        InputCase{"ZoneOver", Kind::Panchang, "lat=28&lon=77&tz=14.5", 422},
        InputCase{"LatitudeWord", Kind::Panchang, "lat=north&lon=77", 400, "must be a number"},
        InputCase{"LatitudeNan", Kind::Panchang, "lat=nan&lon=77", 400},
        InputCase{"LongitudeInfinite", Kind::Panchang, "lat=28&lon=inf", 400},
        InputCase{"LatitudeHalfNumber", Kind::Panchang, "lat=28.6x&lon=77", 400},
        InputCase{"LatitudeAlone", Kind::Panchang, "lat=28.6", 400, "together"},
        // Muhurta span
        InputCase{"DefaultSpan", Kind::Muhurta, "", 0},
        InputCase{"SixtyDays", Kind::Muhurta, "activity=marriage&start=2025-01-01&days=60", 0},
        InputCase{"NoDays", Kind::Muhurta, "days=0", 422, "\"days\""},
        InputCase{"TooManyDays", Kind::Muhurta, "days=91", 422},
        InputCase{"HugeDays", Kind::Muhurta, "days=99999999999999999999", 422},
        InputCase{"FractionalDays", Kind::Muhurta, "days=7.5", 400},
        InputCase{"SpanPastTheEphemeris", Kind::Muhurta, "start=2398-12-20&days=30", 422},
        InputCase{"BadStart", Kind::Muhurta, "start=2025-02-30", 422},
        InputCase{"LongActivity", Kind::Muhurta, "activity=" + std::string(41, 'a'), 422},
        InputCase{"MuhurtaUnknownCity", Kind::Muhurta, "city=Nowhere", 404},
        // Kundli body
        InputCase{"EmptyBody", Kind::Kundli, "", 400, "JSON object"},
        InputCase{"NotJson", Kind::Kundli, "dob=1990-01-05", 400, "not valid JSON"},
        InputCase{"TruncatedJson", Kind::Kundli, R"({"dob": "1990-01-05")", 400},
        InputCase{"ListBody", Kind::Kundli, R"([{"dob": "1990-01-05"}])", 400, "JSON object"},
        InputCase{"NullBody", Kind::Kundli, "null", 400},
        InputCase{"NoDob", Kind::Kundli, R"({"name": "A"})", 400, "\"dob\" is required"},
        InputCase{"NumericDob", Kind::Kundli, R"({"dob": 19900105})", 400, "must be a text"},
        InputCase{"ImpossibleDob", Kind::Kundli, R"({"dob": "1990-02-30"})", 422},
        InputCase{"BadTob", Kind::Kundli, R"({"dob": "1990-01-05", "tob": "noon"})", 400},
        InputCase{"SpanOfChanges", Kind::Kundli, R"({"dob": "1990-01-05", "span_minutes": 720})",
                  0},
        InputCase{"NoSpan", Kind::Kundli, R"({"dob": "1990-01-05", "span_minutes": 0})", 422},
        InputCase{"SpanOverHalfADay", Kind::Kundli,
                  R"({"dob": "1990-01-05", "span_minutes": 721})", 422},
        InputCase{"SpanAsText", Kind::Kundli, R"({"dob": "1990-01-05", "span_minutes": "60"})",
                  400, "whole number"},
        InputCase{"HourPastDay", Kind::Kundli, R"({"dob": "1990-01-05", "tob": "24:00"})", 422},
        InputCase{"MinuteOver", Kind::Kundli, R"({"dob": "1990-01-05", "tob": "23:60"})", 422},
        InputCase{"TextLatitude", Kind::Kundli, "{" + kBirth + R"(, "lat": "28", "lon": 77})", 400,
                  "\"lat\" must be a number"},
        InputCase{"BodyLatitudeOver", Kind::Kundli, "{" + kBirth + R"(, "lat": 91, "lon": 77})",
                  422},
        InputCase{"BodyZoneOver", Kind::Kundli,
                  "{" + kBirth + R"(, "lat": 28, "lon": 77, "tz": 15})", 422},
        InputCase{"NullCoordinatesMeanCity", Kind::Kundli,
                  "{" + kBirth + R"(, "lat": null, "lon": null, "city": "Pune"})", 0},
        InputCase{"NumericCity", Kind::Kundli, "{" + kBirth + R"(, "city": 5})", 400},
        InputCase{"BodyUnknownCity", Kind::Kundli, "{" + kBirth + R"(, "city": "Gotham"})", 404},
        InputCase{"ObjectName", Kind::Kundli, "{" + kBirth + R"(, "name": {}})", 400},
        InputCase{"LongName", Kind::Kundli,
                  "{" + kBirth + R"(, "name": ")" + std::string(201, 'n') + R"("})", 422},
        InputCase{"ListLang", Kind::Kundli, "{" + kBirth + R"(, "lang": ["hi"]})", 400}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

TEST(PanchangInput, DefaultsToTodayInIndiaAndDelhi)
{
    const auto input = http::panchangInput(queryRequest(""), kNow);
    EXPECT_EQ(input.day, (astro::LocalDate{2024, 3, 2}));
    EXPECT_EQ(input.place.label, "Delhi, National Capital Territory of Delhi, India");
    EXPECT_EQ(input.place.zone.name, "Asia/Kolkata");
    EXPECT_EQ(input.lang, readings::Lang::En);
}

TEST(PanchangInput, ReadsCoordinatesWithAFixedZone)
{
    const auto input =
        http::panchangInput(queryRequest("d=2024-01-15&lat=-33.87&lon=151.21&tz=10&place=Home"
                                         "&lang=hi&city=Delhi"),
                            kNow);
    EXPECT_EQ(input.day, (astro::LocalDate{2024, 1, 15}));
    EXPECT_DOUBLE_EQ(input.place.latitude, -33.87);
    EXPECT_DOUBLE_EQ(input.place.longitude, 151.21);
    EXPECT_EQ(input.place.zone.name, "");
    EXPECT_DOUBLE_EQ(input.place.zone.fixedHours, 10);
    EXPECT_EQ(input.place.label, "Home");
    EXPECT_EQ(input.lang, readings::Lang::Hi);
}

TEST(MuhurtaInput, DefaultsToGeneralForThirtyDaysFromToday)
{
    const auto input = http::muhurtaInput(queryRequest("city=Chennai"), kNow);
    EXPECT_EQ(input.activity, "general");
    EXPECT_EQ(input.start, (astro::LocalDate{2024, 3, 2}));
    EXPECT_EQ(input.days, 30);
    EXPECT_EQ(input.place.label, "Chennai, Tamil Nadu, India");
}

TEST(KundliInput, ReadsThePersonBody)
{
    const auto input = http::kundliInput(
        R"({"name": "Asha", "dob": "1990-01-05", "tob": "7:05", "lang": "hi",
            "lat": 12.9716, "lon": 77.5946, "place": "Home"})");
    EXPECT_EQ(input.birth.name, "Asha");
    EXPECT_EQ(input.birth.date, (astro::LocalDate{1990, 1, 5}));
    EXPECT_EQ(input.birth.hour, 7);
    EXPECT_EQ(input.birth.minute, 5);
    EXPECT_DOUBLE_EQ(input.birth.place.latitude, 12.9716);
    EXPECT_DOUBLE_EQ(input.birth.place.zone.fixedHours, 5.5); // "tz" absent
    EXPECT_EQ(input.birth.place.label, "Home");
    EXPECT_EQ(input.lang, readings::Lang::Hi);

    const auto city = http::kundliInput(R"({"dob": "2001-12-31", "city": "London"})");
    EXPECT_EQ(city.birth.hour, 12); // "tob" absent
    EXPECT_EQ(city.birth.minute, 0);
    EXPECT_EQ(city.birth.place.zone.name, "Europe/London");
    EXPECT_EQ(city.lang, readings::Lang::En);
}

TEST(Dates, TodayInIndiaTurnsAtIndianMidnight)
{
    const astro::Zone india{"Asia/Kolkata", 0};
    EXPECT_EQ(astro::dateAt(india, kNow - 3 * 3600), (astro::LocalDate{2024, 3, 1})); // 22:30 IST
    EXPECT_EQ(astro::dateAt(india, kNow - 3 * 3600 + 5400),
              (astro::LocalDate{2024, 3, 2})); // 00:00
}

// "Today" is the date at the place asked, never India's (nor the server's) for every place:
// at 20:00 UTC on 1 March it is already the 2nd in Delhi and Sydney, still the 1st in
// London and New York.
TEST(Dates, TodayIsTheDateAtThePlaceAsked)
{
    struct Case
    {
        const char *place;
        astro::LocalDate today;
    };
    for (const Case &c : {Case{"city=Delhi", {2024, 3, 2}}, Case{"city=London", {2024, 3, 1}},
                          Case{"lat=40.7&lon=-74&tz=-5", {2024, 3, 1}},
                          Case{"lat=-33.87&lon=151.21&tz=10", {2024, 3, 2}}}) {
        EXPECT_EQ(http::panchangInput(queryRequest(c.place), kNow).day, c.today) << c.place;
        EXPECT_EQ(http::muhurtaInput(queryRequest(c.place), kNow).start, c.today) << c.place;
    }
    EXPECT_EQ(http::mediniInput(queryRequest("city=London"), kNow).day,
              (astro::LocalDate{2024, 3, 1}));
    EXPECT_EQ(http::mediniInput(queryRequest("city=Delhi"), kNow).day,
              (astro::LocalDate{2024, 3, 2}));
    // 31 December 20:00 UTC: the new year has begun in India, not in London
    constexpr std::int64_t kNewYearsEve = 1735675200; // 2024-12-31T20:00:00Z
    EXPECT_EQ(http::mediniYearInput(queryRequest("city=London"), kNewYearsEve).year, 2024);
    EXPECT_EQ(http::mediniYearInput(queryRequest("city=Delhi"), kNewYearsEve).year, 2025);
}

} // namespace
