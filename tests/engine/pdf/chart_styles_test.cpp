// The three chart styles of the PDFs: each draws its own shape, puts the ascendant where the
// style does, and the PDF links choose the style with "chart_style".
#include "pdf_server_test.h"
#include "pdf/chart.h"
#include "poppler.h"
#include "readings/readings.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace {

using pdf::ChartStyle;

constexpr int kSide = 400;

struct Surface
{
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide + 40), cairo_surface_destroy};
};

// The chart drawn on white, without planets or sign names, so only its lines and marks show.
Surface drawn(ChartStyle style, int lagna)
{
    Surface out;
    cairo_t *cr = cairo_create(out.surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    pdf::drawChart(cr, {.lagna = lagna}, kSide, style);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface.get());
    return out;
}

// The pixel's colour at a point given in fractions of the side, as 0xRRGGBB.
std::uint32_t pixel(const Surface &s, double x, double y)
{
    auto *data = cairo_image_surface_get_data(s.surface.get());
    const int stride = cairo_image_surface_get_stride(s.surface.get());
    const int px = std::clamp(int(std::lround(x * kSide)), 0, kSide - 1);
    const int py = std::clamp(int(std::lround(y * kSide)), 0, kSide - 1);
    return reinterpret_cast<const std::uint32_t *>(data + py * stride)[px] & 0xFFFFFF;
}

// A line passes here: the darkest pixel around the point is far from white and the tint.
bool inked(const Surface &s, double x, double y)
{
    double darkest = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t c = pixel(s, x + dx / double(kSide), y + dy / double(kSide));
            const double l =
                (0.2126 * ((c >> 16) & 0xFF) + 0.7152 * ((c >> 8) & 0xFF) + 0.0722 * (c & 0xFF)) /
                255;
            darkest = std::min(darkest, l);
        }
    return darkest < 0.9;
}

// The same four points in each style: near the top-left corner, on the North diamond's edge,
// on the South grid's first line, on the East grid's first line.
TEST(PdfChartStyles, EachStyleDrawsItsOwnLines)
{
    struct Case
    {
        ChartStyle style;
        bool corner, diamond, southLine, eastLine;
    };
    const Case cases[] = {
        {ChartStyle::South, false, false, true, false},
        {ChartStyle::North, true, true, false, false},
        {ChartStyle::East, true, false, false, true},
    };
    for (const Case &c : cases) {
        const auto s = drawn(c.style, 6);
        const int style = static_cast<int>(c.style);
        EXPECT_EQ(inked(s, 0.1, 0.1), c.corner) << style;       // the corner diagonal
        EXPECT_EQ(inked(s, 0.375, 0.125), c.diamond) << style;  // x + y = 1/2
        EXPECT_EQ(inked(s, 0.25, 0.1), c.southLine) << style;   // x = 1/4
        EXPECT_EQ(inked(s, 1.0 / 3, 0.5), c.eastLine) << style; // x = 1/3
    }
    // The North diagonals cross in the middle; nothing else crosses there.
    EXPECT_TRUE(inked(drawn(ChartStyle::North, 6), 0.5, 0.5));
    EXPECT_FALSE(inked(drawn(ChartStyle::South, 6), 0.5, 0.5));
}

// The ascendant's cell is tinted: North always the top diamond, whatever the sign; East the
// sign's own fixed cell.
TEST(PdfChartStyles, TheAscendantIsTintedWhereTheStylePutsIt)
{
    for (const int lagna : {0, 4, 9}) {
        const auto north = drawn(ChartStyle::North, lagna);
        EXPECT_NE(pixel(north, 0.45, 0.08), 0xFFFFFFu) << lagna;
        EXPECT_EQ(pixel(north, 0.45, 0.92), 0xFFFFFFu) << lagna;
    }
    // Cancer (left middle) and Capricorn (right middle).
    const auto east = drawn(ChartStyle::East, 3);
    EXPECT_NE(pixel(east, 0.25, 0.62), 0xFFFFFFu);
    EXPECT_EQ(pixel(east, 0.92, 0.62), 0xFFFFFFu);
    const auto eastCapricorn = drawn(ChartStyle::East, 9);
    EXPECT_EQ(pixel(eastCapricorn, 0.25, 0.62), 0xFFFFFFu);
    EXPECT_NE(pixel(eastCapricorn, 0.92, 0.62), 0xFFFFFFu);
}

struct Word
{
    std::string text;
    double x = 0, y = 0; // the centre
    double left = 0;
};

// The words of the PDF with their places, in points.
std::vector<Word> wordsOf(const std::string &pdf)
{
    const std::string html = popplerOutput("pdftotext -bbox", pdf, "-");
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> out;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
        const auto &m = *it;
        out.push_back({m[5], (std::stod(m[1]) + std::stod(m[3])) / 2,
                       (std::stod(m[2]) + std::stod(m[4])) / 2, std::stod(m[1])});
    }
    return out;
}

