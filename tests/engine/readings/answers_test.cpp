// The answers carry every key the client's screens read, with the types they read, and
// their flags follow the clock given.
#include "astro/dates.h"
#include "astro/ephemeris.h"
#include "engine/astro/swetest_runner.h"
#include "readings/readings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

using nlohmann::ordered_json;
using readings::Lang;

const astro::Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};
constexpr std::int64_t kNow = 1730440000; // 2024-11-01 11:16:40 IST, in Rahu Kaal

astro::Ephemeris &ephemeris()
{
    static astro::Ephemeris e;
    return e;
}

bool isPair(const ordered_json &v)
{
    return v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_string();
}

// Julian day (UT) of an Indian wall-clock time (UTC + 5:30).
double istJd(const astro::LocalDate &date, int hour, int minute, int second = 0)
{
    return astro::jdFromUnix(static_cast<double>(astro::daysFromCivil(date) * 86400 + hour * 3600 +
                                                 minute * 60 + second - 19800));
}

// Moon − Sun from swetest: the angle whose twelve-degree steps are the tithis.
double elongation(double jd)
{
    const auto sunMoon = swetest::longitudes(jd, "01");
    return std::fmod(sunMoon[1] - sunMoon[0] + 360.0, 360.0);
}

// An instant as the engine shows it in India: HH:MM, rounded to the minute.
std::string istClock(double jd)
{
    const auto minutes = std::lround((astro::unixFromJd(jd) + 19800) / 60.0);
    char text[8];
    std::snprintf(text, sizeof text, "%02ld:%02ld", (minutes / 60) % 24, minutes % 60);
    return text;
}

int countCurrent(const ordered_json &list)
{
    int n = 0;
    for (const auto &item : list)
        n += item.at("current").get<bool>();
    return n;
}

TEST(PanchangAnswer, HasEveryKeyTheDayScreenReads)
{
    const auto a = readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, Lang::En, kNow);
    const auto &p = a.at("p");
    for (const char *key : {"vara", "tithi", "nakshatra", "yoga", "karana", "sunrise", "sunset",
                            "moon_sign", "sun_sign"})
        EXPECT_TRUE(p.at(key).is_string()) << key;
    EXPECT_EQ(p["vara"], "Friday");
    for (const char *key : {"abhijit", "pradosh", "rahu_kaal", "yamaganda", "gulika"})
        EXPECT_TRUE(isPair(p.at(key))) << key;
    EXPECT_TRUE(p.at("dur_muhurtam").is_string() || isPair(p.at("dur_muhurtam")));
    EXPECT_TRUE(p.at("varjyam").is_null() || isPair(p.at("varjyam")) ||
                p.at("varjyam").is_string());
    const auto &nak = p.at("nak_now");
    for (const char *key : {"name", "start", "end", "next"})
        EXPECT_TRUE(nak.at(key).is_string()) << key;
    EXPECT_TRUE(nak.at("pada").is_number_integer());
    EXPECT_TRUE(p.at("festivals").is_array());

    // Now falls in Rahu Kaal: the verdict of the running hora is not good
    const auto &m = p.at("muhurta");
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["band"], "red");
    bool kaal = false;
    for (const auto &f : m.at("factors")) {
        EXPECT_TRUE(f.at("kind").is_string() && f.at("val").is_string() &&
                    f.at("good").is_boolean());
        kaal = kaal || (f["kind"] == "kaal" && f["good"] == false);
    }
    EXPECT_TRUE(kaal);

    const auto &slots = p.at("muhurta_slots");
    ASSERT_EQ(slots.size(), 24u);
    for (const auto &s : slots) {
        for (const char *key : {"from", "to", "band", "phase", "verdict", "lord"})
            EXPECT_TRUE(s.at(key).is_string()) << key;
        EXPECT_TRUE(std::set<std::string>({"green", "amber", "orange", "red"})
                        .count(s["band"].get<std::string>()));
    }
    EXPECT_EQ(countCurrent(slots), 1);
    for (const auto &w : p.at("muhurta_next"))
        for (const char *key : {"from", "to", "verdict", "lord"})
            EXPECT_TRUE(w.at(key).is_string()) << key;

    EXPECT_EQ(p.at("choghadiya").size(), 8u);
    EXPECT_EQ(p.at("choghadiya_night").size(), 8u);
    EXPECT_EQ(countCurrent(p["choghadiya"]) + countCurrent(p["choghadiya_night"]), 1);
    EXPECT_EQ(p.at("horas").size(), 24u);
    EXPECT_EQ(countCurrent(p["horas"]), 1);
    EXPECT_EQ(p["horas"][0]["lord"], "Venus"); // Friday's first hora
    const auto &lagna = p.at("lagna_tl");
    ASSERT_GE(lagna.size(), 12u);
    EXPECT_EQ(countCurrent(lagna), 1);
    for (std::size_t i = 1; i < lagna.size(); ++i)
        EXPECT_EQ(lagna[i]["from"], lagna[i - 1]["to"]); // the timeline has no gaps

    const auto &cal = a.at("cal");
    EXPECT_EQ(cal["year"], 2024);
    EXPECT_EQ(cal["month"], 11);
    EXPECT_EQ(cal["month_name"], "November");
    EXPECT_EQ(cal["lead"], 5); // 1 November 2024 was a Friday
    ASSERT_EQ(cal.at("days").size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        const auto &d = cal["days"][i];
        EXPECT_EQ(d["day"], static_cast<int>(i) + 1);
        EXPECT_EQ(d["sel"], i == 0);
        EXPECT_EQ(d["today"], i == 0);
        EXPECT_TRUE(d.at("moon").is_string() && d.at("tnum").is_number_integer() &&
                    d.at("festivals").is_array());
    }
    EXPECT_EQ(cal["days"][0]["tnum"], 30); // Amavasya
    // Kartika Purnima (Guru Nanak Jayanti) was kept on 15 November 2024; full moon 21:28 UT.
    EXPECT_EQ(cal["days"][14]["tnum"], 15);
}

