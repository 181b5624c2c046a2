#include "theme.h"
#include "ui/chart.h"

#include <gtest/gtest.h>

namespace {

using BySign = SouthChart::BySign;

BySign rowsOf(const char *json)
{
    const Json rows = Json::parse(json);
    return SouthChart::fromRows(JsonView(rows));
}

SouthChart *chartOf(BySign bySign, int side, std::optional<int> lagna = std::nullopt)
{
    Theme::ensureHudTheme();
    auto *chart = new SouthChart(std::move(bySign), {}, lagna, {}, QStringLiteral("Asha"),
                                 QStringLiteral("05-01-1990"));
    chart->resize(side, side);
    return chart;
}

const SouthChart::Label *labelNamed(const std::vector<SouthChart::Label> &labels,
                                    const QString &text)
{
    for (const auto &label : labels)
        if (label.text == text)
            return &label;
    return nullptr;
}

TEST(SouthChartRows, LabelsFromPlanetRows)
{
    struct Case
    {
        const char *rows;
        BySign expected;
    };
    const Case cases[] = {
        // "name" stands in for a missing "planet"; only JSON true marks retrograde.
        {R"([{"name": "Venus", "sign_i": 6, "retro": true}])", {{6, {"Ve(R)"}}}},
        {R"([{"planet": "Venus", "sign_i": 6, "retro": "true"}])", {{6, {"Ve"}}}},
        {R"([{"planet": "Mars", "sign_i": 0, "retro": 1}])", {{0, {"Ma"}}}},
        // "planet" wins over "name".
        {R"([{"planet": "Saturn", "name": "Venus", "sign_i": 9}])", {{9, {"Sa"}}}},
        // Unknown names keep their first two characters.
        {R"([{"planet": "Lagna", "sign_i": 3}, {"planet": "Uranus", "sign_i": 3},
             {"planet": "X", "sign_i": 3}])",
         {{3, {"La", "Ur", "X"}}}},
        // A fractional index is cut toward zero; rows of one sign keep their order.
        {R"([{"planet": "Sun", "sign_i": 4.9}, {"planet": "Moon", "sign_i": 4}])",
         {{4, {"Su", "Mo"}}}},
        // Rows without a numeric index are left out.
        {R"([{"planet": "Sun"}, {"planet": "Moon", "sign_i": "2"}, {"planet": "Rahu",
             "sign_i": null}, {"planet": "Ketu", "sign_i": 1e300}])",
         {}},
        {R"({"planet": "Sun", "sign_i": 1})", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOf(c.rows), c.expected) << c.rows;
}

TEST(SouthChartRows, ParseReadsWholeNumberKeysAndListValues)
{
    const Json map = Json::parse(
        R"({"0": ["Su", "Me"], "11": ["Ra"], "x": ["No"], "1.5": ["No"], "4": "Ju",
            "5": [7, true, null], "3.0": ["Ma"]})");
    const BySign expected = {{0, {"Su", "Me"}}, {11, {"Ra"}}, {5, {"7", "true", ""}}, {3, {"Ma"}}};
    EXPECT_EQ(SouthChart::parse(JsonView(map)), expected);
    EXPECT_TRUE(SouthChart::parse(JsonView()).empty());
    const Json list = Json::parse(R"([["Su"]])");
    EXPECT_TRUE(SouthChart::parse(JsonView(list)).empty());
}

TEST(SouthChartDrawing, RetrogradeVenusSitsInRowThreeColumnTwoInAmber)
{
    std::unique_ptr<SouthChart> chart(
        chartOf(rowsOf(R"([{"name": "Venus", "sign_i": 6, "retro": true},
                   {"planet": "Venus", "sign_i": 1, "retro": "true"}])"),
                400));
    const QRectF cell = chart->cellRect(6);
    EXPECT_EQ(cell, QRectF(2 * 100, 3 * 100, 100, 100));

    const auto labels = chart->labels();
    const auto *retro = labelNamed(labels, QStringLiteral("Ve(R)"));
    ASSERT_TRUE(retro);
    EXPECT_EQ(retro->sign, 6);
    EXPECT_TRUE(cell.contains(retro->box)) << retro->box.x() << "," << retro->box.y();
    EXPECT_EQ(retro->color.rgba(), Theme::kAmber);
    // Labels start 0.14 of the cell below its top.
    EXPECT_DOUBLE_EQ(retro->box.top(), cell.top() + 14);

    const auto *direct = labelNamed(labels, QStringLiteral("Ve"));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->sign, 1);
    EXPECT_EQ(direct->color, Theme::colors().onSurface);
}

TEST(SouthChartDrawing, ParsedSignsLandInTheirFixedCells)
{
    const Json map = Json::parse(R"({"0": ["Su", "Me"], "11": ["Ra"]})");
    std::unique_ptr<SouthChart> chart(chartOf(SouthChart::parse(JsonView(map)), 400));
    const auto labels = chart->labels();
    ASSERT_EQ(labels.size(), 3u);
    const QRectF topSecond(100, 0, 100, 100);
    const QRectF topLeft(0, 0, 100, 100);
    EXPECT_EQ(chart->cellRect(0), topSecond);
    EXPECT_EQ(chart->cellRect(11), topLeft);
    const auto *su = labelNamed(labels, QStringLiteral("Su"));
    const auto *me = labelNamed(labels, QStringLiteral("Me"));
    const auto *ra = labelNamed(labels, QStringLiteral("Ra"));
    ASSERT_TRUE(su && me && ra);
    EXPECT_TRUE(topSecond.contains(su->box));
    EXPECT_TRUE(topSecond.contains(me->box));
    EXPECT_LT(su->box.left(), me->box.left()); // in list order, on one centred line
    EXPECT_DOUBLE_EQ(su->box.top(), me->box.top());
    EXPECT_NEAR(su->box.left() - topSecond.left(), topSecond.right() - me->box.right(), 0.01);
    EXPECT_TRUE(topLeft.contains(ra->box));
}

