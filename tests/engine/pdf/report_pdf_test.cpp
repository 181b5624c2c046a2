// The PDF reports, read back with poppler's tools the way a reader's viewer would read them.
#include "pdf_server_test.h"
#include "http/astro_routes.h"
#include "pdf/reports.h"
#include "poppler.h"
#include "readings/readings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::ordered_json;
using readings::Lang;

constexpr std::int64_t kNow = kServedNow;
const astro::Location kDelhi{28.6519, 77.2315, {"Asia/Kolkata", 0}, "Delhi"};

// Every Devanagari word of every text in the JSON.
std::set<std::string> devanagariWords(const ordered_json &json)
{
    std::set<std::string> words;
    if (json.is_string()) {
        // U+0900..U+097F: three bytes, E0 A4 80 .. E0 A5 BF.
        static const std::regex word("(?:\xE0[\xA4\xA5][\x80-\xBF])+");
        const auto text = json.get<std::string>();
        for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
            words.insert(it->str());
    } else if (json.is_structured()) {
        for (const auto &item : json)
            for (auto &w : devanagariWords(item))
                words.insert(w);
    }
    return words;
}

std::string runningLord(const ordered_json &kundli)
{
    for (const auto &d : kundli["k"]["dasha"])
        if (d["current"] == true)
            return d["lord"];
    return "";
}

class ReportPdf : public PdfServerTest
{
};

const std::string kAsha = "name=Asha&dob=1990-01-05&tob=07:05&city=Delhi";
const readings::BirthInput kAshaBirth{"Asha", {1990, 1, 5}, 7, 5, kDelhi};

using Texts = std::vector<std::string>;

// What the birth chart shows: the ascendant, the Moon sign, the running mahadasha and every
// planet label of the chart.
Texts chartValues(astro::Ephemeris &ephemeris)
{
    const auto kundli = readings::kundliAnswer(ephemeris, kAshaBirth, Lang::En, kNow);
    Texts out{kundli["k"]["lagna"], kundli["k"]["moon_sign"], runningLord(kundli)};
    for (const auto &[sign, labels] : kundli["k"]["by_sign"].items())
        for (const auto &label : labels)
            out.push_back(label);
    return out;
}

ordered_json reportR(astro::Ephemeris &ephemeris, const char *kind)
{
    return readings::reportAnswer(ephemeris, kind, kAshaBirth, Lang::En, kNow)["r"];
}

const ordered_json &varga(const ordered_json &r, const std::string &code)
{
    for (const auto &v : r["vargas"])
        if (v["code"] == code)
            return v;
    throw std::runtime_error("no " + code);
}

struct KindCase
{
    const char *kind;
    int minPages;
    int maxPages;
    bool birthChart; // the Kundli's chart and key facts are part of it (the screen shows them)
    // Values of the kind's own answer the document shows, for Asha at kNow.
    std::function<Texts(astro::Ephemeris &)> values = {};

    friend void PrintTo(const KindCase &c, std::ostream *os) { *os << c.kind; }
};

class EveryKind : public ReportPdf, public testing::WithParamInterface<KindCase>
{
};