// The end times shown come from swetest: the new moon that ends Amavasya falls in the minute
// shown (it is also the published new moon, 2024-11-01 12:47 UT), the Moon leaves Swati
// (200° sidereal) in the minute shown, and Rahu Kaal is Friday's fourth eighth of swetest's
// day from sunrise to sunset.
TEST(PanchangAnswer, EndTimesAndRahuKaalMatchSwetest)
{
    const auto a = readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, Lang::En, kNow);
    const auto &p = a.at("p");

    const double newMoon = istJd({2024, 11, 1}, 18, 17);
    EXPECT_GT(elongation(newMoon - 30 / 86400.0), 359.0);
    EXPECT_LT(elongation(newMoon + 30 / 86400.0), 1.0);
    EXPECT_EQ(p["tithi"], "Amavasya upto 18:17, then Shukla Pratipada");

    const double swatiEnds = istJd({2024, 11, 2}, 3, 31);
    EXPECT_LT(swetest::longitudes(swatiEnds - 30 / 86400.0, "1")[0], 200.0);
    EXPECT_GE(swetest::longitudes(swatiEnds + 30 / 86400.0, "1")[0], 200.0);
    EXPECT_EQ(p["nakshatra"], "Swati upto 03:31, 2 Nov, then Vishakha");

    const auto sun = swetest::sunRiseSet(istJd({2024, 11, 1}, 0, 0), kDelhi.latitude,
                                         kDelhi.longitude, "-disccenter -norefrac");
    const double eighth = (sun.set - sun.rise) / 8;
    EXPECT_EQ(p["rahu_kaal"], ordered_json::array({istClock(sun.rise + 3 * eighth),
                                                   istClock(sun.rise + 4 * eighth)}));
}

