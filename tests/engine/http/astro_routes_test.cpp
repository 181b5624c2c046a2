// The astrology endpoints through a real server on a free loopback port.
#include "astro_server_test.h"
#include "http/astro_inputs.h"
#include "http/astro_routes.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

constexpr std::int64_t kNow = kServedNow;

using AstroRoutes = AstroServerTest;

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
    auto served = okJson(server.client().Post("/api/v1/astro/kundli", body, "application/json"));
    EXPECT_EQ(served["profile"]["ayanamsa"], "lahiri");
    served.erase("profile"); // the route adds the profile it computed with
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

TEST_F(AstroRoutes, MilanScoresThePairAndNamesWhoseDetailsAreWrong)
{
    auto client = server.client();
    const std::string boy =
        R"({"name": "Ravi", "dob": "1990-01-05", "tob": "08:30", "city": "Delhi"})";
    const std::string girl =
        R"({"name": "Sita", "dob": "1992-07-21", "tob": "18:10", "city": "Pune"})";
    const auto answer = okJson(client.Post(
        "/api/v1/astro/milan", R"({"a": )" + boy + R"(, "b": )" + girl + "}", "application/json"));
    expectKeys(answer, {"m", "a", "b"});
    expectKeys(answer["m"], {"total", "verdict", "kootas", "nadi_dosha", "bhakoot_dosha",
                             "nadi_cancel_reason", "bhakoot_cancel_reason", "manglik_match"});
    double sum = 0;
    for (const auto &[name, entry] : answer["m"]["kootas"].items()) {
        ASSERT_TRUE(entry.is_array() && entry.size() == 2) << name;
        EXPECT_LE(entry[1].get<double>(), entry[0].get<double>()) << name;
        sum += entry[1].get<double>();
    }
    EXPECT_EQ(answer["m"]["kootas"].size(), 8u);
    EXPECT_DOUBLE_EQ(answer["m"]["total"].get<double>(), sum);
    EXPECT_EQ(answer["a"]["name"], "Ravi");
    EXPECT_EQ(answer["b"]["name"], "Sita");

    for (const auto &[body, who] : std::vector<std::pair<std::string, std::string>>{
             {R"({"a": )" + boy + "}", "Girl's details"},
             {R"({"a": {"dob": "1990-02-30"}, "b": )" + girl + "}", "Boy's details"},
             {R"({"a": )" + boy + R"(, "b": {"name": "x"}})", "Girl's details"}}) {
        const auto result = client.Post("/api/v1/astro/milan", body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_GE(result->status, 400);
        EXPECT_LT(result->status, 500);
        const auto detail = json::parse(result->body, nullptr, false);
        ASSERT_TRUE(detail.is_object()) << result->body;
        EXPECT_EQ(detail["detail"].get<std::string>().rfind(who, 0), 0u) << result->body;
    }
}

TEST_F(AstroRoutes, RemediesComeFromTheChartOnlyWithTimeAndPlace)
{
    auto client = server.client();
    const auto full = okJson(
        client.Post("/api/v1/astro/remedies",
                    R"({"name": "Asha", "dob": "1990-01-05", "tob": "07:05", "city": "Delhi"})",
                    "application/json"));
    expectKeys(full, {"r"});
    EXPECT_EQ(full["r"]["from_chart"], true);
    expectKeys(full["r"]["chart"], {"lagna", "moon_sign"});
    ASSERT_FALSE(full["r"]["cards"].empty());
    for (const auto &card : full["r"]["cards"])
        expectKeys(card, {"planet", "reason", "mantra", "gem", "metal", "rudraksha", "colour",
                          "deity", "day", "donation"});
    EXPECT_FALSE(full["r"]["universal"].empty());

    // No time of birth: 1990-01-05 was a Friday (Venus) and Mulank 5 is Mercury's.
    const auto dateOnly = okJson(client.Post(
        "/api/v1/astro/remedies", R"({"name": "Asha", "dob": "1990-01-05", "city": "Delhi"})",
        "application/json"));
    EXPECT_EQ(dateOnly["r"]["from_chart"], false);
    EXPECT_FALSE(dateOnly["r"].contains("chart"));
    ASSERT_EQ(dateOnly["r"]["cards"].size(), 2u);
    EXPECT_EQ(dateOnly["r"]["cards"][0]["planet"], "Venus");
    EXPECT_EQ(dateOnly["r"]["cards"][1]["planet"], "Mercury");
    // A time but no place is not a chart either.
    const auto noPlace = okJson(client.Post(
        "/api/v1/astro/remedies", R"({"dob": "1990-01-05", "tob": "07:05"})", "application/json"));
    EXPECT_EQ(noPlace["r"]["from_chart"], false);
}

TEST_F(AstroRoutes, DeepReportScoresAddUpAndOnePeriodRuns)
{
    const auto answer = okJson(server.client().Post(
        "/api/v1/astro/deep-report",
        R"({"name": "Asha", "dob": "1990-01-05", "tob": "07:05", "city": "Delhi"})",
        "application/json"));
    const auto &r = answer["r"];
    expectKeys(r, {"mem", "num", "reading", "dasha", "rem"});
    double sum = 0;
    for (const char *area : {"Health", "Wealth", "Relationship", "Spirituality"}) {
        const double value = r["mem"]["overall"][area].get<double>();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 10);
        sum += value;
    }
    EXPECT_DOUBLE_EQ(r["mem"]["total"].get<double>(), sum);
    EXPECT_GE(r["mem"]["disc"].size(), 2u);
    expectKeys(r["mem"]["chart"], {"lagna", "moon_sign", "nakshatra", "nadi", "dosha", "mahadasha",
                                   "atmakaraka", "yogas", "manglik", "sade_sati", "kaal_sarp"});
    EXPECT_EQ(r["num"]["driver"], 5);
    EXPECT_EQ(r["num"]["conductor"], 7);
    int running = 0;
    for (const auto &period : r["dasha"])
        running += period["current"] == true ? 1 : 0;
    EXPECT_EQ(running, 1);
    // The running period named in the snapshot is the one flagged in the timeline.
    for (const auto &period : r["dasha"]) {
        if (period["current"] == true) {
            EXPECT_EQ(period["lord"], r["mem"]["chart"]["mahadasha"]);
        }
    }
    EXPECT_GE(r["reading"].size(), 4u);
}