// A word at the point: its centre, or with `byLeft` its left edge and middle height.
bool near(const std::vector<Word> &words, const std::string &text, double x, double y,
          bool byLeft = false)
{
    for (const auto &w : words)
        if (w.text == text && std::abs((byLeft ? w.left : w.x) - x) < 2.5 &&
            std::abs(w.y - y) < 2.5)
            return true;
    return false;
}

// In the North PDF chart the ascendant's sign number is the top diamond's: the numbers of the
// 4th, 7th and 10th houses sit left, below and right of it as the diamond places them (the
// 300-point chart puts them 28.5 and 57 points apart).
bool northAscendantAtTop(const std::vector<Word> &words, int lagna)
{
    auto number = [&](int house) { return std::to_string((lagna + house - 1) % 12 + 1); };
    for (const auto &w : words)
        if (w.text == number(1) && near(words, number(4), w.x - 28.5, w.y + 28.5) &&
            near(words, number(7), w.x, w.y + 57) &&
            near(words, number(10), w.x + 28.5, w.y + 28.5))
            return true;
    return false;
}

// East: the fixed signs' names, Aries top centre, Cancer left, Libra bottom, Capricorn
// right, each written at its cell's top-left (the 300-point chart's cells are 100 apart).
bool eastSignsInPlace(const std::vector<Word> &words)
{
    for (const auto &w : words)
        if (w.text == "Ar" && near(words, "Cn", w.left - 100, w.y + 100, true) &&
            near(words, "Li", w.left, w.y + 200, true) &&
            near(words, "Cp", w.left + 100, w.y + 100, true))
            return true;
    return false;
}

class PdfChartStyleRoutes : public PdfServerTest
{
};

const std::string kAsha = "name=Asha&dob=1990-01-05&tob=07:05&city=Delhi";

TEST_F(PdfChartStyleRoutes, TheKundliPdfDrawsTheChosenStyle)
{
    const astro::Location delhi{28.6519, 77.2315, {"Asia/Kolkata", 0}, "Delhi"};
    const auto answer = readings::kundliAnswer(*ephemeris, {"Asha", {1990, 1, 5}, 7, 5, delhi},
                                               readings::Lang::En, kServedNow);
    const int lagna = answer["k"]["lagna_i"];

    const auto northPdf = served("kundli", kAsha + "&chart_style=north");
    // The legend under the chart describes the style drawn.
    EXPECT_NE(withoutSpaces(pdfText(northPdf)).find("NorthIndianstyle"), std::string::npos);
    EXPECT_EQ(withoutSpaces(pdfText(northPdf)).find("SouthIndianstyle"), std::string::npos);
    const auto north = wordsOf(northPdf);
    EXPECT_TRUE(northAscendantAtTop(north, lagna));
    EXPECT_FALSE(northAscendantAtTop(north, (lagna + 1) % 12));
    EXPECT_FALSE(eastSignsInPlace(north));

    const auto east = wordsOf(served("kundli", kAsha + "&chart_style=east"));
    EXPECT_TRUE(eastSignsInPlace(east));
    EXPECT_FALSE(northAscendantAtTop(east, lagna));

    // South, the default, is neither.
    for (const auto &query : {kAsha, kAsha + "&chart_style=south"}) {
        const auto south = wordsOf(served("kundli", query));
        EXPECT_FALSE(northAscendantAtTop(south, lagna));
        EXPECT_FALSE(eastSignsInPlace(south));
    }
}

// Every report that draws a chart draws it in the style asked for; an unknown style is
// refused before anything is computed.
TEST_F(PdfChartStyleRoutes, EveryChartPdfTakesTheStyleAndAnUnknownOneIsRefused)
{
    auto anyNorth = [](const std::vector<Word> &words) {
        for (int lagna = 0; lagna < 12; ++lagna)
            if (northAscendantAtTop(words, lagna))
                return true;
        return false;
    };
    for (const char *kind : {"life", "varga", "gochar", "varshaphal"}) {
        EXPECT_TRUE(anyNorth(wordsOf(served(kind, kAsha + "&chart_style=north")))) << kind;
        EXPECT_TRUE(eastSignsInPlace(wordsOf(served(kind, kAsha + "&chart_style=east")))) << kind;
        EXPECT_FALSE(anyNorth(wordsOf(served(kind, kAsha)))) << kind;
    }
    const auto refused =
        server.client().Get("/api/v1/astro/pdf/kundli?" + kAsha + "&chart_style=diamond");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("chart_style"), std::string::npos);
}

} // namespace