TEST(PanchangAnswer, OtherDaysHaveNoRunningVerdictAndNoCurrentFlags)
{
    const auto a = readings::panchangAnswer(ephemeris(), {2024, 11, 20}, kDelhi, Lang::En, kNow);
    const auto &p = a.at("p");
    EXPECT_TRUE(p.at("muhurta").is_null());
    for (const char *key : {"muhurta_slots", "choghadiya", "choghadiya_night", "horas", "lagna_tl"})
        EXPECT_EQ(countCurrent(p.at(key)), 0) << key;
    EXPECT_EQ(a["cal"]["days"][19]["sel"], true);
    EXPECT_EQ(a["cal"]["days"][0]["today"], true);
    EXPECT_EQ(a["cal"]["days"][19]["today"], false);
}

// The almanac day runs from sunrise to sunrise: at 00:24 today's page still judges the
// moment, on yesterday's almanac day, until today's sunrise; by day it names today.
TEST(PanchangAnswer, BeforeSunriseTheDayBeforeJudgesTheMoment)
{
    const auto afterMidnight =
        static_cast<std::int64_t>(std::llround(astro::unixFromJd(istJd({2024, 11, 2}, 0, 24))));
    const auto a =
        readings::panchangAnswer(ephemeris(), {2024, 11, 2}, kDelhi, Lang::En, afterMidnight);
    const auto &p = a.at("p");
    const auto &m = p.at("muhurta");
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["day"], "2024-11-01");
    EXPECT_EQ(m["at"], "00:24");
    // It holds at most until this date's sunrise, when today's almanac day begins.
    const auto sunrise = swetest::sunRiseSet(istJd({2024, 11, 2}, 0, 0), kDelhi.latitude,
                                             kDelhi.longitude, "-disccenter -norefrac");
    EXPECT_LE(m["until_ts"].get<std::int64_t>(),
              std::llround(astro::unixFromJd(sunrise.rise)) + 60);
    EXPECT_GT(m["until_ts"].get<std::int64_t>(), afterMidnight);
    // Today's own hours have not begun yet.
    EXPECT_EQ(countCurrent(p.at("muhurta_slots")), 0);
    for (const auto &w : p.at("muhurta_next"))
        EXPECT_TRUE(w.at("from").is_string() && w.at("lord").is_string());

    // The day before, asked for at the same moment, judges it the same way.
    const auto before =
        readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, Lang::En, afterMidnight);
    EXPECT_EQ(before["p"]["muhurta"]["day"], "2024-11-01");
    EXPECT_EQ(before["p"]["muhurta"]["verdict"], m["verdict"]);
    EXPECT_EQ(before["p"]["muhurta"]["until_ts"], m["until_ts"]);

    // By day the moment is judged on the date asked for.
    const auto byDay = readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, Lang::En, kNow);
    EXPECT_EQ(byDay["p"]["muhurta"]["day"], "2024-11-01");
}

TEST(PanchangAnswer, HindiNamesTheLimbsAndKeepsClientKeysEnglish)
{
    const auto a = readings::panchangAnswer(ephemeris(), {2024, 11, 1}, kDelhi, Lang::Hi, kNow);
    const auto &p = a.at("p");
    EXPECT_EQ(p["tithi"], "अमावस्या 18:17 तक, फिर शुक्ल प्रतिपदा");
    EXPECT_EQ(p["moon_sign"], "तुला");
    EXPECT_EQ(p["vara"], "Friday");                // translated by the client
    EXPECT_EQ(p["horas"][0]["lord"], "Venus");     // idem
    EXPECT_EQ(a["cal"]["month_name"], "November"); // idem
}

TEST(PanchangAnswer, SummerTimeAndTheSouthernHemisphereShowLocalClockTimes)
{
    // Helsinki in July is UTC+3 and Sydney in January UTC+11: sunrise near 04:00 and 06:00
    const astro::Location helsinki{60.1699, 24.9384, {"Europe/Helsinki", 0}, "Helsinki"};
    const astro::Location sydney{-33.8688, 151.2093, {"Australia/Sydney", 0}, "Sydney"};
    const auto h = readings::panchangAnswer(ephemeris(), {2024, 7, 1}, helsinki, Lang::En, kNow);
    const auto s = readings::panchangAnswer(ephemeris(), {2024, 1, 15}, sydney, Lang::En, kNow);
    EXPECT_EQ(h["p"]["sunrise"].get<std::string>().substr(0, 3), "04:");
    EXPECT_EQ(h["p"]["sunset"].get<std::string>().substr(0, 3), "22:");
    EXPECT_EQ(s["p"]["sunrise"].get<std::string>().substr(0, 3), "06:");
    EXPECT_EQ(s["p"]["sunset"].get<std::string>().substr(0, 3), "20:");
}

