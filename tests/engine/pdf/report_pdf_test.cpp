// The PDF reports, read back with poppler's tools the way a reader's viewer would read them.
#include "../http/running_server.h"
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::ordered_json;
using readings::Lang;

constexpr std::int64_t kNow = 1709274600; // 2024-03-01T06:30:00Z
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

class ReportPdf : public testing::Test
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

    static inline std::unique_ptr<astro::Ephemeris> ephemeris;
    RunningServer server{routes()};
};

const std::string kAsha = "name=Asha&dob=1990-01-05&tob=07:05&city=Delhi";

struct KindCase
{
    const char *kind;
    int minPages;
    int maxPages;
};

class EveryKind : public ReportPdf, public testing::WithParamInterface<KindCase>
{
};

// Each kind is a valid PDF with fonts embedded as subsets that holds the person, the key
// values of the same answer the screen shows, every planet of the chart and numbered pages.
TEST_P(EveryKind, IsAValidPdfWithThePersonAndTheAnswersKeyValues)
{
    const auto &c = GetParam();
    const auto pdf = served(c.kind, kAsha + "&lang=en");
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const int pages = pageCount(pdf);
    EXPECT_GE(pages, c.minPages);
    EXPECT_LE(pages, c.maxPages);

    const readings::BirthInput birth{"Asha", {1990, 1, 5}, 7, 5, kDelhi};
    const auto kundli = readings::kundliAnswer(*ephemeris, birth, Lang::En, kNow);
    const auto text = pdfText(pdf);
    for (const std::string &expected :
         {std::string("Asha"), std::string("05-01-1990"), std::string("07:05"),
          kundli["k"]["lagna"].get<std::string>(), kundli["k"]["moon_sign"].get<std::string>(),
          runningLord(kundli), std::string("28.6519° N, 77.2315° E"),
          std::string("Asia/Kolkata, UTC+05:30"), std::string("Lahiri"), std::string("Mean node"),
          std::string("Page 1 of " + std::to_string(pages)),
          std::string("Page " + std::to_string(pages) + " of " + std::to_string(pages)),
          std::string("Disclaimer")})
        EXPECT_NE(text.find(expected), std::string::npos) << c.kind << ": " << expected;
    for (const auto &[sign, labels] : kundli["k"]["by_sign"].items())
        for (const auto &label : labels)
            EXPECT_NE(text.find(label.get<std::string>()), std::string::npos)
                << c.kind << ": chart label " << label;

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

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         testing::Values(KindCase{"kundli", 2, 5}, KindCase{"life", 3, 7},
                                         KindCase{"deep", 3, 7}),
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

// Kinds whose answers the engine does not compute yet say so, before reading the query.
TEST_F(ReportPdf, PlannedKindsAreNotAvailableYet)
{
    for (const char *kind :
         {"varshaphal", "varga", "gochar", "medical", "wealth", "relationship", "spirituality"}) {
        const auto result = server.client().Get(std::string("/api/v1/astro/pdf/") + kind);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << kind;
        EXPECT_EQ(nlohmann::json::parse(result->body, nullptr, false)["detail"],
                  "This report is not available yet")
            << kind;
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