// The report's "k" is the Kundli answer's chart object: the same chart, cast once.
TEST_F(AstroRoutes, ReportsCarryTheirSectionsAndTheKundliChart)
{
    const auto body =
        R"({"name": "Asha", "dob": "1990-01-05", "tob": "07:05", "lang": "en", "city": "Delhi"})";
    auto kundli =
        okJson(server.client().Post("/api/v1/astro/kundli", body, "application/json"));
    // The reports carry the chart; how sure its birth time is belongs to the Kundli alone.
    kundli["k"].erase("birth_time");
    const std::vector<std::pair<std::string, std::vector<const char *>>> kinds = {
        {"varga", {"reading", "vargas", "bala"}},
        {"gochar", {"date", "transits", "reading"}},
        {"medical",
         {"constitution", "zones", "disease_houses", "afflicted", "dasha_caution", "reading",
          "transits", "varga_note"}},
        {"wealth",
         {"score", "band", "reading", "houses", "yogas", "karakas", "cautions", "dasha_good",
          "transits", "varga_note"}},
        {"relationship",
         {"score", "band", "reading", "current", "focus", "domains", "transits", "varga_note"}},
        {"spirituality",
         {"score", "band", "reading", "path", "atmakaraka", "ak_sign", "current", "houses",
          "karakas", "yogas", "practices", "dashas", "transits", "varga_note"}},
    };
    for (const auto &[kind, keys] : kinds) {
        SCOPED_TRACE(kind);
        const auto answer =
            okJson(server.client().Post("/api/v1/astro/report/" + kind, body, "application/json"));
        expectKeys(answer, {"r", "k"});
        for (const char *key : keys)
            EXPECT_TRUE(answer["r"].contains(key)) << key;
        EXPECT_EQ(answer["k"], kundli["k"]);
    }
    const auto varga =
        okJson(server.client().Post("/api/v1/astro/report/varga", body, "application/json"))["r"];
    ASSERT_EQ(varga["vargas"].size(), 16u);
    EXPECT_EQ(varga["vargas"][5]["code"], "D9");
    // D1 is the birth chart itself
    EXPECT_EQ(varga["vargas"][0]["chart"]["lagna_i"], kundli["k"]["lagna_i"]);
    EXPECT_EQ(varga["bala"].size(), 7u);
    const auto gochar =
        okJson(server.client().Post("/api/v1/astro/report/gochar", body, "application/json"))["r"];
    EXPECT_EQ(gochar["date"], "01-03-2024");
    ASSERT_EQ(gochar["transits"].size(), 9u);
    for (const auto &t : gochar["transits"])
        expectKeys(t, {"planet", "retro", "sign", "good", "house_lagna", "house_moon", "since",
                       "until", "line"});
}

TEST_F(AstroRoutes, VarshaphalAnswersEveryYearFromTheBirthYear)
{
    for (int year : {1990, 2026, 2398}) {
        SCOPED_TRACE(year);
        const auto body = json{{"name", "Asha"},
                               {"dob", "1990-01-05"},
                               {"tob", "07:05"},
                               {"city", "Delhi"},
                               {"year", year}};
        const auto answer = okJson(
            server.client().Post("/api/v1/astro/varshaphal", body.dump(), "application/json"));
        expectKeys(answer, {"v"});
        const auto &v = answer["v"];
        expectKeys(v, {"by_sign", "rashi_short", "varsha_lagna_i", "varsha_lagna", "muntha_i",
                       "muntha_sign", "muntha_house", "sr_dt", "age", "varshesha", "yearly_text",
                       "officers", "mudda_dasha", "sahams", "yogas"});
        EXPECT_EQ(v["age"], year - 1990);
        EXPECT_EQ(v["sr_dt"].get<std::string>().substr(0, 4), std::to_string(year));
        EXPECT_EQ(v["officers"].size(), 5u);
        EXPECT_EQ(v["mudda_dasha"].size(), 9u);
        EXPECT_GE(v["sahams"].size(), 12u);
        for (const auto &o : v["officers"]) {
            EXPECT_GE(o["bala"]["total"].get<double>(), 0);
            EXPECT_LE(o["bala"]["total"].get<double>(), 75);
        }
    }
}