TEST(PanchangAnswer, PolarDayStillAnswersWithStandInTimes)
{
    const astro::Location tromso{69.65, 18.96, {"Europe/Oslo", 0}, "Tromsø"};
    const auto a = readings::panchangAnswer(ephemeris(), {2024, 6, 21}, tromso, Lang::En, kNow);
    EXPECT_EQ(a["p"]["sunrise"], "06:00");
    EXPECT_TRUE(a["p"].contains("note"));
    EXPECT_EQ(a["p"]["horas"].size(), 24u);
}

TEST(KundliAnswer, ChartFactsDoshasAndDashas)
{
    const readings::BirthInput birth{"Asha", {1990, 1, 5}, 7, 5, kDelhi};
    const auto a = readings::kundliAnswer(ephemeris(), birth, Lang::En, kNow);
    const auto &k = a.at("k");
    const double born = istJd({1990, 1, 5}, 7, 5);
    const int rising =
        static_cast<int>(swetest::ascendant(born, kDelhi.latitude, kDelhi.longitude) / 30);
    const int moonSign = static_cast<int>(swetest::longitudes(born, "1")[0] / 30);
    EXPECT_EQ(rising, 8);    // Dhanu rising at 07:05 in Delhi, by swetest
    EXPECT_EQ(moonSign, 11); // Moon in Meena
    EXPECT_EQ(k["lagna_i"], rising);
    EXPECT_EQ(k["moon_sign_i"], moonSign);
    EXPECT_EQ(k["rashi_short"].size(), 12u);
    EXPECT_TRUE(k.at("lagna_deg").is_number());
    for (const char *key : {"lagna", "moon_sign", "sun_sign", "nakshatra"})
        EXPECT_TRUE(k.at(key).is_string()) << key;
    for (const char *key : {"manglik", "kaal_sarp", "sade_sati"})
        EXPECT_TRUE(k.at("doshas").at(key).is_boolean()) << key;
    // Saturn in Kumbha (late 2024) is the 12th from Meena
    EXPECT_EQ(k["doshas"]["sade_sati"], true);

    const auto &planets = k.at("planets");
    ASSERT_EQ(planets.size(), 9u);
    const char *names[] = {"Sun",   "Moon",   "Mars", "Mercury", "Jupiter",
                           "Venus", "Saturn", "Rahu", "Ketu"};
    int placed = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        const auto &p = planets[i];
        EXPECT_EQ(p["name"], names[i]);
        EXPECT_TRUE(p.at("retro").is_boolean() && p.at("deg").is_number() &&
                    p.at("house").is_number_integer());
        const int sign = p.at("sign_i");
        EXPECT_EQ(p["house"], (sign - 8 + 12) % 12 + 1);
        // every planet appears in by_sign under its sign
        const auto &cell = k.at("by_sign").at(std::to_string(sign));
        placed += std::count_if(cell.begin(), cell.end(), [&](const ordered_json &l) {
                      return l.get<std::string>().rfind(std::string(names[i]).substr(0, 2), 0) == 0;
                  }) > 0;
    }
    EXPECT_EQ(placed, 9);
    // Ketu opposite Rahu
    EXPECT_EQ((planets[8]["sign_i"].get<int>() - planets[7]["sign_i"].get<int>() + 12) % 12, 6);

    const auto &dasha = k.at("dasha");
    ASSERT_EQ(dasha.size(), 9u);
    EXPECT_EQ(dasha[0]["lord"], "Mercury"); // Revati is Mercury's nakshatra
    EXPECT_EQ(dasha[0]["start"], "1990-01-05");
    int current = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        current += dasha[i]["current"].get<bool>();
        if (i > 0) {
            EXPECT_EQ(dasha[i]["start"], dasha[i - 1]["end"]);
        }
    }
    EXPECT_EQ(current, 1);
    ASSERT_FALSE(k.at("remedies").empty());
    for (const auto &r : k["remedies"])
        EXPECT_TRUE(r.at("title").is_string() && r.at("detail").is_string());
}