// Each kind is a valid PDF with fonts embedded as subsets that holds the person, the key
// values of the same answer the screen shows and numbered pages.
TEST_P(EveryKind, IsAValidPdfWithThePersonAndTheAnswersKeyValues)
{
    const auto &c = GetParam();
    const auto pdf = served(c.kind, kAsha + "&lang=en");
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const int pages = pageCount(pdf);
    EXPECT_GE(pages, c.minPages);
    EXPECT_LE(pages, c.maxPages);

    const auto text = pdfText(pdf);
    for (const std::string &expected :
         {std::string("Asha"), std::string("05-01-1990"), std::string("07:05"),
          std::string("28.6519° N, 77.2315° E"), std::string("Asia/Kolkata, UTC+05:30"),
          std::string("Lahiri"), std::string("Mean node"),
          std::string("Page 1 of " + std::to_string(pages)),
          std::string("Page " + std::to_string(pages) + " of " + std::to_string(pages)),
          std::string("Disclaimer")})
        EXPECT_NE(text.find(expected), std::string::npos) << c.kind << ": " << expected;
    // Table cells and paragraphs wrap where the layout decides.
    const auto flat = withoutSpaces(text);
    Texts values = c.birthChart ? chartValues(*ephemeris) : Texts{};
    if (c.values)
        for (auto &v : c.values(*ephemeris))
            values.push_back(v);
    for (const auto &value : values) {
        ASSERT_FALSE(value.empty()) << c.kind;
        EXPECT_NE(flat.find(withoutSpaces(value)), std::string::npos) << c.kind << ": " << value;
    }

    const auto fonts = popplerOutput("pdffonts", pdf);
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    for (int row = 0; std::getline(lines, line); ++row) {
        if (row < 2 || line.empty())
            continue; // the heading and its rule
        ++listed;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos)
            << "not embedded as a subset: " << line;
    }
    EXPECT_GT(listed, 0) << fonts;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKind,
    testing::Values(
        KindCase{"kundli", 2, 5, true}, KindCase{"life", 3, 7, true},
        // The deep screen's blocks, without the chart it does not show.
        KindCase{"deep", 2, 5, false,
                 [](astro::Ephemeris &e) {
                     const auto r = readings::deepReportAnswer(e, kAshaBirth, Lang::En, kNow)["r"];
                     return Texts{r["mem"]["chart"]["lagna"], r["mem"]["chart"]["nakshatra"],
                                  r["reading"][0], r["rem"]["cards"][0]["mantra"],
                                  r["dasha"][0]["from"]};
                 }},
        // Without a year, the one running by the engine's clock.
        KindCase{"varshaphal", 3, 6, false,
                 [](astro::Ephemeris &e) {
                     const auto v =
                         readings::varshaphalAnswer(e, kAshaBirth, 2024, Lang::En, kNow)["v"];
                     return Texts{"Annual chart 2024",       v["varshesha"]["planet"],
                                  v["varsha_lagna"],         v["muntha_sign"],
                                  v["sahams"][0]["meaning"], v["mudda_dasha"][0]["why"]};
                 }},
        KindCase{"varga", 2, 5, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "varga");
                     return Texts{"Navamsa (D9) · Dasamsa (D10)", varga(r, "D9")["chart"]["lagna"],
                                  varga(r, "D60")["chart"]["lagna"], r["bala"][0]["band"],
                                  r["reading"][1]};
                 }},
        KindCase{"gochar", 2, 5, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "gochar");
                     return Texts{r["transits"][6]["sign"], r["transits"][6]["line"],
                                  r.contains("sade_sati") ? r["sade_sati"]["phase"] : "Not running",
                                  r["reading"][0]};
                 }},
        KindCase{"medical", 1, 6, false,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "medical");
                     return Texts{r["constitution"]["dominant"], r["afflicted"][0]["organ"],
                                  r["disease_houses"][0]["meaning"], r["varga_note"]["line"]};
                 }},
        KindCase{"wealth", 1, 6, false,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "wealth");
                     return Texts{r["band"], r["yogas"][0]["note"], r["karakas"][0]["role"],
                                  r["reading"][0]};
                 }},
        KindCase{"relationship", 1, 6, false,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "relationship");
                     return Texts{r["domains"][0]["name"], r["domains"][5]["improve"],
                                  r["focus"][0]["dharma"], r["band"]};
                 }},
        KindCase{"spirituality", 1, 6, false,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "spirituality");
                     return Texts{r["path"]["name"], r["ak_sign"], r["practices"][0],
                                  r["houses"][0]["meaning"]};
                 }}),
    [](const auto &info) { return std::string(info.param.kind); });

// "1990-01-05" as the documents print it.
std::string dayShown(const std::string &iso)
{
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4);
}

struct PaidCase
{
    const char *kind;
    const char *title;
    std::vector<std::string> vargas; // the divisional charts it draws

    friend void PrintTo(const PaidCase &c, std::ostream *os) { *os << c.kind; }
};

class PaidAgainstFree : public ReportPdf, public testing::WithParamInterface<PaidCase>
{
};