TEST(SouthChartDrawing, EveryCellHasItsPlaceAndTheCentreIsFree)
{
    const int expected[12][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3},
                                 {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
    std::unique_ptr<SouthChart> chart(chartOf({}, 200));
    QSet<QPair<int, int>> used;
    for (int sign = 0; sign < 12; ++sign) {
        const auto cell = SouthChart::cellOf(sign);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->row, expected[sign][0]) << sign;
        EXPECT_EQ(cell->column, expected[sign][1]) << sign;
        used.insert({cell->row, cell->column});
        EXPECT_FALSE(chart->cellRect(sign).intersects(chart->centreRect())) << sign;
    }
    EXPECT_EQ(used.size(), 12);
    EXPECT_EQ(chart->centreRect(), QRectF(50, 50, 100, 100));
}

TEST(SouthChartDrawing, IndicesOutsideTheZodiacAreNeverDrawn)
{
    std::unique_ptr<SouthChart> chart(
        chartOf({{12, {"Xa"}}, {-1, {"Xb"}}, {2, {"Ju"}}}, 400, /*lagna=*/12));
    const auto labels = chart->labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Ju"));
    EXPECT_FALSE(SouthChart::cellOf(12));
    EXPECT_FALSE(SouthChart::cellOf(-1));
    for (const char *json : {"12", "-1", "\"3\"", "null"})
        EXPECT_FALSE(SouthChart::signIndex(JsonView(Json::parse(json)))) << json;
    EXPECT_EQ(SouthChart::signIndex(JsonView(Json::parse("3.9"))), 3);
    EXPECT_EQ(SouthChart::signIndex(JsonView(Json::parse("0"))), 0);
}

TEST(SouthChartDrawing, FontSizesFollowTheCellWithinTheirBounds)
{
    struct Case
    {
        int side;
        double sign;
        double label;
    };
    // 200: 50 ÷ 9 and 50 ÷ 6.2 are raised to the minimums; 400: 11.1 → 11 and 16.1 → 15.
    const Case cases[] = {{200, 7, 9}, {400, 11, 15}, {300, 75.0 / 9, 75.0 / 6.2}, {800, 11, 15}};
    for (const auto &c : cases) {
        std::unique_ptr<SouthChart> chart(chartOf({{0, {"Su"}}}, c.side));
        EXPECT_DOUBLE_EQ(chart->cellSize(), c.side / 4.0) << c.side;
        EXPECT_DOUBLE_EQ(SouthChart::signFontSize(chart->cellSize()), c.sign) << c.side;
        EXPECT_DOUBLE_EQ(SouthChart::labelFontSize(chart->cellSize()), c.label) << c.side;
    }
}

TEST(SouthChartDrawing, LongCellsWrapOntoCentredLines)
{
    std::unique_ptr<SouthChart> chart(
        chartOf({{5, {"Su", "Mo", "Ma(R)", "Me", "Ju", "Ve", "Sa(R)"}}}, 200));
    const auto labels = chart->labels();
    ASSERT_EQ(labels.size(), 7u);
    const QRectF cell = chart->cellRect(5);
    double lastTop = labels.front().box.top();
    int lines = 1;
    for (const auto &label : labels) {
        EXPECT_GE(label.box.left(), cell.left()) << label.text.toStdString();
        EXPECT_LE(label.box.right(), cell.right()) << label.text.toStdString();
        if (label.box.top() > lastTop) {
            ++lines;
            EXPECT_NEAR(label.box.top() - lastTop, label.box.height() + 1, 0.01);
            lastTop = label.box.top();
        }
    }
    EXPECT_GE(lines, 2);
}

// Every sign's name is written whole inside its own cell, in Hindi too, at the smallest size
// the chart is laid out at: the font gives way before the name does.
TEST(SouthChartDrawing, SignNamesFitWholeInTheirCells)
{
    Theme::ensureHudTheme();
    const QStringList hindi = {
        QStringLiteral("मेष"),  QStringLiteral("वृष"),    QStringLiteral("मिथुन"),
        QStringLiteral("कर्क"), QStringLiteral("सिंह"),   QStringLiteral("कन्या"),
        QStringLiteral("तुला"), QStringLiteral("वृश्चिक"), QStringLiteral("धनु"),
        QStringLiteral("मकर"), QStringLiteral("कुम्भ"),   QStringLiteral("मीन")};
    const QStringList english = {QStringLiteral("Vrishabha"), QStringLiteral("Vrishchika")};
    for (const QStringList &names : {hindi, english})
        for (int side : {160, 240, 400}) {
            SouthChart chart({}, names, 7, {}, QString(), QString());
            chart.resize(side, side);
            for (int s = 0; s < names.size(); ++s) {
                const QRectF label = chart.signLabelRect(s);
                ASSERT_FALSE(label.isEmpty()) << side << " " << s;
                EXPECT_TRUE(chart.cellRect(s).contains(label))
                    << side << " " << names[s].toStdString() << " " << label.width();
            }
            EXPECT_TRUE(chart.signLabelRect(names.size()).isEmpty());
        }
}

} // namespace