TEST(MuhurtaAnswer, RowsBestFirstWithTheKeysTheFinderReads)
{
    const auto a =
        readings::muhurtaAnswer(ephemeris(), "marriage", {2024, 11, 1}, 15, kDelhi, Lang::En, kNow);
    ASSERT_GE(a.at("activities").size(), 8u);
    for (const auto &act : a["activities"])
        for (const char *key : {"key", "icon", "label", "note"})
            EXPECT_TRUE(act.at(key).is_string()) << key;
    const auto &rows = a.at("rows");
    ASSERT_EQ(rows.size(), 15u);
    std::set<std::string> dates;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        for (const char *key : {"date", "vara", "band", "color", "tithi", "nakshatra", "yoga"})
            EXPECT_TRUE(r.at(key).is_string()) << key;
        EXPECT_TRUE(r.at("score").is_number_integer());
        if (i > 0) {
            EXPECT_GE(rows[i - 1]["score"].get<int>(), r["score"].get<int>());
        }
        EXPECT_FALSE(r.at("reasons").empty());
        if (r["vara"] == "Wednesday") {
            EXPECT_FALSE(r.contains("abhijit"));
        }
        for (const auto &w : r.at("avoid"))
            EXPECT_TRUE(w.at("name").is_string() && w.at("from").is_string() &&
                        w.at("to").is_string());
        dates.insert(r["date"].get<std::string>());
    }
    EXPECT_EQ(dates.size(), 15u);
    // the scores come from the rules: the same span scored for travel differs somewhere
    const auto travel =
        readings::muhurtaAnswer(ephemeris(), "travel", {2024, 11, 1}, 15, kDelhi, Lang::En, kNow);
    EXPECT_NE(travel["rows"], rows);
    const auto unknown = readings::muhurtaAnswer(ephemeris(), "moon-landing", {2024, 11, 1}, 3,
                                                 kDelhi, Lang::En, kNow);
    EXPECT_EQ(unknown["activity"], "general");
}

} // namespace

namespace {

readings::BirthInput birthOn(int year, int month, int day, int hour)
{
    return {.name = "Asha", .date = {year, month, day}, .hour = hour, .place = kDelhi};
}

} // namespace