// The bought document is the longer one: the chart and planets, its divisional charts, every
// antardasha with its dates, each forecast year and every remedy card, none of which the
// screen's free PDF prints.
TEST_P(PaidAgainstFree, PaidHasTheTreeForecastVargasAndRemediesTheFreeOneLacks)
{
    const auto &c = GetParam();
    const auto free = served(c.kind, kAsha + "&lang=en");
    const auto paid = pdf::renderPaidReport(c.kind, *ephemeris, {.birth = kAshaBirth}, kNow);
    ASSERT_EQ(paid.rfind("%PDF-", 0), 0u);
    EXPECT_GE(pageCount(paid), pageCount(free) + 4) << c.kind;
    const auto freeText = withoutSpaces(pdfText(free));
    const auto paidText = withoutSpaces(pdfText(paid));

    Texts onlyPaid{c.title, "Rashi chart (D1)", "Vimshottari dashas with antardashas",
                   "Year-by-year forecast", "Remedies in full"};
    const auto tree = readings::forecastAnswer(*ephemeris, c.kind, kAshaBirth, Lang::En, kNow, 12);
    ASSERT_EQ(tree["tree"].size(), 9u);
    // The second antardasha of each mahadasha starts where no mahadasha does (the first
    // mahadasha of a life may be down to one).
    for (const auto &maha : tree["tree"]) {
        if (maha["antar"].size() < 2)
            continue;
        const auto &second = maha["antar"][1];
        onlyPaid.push_back(dayShown(second["start"]) + " " + dayShown(second["end"]));
    }
    ASSERT_EQ(tree["years"].size(), 12u);
    EXPECT_EQ(tree["years"][0]["year"], 2024);
    for (const auto &year : tree["years"]) {
        onlyPaid.push_back(std::to_string(year["year"].get<int>()) + " — " +
                           year["rating"].get<std::string>());
        onlyPaid.push_back(year["saturn"]);
        onlyPaid.push_back(year["lines"][0]);
    }
    const auto remedies = readings::remediesAnswer(*ephemeris, kAshaBirth, Lang::En, kNow);
    for (const auto &card : remedies["r"]["cards"])
        EXPECT_NE(paidText.find(withoutSpaces(card["deity"])), std::string::npos) << c.kind;
    for (const auto &text : onlyPaid) {
        EXPECT_NE(paidText.find(withoutSpaces(text)), std::string::npos) << c.kind << ": " << text;
        EXPECT_EQ(freeText.find(withoutSpaces(text)), std::string::npos) << c.kind << ": " << text;
    }
    for (const auto &code : c.vargas)
        EXPECT_NE(paidText.find("(" + code + ")"), std::string::npos) << c.kind << ": " << code;
}

INSTANTIATE_TEST_SUITE_P(
    Offers, PaidAgainstFree,
    testing::Values(PaidCase{"deep",
                             "Complete life report",
                             {"D1", "D2", "D3", "D4", "D7", "D9", "D10", "D12", "D16", "D20", "D24",
                              "D27", "D30", "D40", "D45", "D60"}},
                    PaidCase{"wealth", "Career and wealth report", {"D2", "D10"}},
                    PaidCase{"relationship", "Love and marriage report", {"D9", "D7"}},
                    PaidCase{"medical", "Health outlook report", {"D9", "D30"}}),
    [](const auto &info) { return std::string(info.param.kind); });

