// The PDF reports, read back with poppler's tools the way a reader's viewer would read them.
#include "../http/astro_server_test.h"
#include "http/astro_routes.h"
#include "pdf/reports.h"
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

// A poppler tool's standard output for the document; `after` follows the file's name.
std::string popplerOutput(const std::string &tool, const std::string &pdf,
                          const std::string &after = "")
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("rader-pdf-test-" + std::to_string(::getpid()) + "-" +
                       std::to_string(std::hash<std::string>{}(pdf)) + ".pdf");
    std::ofstream(path, std::ios::binary) << pdf;
    std::string out;
    if (FILE *pipe = ::popen((tool + " '" + path.string() + "' " + after + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    std::filesystem::remove(path);
    return out;
}

std::string pdfText(const std::string &pdf)
{
    return popplerOutput("pdftotext -enc UTF-8 -nopgbrk", pdf, "-");
}

int pageCount(const std::string &pdf)
{
    std::smatch match;
    const auto info = popplerOutput("pdfinfo", pdf);
    return std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(match[1])
                                                                           : 0;
}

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

// pdftotext guesses word gaps from glyph positions and puts a space after some marks drawn
// above their base ("दे ने"); the characters and their order are what the shaping decides.
std::string withoutSpaces(std::string text)
{
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

std::string runningLord(const ordered_json &kundli)
{
    for (const auto &d : kundli["k"]["dasha"])
        if (d["current"] == true)
            return d["lord"];
    return "";
}

class ReportPdf : public AstroServerTest
{
protected:
    // The PDF the engine serves for the query, after checking it is served as one.
    std::string served(const std::string &kind, const std::string &query)
    {
        const auto result = server.client().Get("/api/v1/astro/pdf/" + kind + "?" + query);
        EXPECT_TRUE(result);
        if (!result)
            return "";
        EXPECT_EQ(result->status, 200) << result->body.substr(0, 300);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/pdf");
        return result->body;
    }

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
    bool birthChart; // the Kundli's chart and key facts are part of it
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
        KindCase{"kundli", 2, 5, true}, KindCase{"life", 3, 7, true}, KindCase{"deep", 3, 7, true},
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
        KindCase{"medical", 2, 6, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "medical");
                     return Texts{r["constitution"]["dominant"], r["afflicted"][0]["organ"],
                                  r["disease_houses"][0]["meaning"], r["varga_note"]["line"]};
                 }},
        KindCase{"wealth", 2, 6, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "wealth");
                     return Texts{r["band"], r["yogas"][0]["note"], r["karakas"][0]["role"],
                                  r["reading"][0]};
                 }},
        KindCase{"relationship", 2, 6, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "relationship");
                     return Texts{r["domains"][0]["name"], r["domains"][5]["improve"],
                                  r["focus"][0]["dharma"], r["band"]};
                 }},
        KindCase{"spirituality", 2, 6, true,
                 [](astro::Ephemeris &e) {
                     const auto r = reportR(e, "spirituality");
                     return Texts{r["path"]["name"], r["ak_sign"], r["practices"][0],
                                  r["houses"][0]["meaning"]};
                 }}),
    [](const auto &info) { return std::string(info.param.kind); });

// Hindi is shaped by HarfBuzz; a wrong conjunct or matra, or glyphs without their text,
// would not extract as the words of the answer.
TEST_F(ReportPdf, HindiExtractsAsTheDevanagariWordsOfTheAnswers)
{
    const readings::BirthInput birth{"आशा", {1990, 1, 5}, 7, 5, kDelhi};
    const auto kundli = readings::kundliAnswer(*ephemeris, birth, Lang::Hi, kNow);
    const auto kundliText = withoutSpaces(pdfText(served(
        "kundli", "name=%E0%A4%86%E0%A4%B6%E0%A4%BE&dob=1990-01-05&tob=07:05&city=Delhi&lang=hi")));
    const auto words = devanagariWords(kundli);
    ASSERT_GT(words.size(), 40u);
    for (const auto &word : words)
        EXPECT_NE(kundliText.find(word), std::string::npos) << "kundli: " << word;
    for (const char *label : {"जन्मकुंडली", "लग्न", "चंद्रराशि", "वर्तमानमहादशा", "पृष्ठ1/"})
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