// The annual chart quotes the year lord's strength once: the sentence says the same number the
// strength rows carry, rounded once.
TEST(VarshaphalAnswer, TheYearLordsStrengthReadsTheSameEverywhere)
{
    for (const auto &[birth, year] :
         {std::pair{birthOn(1990, 1, 5, 7), 2024}, std::pair{birthOn(1985, 8, 20, 22), 2026},
          std::pair{birthOn(2001, 3, 14, 12), 2025}}) {
        const auto v = readings::varshaphalAnswer(ephemeris(), birth, year, Lang::En, kNow)["v"];
        const double total = v["varshesha"]["bala"]["total"].get<double>();
        const auto text = v["yearly_text"].get<std::string>();
        const auto at = text.find("with strength ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(std::stod(text.substr(at + 14)), total) << text;
        EXPECT_EQ(std::round(total * 10), total * 10) << total; // one decimal, no more
        for (const auto &o : v["officers"])
            if (o["planet"] == v["varshesha"]["planet"]) {
                EXPECT_EQ(o["bala"]["total"], v["varshesha"]["bala"]["total"]);
            }
    }
}

// Counts agree with their nouns and verbs in every reading a report writes: never
// "1 of the nine planets are", "0 of the …" or "1 planets need".
TEST(ReportReadings, CountsAgreeWithTheirWords)
{
    const std::regex wrong(
        R"((\b1 of the [a-z0-9, ]+ (are|touch)\b)|(\b0 of\b)|(\b1 [a-z]+s need\b))");
    int readingsSeen = 0;
    for (const auto &birth : {birthOn(1990, 1, 5, 7), birthOn(1985, 8, 20, 22),
                              birthOn(2001, 3, 14, 12), birthOn(1972, 11, 2, 4)})
        for (const char *kind : {"gochar", "medical", "wealth", "relationship", "spirituality"})
            for (std::int64_t now : {kNow, kNow + 90 * 86400, kNow + 400 * 86400}) {
                const auto r = readings::reportAnswer(ephemeris(), kind, birth, Lang::En, now)["r"];
                for (const auto &line : r["reading"]) {
                    const auto text = line.get<std::string>();
                    EXPECT_FALSE(std::regex_search(text, wrong)) << kind << ": " << text;
                    ++readingsSeen;
                }
            }
    EXPECT_GT(readingsSeen, 0);
}

namespace {

TEST(KundliAnswer, BirthTimeSaysHowLongEachValueHoldsAndWhatChangesAround)
{
    const readings::BirthInput birth{"Asha", {1990, 1, 5}, 7, 5, kDelhi};
    const auto k = readings::kundliAnswer(ephemeris(), birth, Lang::En, kNow, 90).at("k");
    const auto &b = k.at("birth_time");
    EXPECT_EQ(b["born_at"], "1990-01-05T07:05:00");
    const std::vector<std::string> keys = {"lagna",     "navamsa_lagna", "moon_sign", "nakshatra",
                                           "pada",      "mahadasha",     "antardasha"};
    ASSERT_EQ(b.at("values").size(), keys.size());
    double latestBefore = -1e9;
    double earliestAfter = 1e9;
    bool anySensitive = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto &v = b["values"][i];
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(v["key"], keys[i]);
        const double before = v.at("before").at("minutes");
        const double after = v.at("after").at("minutes");
        EXPECT_LT(before, 0);
        EXPECT_GT(after, 0);
        EXPECT_NE(v["before"]["value"], v["value"]);
        EXPECT_NE(v["after"]["value"], v["value"]);
        EXPECT_EQ(v["sensitive"].get<bool>(), -before <= 5 || after <= 5);
        anySensitive |= v["sensitive"].get<bool>();
        latestBefore = std::max(latestBefore, before);
        earliestAfter = std::min(earliestAfter, after);
    }
    // The chart's own words agree with its facts beside them.
    EXPECT_EQ(b["values"][0]["value"], k["lagna"]);
    EXPECT_EQ(b["values"][2]["value"], k["moon_sign"]);
    EXPECT_EQ(b["values"][5]["value"], k["dasha"][0]["lord"]);
    // The chart holds between the latest change before the birth and the earliest after it.
    EXPECT_DOUBLE_EQ(b["holds_from"]["minutes"].get<double>(), latestBefore);
    EXPECT_DOUBLE_EQ(b["holds_to"]["minutes"].get<double>(), earliestAfter);
    EXPECT_EQ(b["sensitive"].get<bool>(), anySensitive);

    EXPECT_EQ(b["span_minutes"], 90);
    double last = -91;
    int lagnaChanges = 0;
    for (const auto &c : b.at("changes")) {
        const double minutes = c.at("minutes");
        EXPECT_GE(minutes, last);
        EXPECT_LE(std::abs(minutes), 90.0);
        EXPECT_NE(c["from"], c["to"]);
        last = minutes;
        lagnaChanges += c["key"] == "lagna";
    }
    // Dhanu rises slowly in the morning, but in three hours the ascendant moves on a sign.
    EXPECT_GE(lagnaChanges, 1);

    // Without a birth time (noon stands in) there is no moment to be sure of.
    readings::BirthInput noTime = birth;
    noTime.timeGiven = false;
    EXPECT_FALSE(readings::kundliAnswer(ephemeris(), noTime, Lang::En, kNow).at("k").contains(
        "birth_time"));
}

} // namespace