TEST_F(ReportPdf, PaidReportInHindiPrintsTheForecastsDevanagariWords)
{
    const readings::BirthInput birth{"आशा", {1990, 1, 5}, 7, 5, kDelhi};
    const auto text = withoutSpaces(pdfText(
        pdf::renderPaidReport("wealth", *ephemeris, {.birth = birth, .lang = Lang::Hi}, kNow)));
    const auto words = devanagariWords(
        readings::forecastAnswer(*ephemeris, "wealth", birth, Lang::Hi, kNow, 12)["years"]);
    ASSERT_GT(words.size(), 30u);
    for (const auto &word : words)
        EXPECT_NE(text.find(word), std::string::npos) << word;
    for (const char *label :
         {"करियरऔरधनरिपोर्ट", "विंशोत्तरीमहादशाऔरअंतर्दशा", "वर्षवारफलादेश", "संपूर्णउपाय"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
}

// Hindi is shaped by HarfBuzz; a wrong conjunct or matra, or glyphs without their text,
// would not extract as the words of the answer.
TEST_F(ReportPdf, HindiExtractsAsTheDevanagariWordsOfTheAnswers)
{
    const readings::BirthInput birth{"आशा", {1990, 1, 5}, 7, 5, kDelhi};
    auto kundli = readings::kundliAnswer(*ephemeris, birth, Lang::Hi, kNow);
    // The PDF prints the span the birth time holds in, not every change around it.
    kundli["k"].erase("birth_time");
    const auto kundliText = withoutSpaces(pdfText(served(
        "kundli", "name=%E0%A4%86%E0%A4%B6%E0%A4%BE&dob=1990-01-05&tob=07:05&city=Delhi&lang=hi")));
    const auto words = devanagariWords(kundli);
    ASSERT_GT(words.size(), 40u);
    for (const auto &word : words)
        EXPECT_NE(kundliText.find(word), std::string::npos) << "kundli: " << word;
    for (const char *label :
         {"जन्मकुंडली", "लग्न", "चंद्रराशि", "वर्तमानमहादशा", "कुंडलीमान्य", "पृष्ठ1/"})
        EXPECT_NE(kundliText.find(label), std::string::npos) << label;

    const auto deep = readings::deepReportAnswer(*ephemeris, birth, Lang::Hi, kNow);
    const auto lifeText = withoutSpaces(pdfText(served(
        "life", "name=%E0%A4%86%E0%A4%B6%E0%A4%BE&dob=1990-01-05&tob=07:05&city=Delhi&lang=hi")));
    for (const auto &word : devanagariWords(deep["r"]["reading"]))
        EXPECT_NE(lifeText.find(word), std::string::npos) << "life reading: " << word;

    const auto annual = readings::varshaphalAnswer(*ephemeris, birth, 2025, Lang::Hi, kNow);
    const auto annualText = withoutSpaces(pdfText(served(
        "varshaphal",
        "name=%E0%A4%86%E0%A4%B6%E0%A4%BE&dob=1990-01-05&tob=07:05&city=Delhi&lang=hi&year=2025")));
    const auto annualWords = devanagariWords(annual);
    ASSERT_GT(annualWords.size(), 40u);
    for (const auto &word : annualWords)
        EXPECT_NE(annualText.find(word), std::string::npos) << "varshaphal: " << word;
    for (const char *label : {"वर्षफल2025", "मुंथा", "पंचाधिकारी", "मुद्दादशा"})
        EXPECT_NE(annualText.find(label), std::string::npos) << label;
}

// The title block says what the chart was cast for: a place by coordinates with its own
// offset, and what stood in for a missing time.
TEST_F(ReportPdf, TitleBlockNamesCoordinatesZoneAndStandIns)
{
    const auto text = pdfText(
        served("kundli", "name=Ravi&dob=1985-07-21&lat=-33.87&lon=151.21&tz=10&place=Sydney"));
    for (const char *expected : {"Ravi", "21-07-1985", "12:00 (not given; 12:00 noon is used)",
                                 "Sydney", "33.8700° S, 151.2100° E", "UTC+10:00"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// The annual chart is of the year asked for, and none before the birth year.
TEST_F(ReportPdf, VarshaphalIsOfTheYearAskedFor)
{
    const auto v = readings::varshaphalAnswer(*ephemeris, kAshaBirth, 2031, Lang::En, kNow)["v"];
    const auto text = withoutSpaces(pdfText(served("varshaphal", kAsha + "&year=2031")));
    for (const std::string &expected :
         {std::string("Annualchart2031"), withoutSpaces(v["yearly_text"].get<std::string>())})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("Annualchart2024"), std::string::npos);

    const auto early = server.client().Get("/api/v1/astro/pdf/varshaphal?" + kAsha + "&year=1989");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 422);
}

// The annual chart's first page is filled: the year's sentence and the officers follow the
// facts there when the chart would not fit below them, and the chart keeps its heading and
// legend on one page, in either language.
TEST_F(ReportPdf, VarshaphalFillsItsFirstPageAndKeepsTheChartWithItsHeading)
{
    for (const auto lang : {Lang::En, Lang::Hi}) {
        const pdf::ReportInput input{.birth = kAshaBirth, .lang = lang, .year = 2031};
        const auto pdf = pdf::renderReport("varshaphal", *ephemeris, input, kNow);
        const bool hi = lang == Lang::Hi;
        auto page = [&pdf](int n) {
            return withoutSpaces(popplerOutput("pdftotext -enc UTF-8 -f " + std::to_string(n) +
                                                   " -l " + std::to_string(n),
                                               pdf, "-"));
        };
        const auto first = page(1);
        EXPECT_NE(first.find(withoutSpaces(hi ? "पंचाधिकारी" : "The five officers")),
                  std::string::npos)
            << first;
        const std::string heading = withoutSpaces(hi ? "वर्ष कुंडली 2031" : "Annual chart 2031");
        const std::string legend = withoutSpaces(hi ? "दक्षिण भारतीय शैली" : "South Indian style");
        bool together = false;
        for (int n = 1; n <= pageCount(pdf); ++n) {
            const auto text = page(n);
            together = together || (text.find(heading) != std::string::npos &&
                                    text.find(legend) != std::string::npos);
        }
        EXPECT_TRUE(together);
    }
}

// Reports render on the server's worker threads at the same time; each keeps its own Cairo
// and Pango objects, so concurrent documents come out whole and alike.
TEST_F(ReportPdf, ConcurrentRendersGiveTheSameDocument)
{
    const pdf::ReportInput input{.birth = {"Asha", {1990, 1, 5}, 7, 5, kDelhi}, .lang = Lang::Hi};
    std::vector<std::future<std::string>> renders;
    for (int i = 0; i < 4; ++i)
        renders.push_back(std::async(std::launch::async, [&input] {
            return pdf::renderReport("life", *ephemeris, input, kNow);
        }));
    std::vector<std::string> texts;
    for (auto &render : renders)
        texts.push_back(pdfText(render.get()));
    ASSERT_FALSE(texts.front().empty());
    for (const auto &text : texts)
        EXPECT_EQ(text, texts.front());
}

} // namespace