const std::string kKundli = "/api/v1/astro/kundli";
const std::string kPdf = "/api/v1/astro/pdf/";

INSTANTIATE_TEST_SUITE_P(
    Table, AstroErrors,
    testing::Values(
        BadRequest{"MalformedDate", "GET", "/api/v1/astro/panchang?d=2024-3-1", "", 400},
        BadRequest{"ImpossibleDate", "GET", "/api/v1/astro/panchang?d=2023-02-30", "", 422},
        BadRequest{"UnknownCity", "GET", "/api/v1/astro/panchang?city=Gotham", "", 404},
        BadRequest{"LatitudeOutOfRange", "GET", "/api/v1/astro/panchang?lat=91&lon=77", "", 422},
        BadRequest{"ZoneOutOfRange", "GET", "/api/v1/astro/panchang?lat=28&lon=77&tz=15", "", 422},
        BadRequest{"NoBody", "POST", kKundli, "", 400},
        BadRequest{"NotJson", "POST", kKundli, "name=Asha", 400},
        BadRequest{"NotAnObject", "POST", kKundli, R"(["1990-01-05"])", 400},
        BadRequest{"WrongType", "POST", kKundli, R"({"dob": "1990-01-05", "lat": true, "lon": 1})",
                   400},
        BadRequest{"KundliUnknownCity", "POST", kKundli,
                   R"({"dob": "1990-01-05", "city": "Gotham"})", 404},
        BadRequest{"HugeBody", "POST", kKundli,
                   R"({"dob": "1990-01-05", "name": ")" + std::string(2 << 20, 'a') + "\"}", 413},
        BadRequest{"NoDays", "GET", "/api/v1/astro/muhurta?days=0&city=Delhi", "", 422},
        BadRequest{"KundliByGet", "GET", kKundli, "", 405},
        BadRequest{"PanchangByPost", "POST", "/api/v1/astro/panchang", "{}", 405},
        BadRequest{"UnknownPath", "GET", "/api/v1/astro/nothing", "", 404},
        BadRequest{"PdfWithoutDob", "GET", kPdf + "kundli?name=Asha&city=Delhi", "", 400},
        BadRequest{"PdfImpossibleDate", "GET", kPdf + "kundli?dob=1990-02-30", "", 422},
        BadRequest{"PdfBadTime", "GET", kPdf + "life?dob=1990-01-05&tob=25:00", "", 422},
        BadRequest{"PdfUnknownCity", "GET", kPdf + "deep?dob=1990-01-05&city=Gotham", "", 404},
        BadRequest{"PdfLatitudeAlone", "GET", kPdf + "kundli?dob=1990-01-05&lat=28", "", 400},
        BadRequest{"PdfLongName", "GET",
                   kPdf + "kundli?dob=1990-01-05&name=" + std::string(201, 'a'), "", 422},
        BadRequest{"PdfYearOutOfRange", "GET", kPdf + "kundli?dob=1990-01-05&year=99999", "", 422},
        BadRequest{"PdfVarshaphalBeforeBirth", "GET", kPdf + "varshaphal?dob=1990-01-05&year=1989",
                   "", 422},
        BadRequest{"PdfUnknownKind", "GET", kPdf + "horoscope?dob=1990-01-05", "", 404},
        BadRequest{"PdfKindNamingAFile", "GET", kPdf + "..%2F..%2Fetc%2Fpasswd?dob=1990-01-05", "",
                   404},
        BadRequest{"PdfByPost", "POST", kPdf + "kundli", "{}", 405},
        BadRequest{"UnknownReportKind", "POST", "/api/v1/astro/report/horary",
                   R"({"dob": "1990-01-05"})", 404},
        BadRequest{"VarshaphalNoYear", "POST", "/api/v1/astro/varshaphal",
                   R"({"dob": "1990-01-05"})", 400},
        BadRequest{"VarshaphalBeforeBirth", "POST", "/api/v1/astro/varshaphal",
                   R"({"dob": "1990-01-05", "year": 1989})", 422},
        BadRequest{"VarshaphalAfterEphemeris", "POST", "/api/v1/astro/varshaphal",
                   R"({"dob": "1990-01-05", "year": 2399})", 422},
        BadRequest{"ReportBadDate", "POST", "/api/v1/astro/report/varga",
                   R"({"dob": "1990-02-30"})", 422}),
    [](const testing::TestParamInfo<BadRequest> &info) { return std::string(info.param.name); });

} // namespace
