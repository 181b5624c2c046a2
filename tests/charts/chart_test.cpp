#include "support/widgets.h"
#include "theme.h"
#include "toolkit/segmented_button.h"
#include "ui/chart.h"

#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

using BySign = Chart::BySign;

BySign rowsOf(const char *json)
{
    const Json rows = Json::parse(json);
    return Chart::fromRows(JsonView(rows));
}

Chart *chartOf(BySign bySign, int side, std::optional<int> lagna = std::nullopt)
{
    Theme::ensureHudTheme();
    auto *chart = new Chart(std::move(bySign), {}, lagna, {}, QStringLiteral("Asha"),
                            QStringLiteral("05-01-1990"));
    chart->resize(side, side);
    return chart;
}

const Chart::Label *labelNamed(const std::vector<Chart::Label> &labels, const QString &text)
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
    EXPECT_EQ(Chart::parse(JsonView(map)), expected);
    EXPECT_TRUE(Chart::parse(JsonView()).empty());
    const Json list = Json::parse(R"([["Su"]])");
    EXPECT_TRUE(Chart::parse(JsonView(list)).empty());
}

TEST(SouthChartDrawing, RetrogradeVenusSitsInRowThreeColumnTwoInAmber)
{
    std::unique_ptr<Chart> chart(chartOf(rowsOf(R"([{"name": "Venus", "sign_i": 6, "retro": true},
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
    std::unique_ptr<Chart> chart(chartOf(Chart::parse(JsonView(map)), 400));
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
    std::unique_ptr<Chart> chart(chartOf({}, 200));
    QSet<QPair<int, int>> used;
    for (int sign = 0; sign < 12; ++sign) {
        const auto cell = Chart::cellOf(sign);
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
    std::unique_ptr<Chart> chart(
        chartOf({{12, {"Xa"}}, {-1, {"Xb"}}, {2, {"Ju"}}}, 400, /*lagna=*/12));
    const auto labels = chart->labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Ju"));
    EXPECT_FALSE(Chart::cellOf(12));
    EXPECT_FALSE(Chart::cellOf(-1));
    for (const char *json : {"12", "-1", "\"3\"", "null"})
        EXPECT_FALSE(Chart::signIndex(JsonView(Json::parse(json)))) << json;
    EXPECT_EQ(Chart::signIndex(JsonView(Json::parse("3.9"))), 3);
    EXPECT_EQ(Chart::signIndex(JsonView(Json::parse("0"))), 0);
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
        std::unique_ptr<Chart> chart(chartOf({{0, {"Su"}}}, c.side));
        EXPECT_DOUBLE_EQ(chart->cellSize(), c.side / 4.0) << c.side;
        EXPECT_DOUBLE_EQ(Chart::signFontSize(chart->cellSize()), c.sign) << c.side;
        EXPECT_DOUBLE_EQ(Chart::labelFontSize(chart->cellSize()), c.label) << c.side;
    }
}

TEST(SouthChartDrawing, LongCellsWrapOntoCentredLines)
{
    std::unique_ptr<Chart> chart(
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
            Chart chart({}, names, 7, {}, QString(), QString());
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

// ---- North and East ---------------------------------------------------------------------

// A chart with Cancer rising and a planet in nine different signs; a 400-pixel square.
BySign nineSigns()
{
    return {{3, {"Mo"}}, {6, {"Su"}},    {9, {"Ma(R)"}},  {0, {"Ju"}}, {4, {"Ve"}},
            {2, {"Sa"}}, {5, {"Ra(R)"}}, {11, {"Ke(R)"}}, {7, {"Me"}}};
}

Chart *styled(ChartStyle style, BySign bySign, int side, std::optional<int> lagna)
{
    Chart *chart = chartOf(std::move(bySign), side, lagna);
    chart->setStyle(style);
    chart->resize(side, chart->heightForWidth(side));
    return chart;
}

// A point of the square given in fractions of its side.
QPointF at(const Chart &chart, double x, double y)
{
    const QRectF square = chart.square();
    return square.topLeft() + QPointF(x * square.width(), y * square.height());
}

QPainterPath pathOf(const QPolygonF &shape)
{
    QPainterPath path;
    path.addPolygon(shape);
    path.closeSubpath();
    return path;
}

// Where each planet lands, as a point inside the cell the style draws it in (worked out from
// the drawings, not from the code): North counts houses from the ascendant at the top centre,
// counter-clockwise; East keeps Aries at the top centre and the signs counter-clockwise.
TEST(ChartStyles, EveryPlanetLandsInTheCellItsStyleDrawsItIn)
{
    struct Case
    {
        ChartStyle style;
        const char *label;
        double x, y;
    };
    const Case cases[] = {
        // Cancer rising: Moon in house 1 (top diamond), Sun (Libra) 4 (left diamond),
        // Mars (Capricorn) 7 (bottom), Jupiter (Aries) 10 (right), Venus (Leo) 2 (top-left
        // upper triangle), Saturn (Gemini) 12 (top-right upper), Rahu (Virgo) 3 (left upper),
        // Ketu (Pisces) 9 (right lower), Mercury (Scorpio) 5 (left lower).
        {ChartStyle::North, "Mo", 0.5, 0.25},
        {ChartStyle::North, "Su", 0.25, 0.5},
        {ChartStyle::North, "Ma(R)", 0.5, 0.75},
        {ChartStyle::North, "Ju", 0.75, 0.5},
        {ChartStyle::North, "Ve", 0.25, 0.08},
        {ChartStyle::North, "Sa", 0.75, 0.08},
        {ChartStyle::North, "Ra(R)", 0.08, 0.25},
        {ChartStyle::North, "Ke(R)", 0.92, 0.75},
        {ChartStyle::North, "Me", 0.08, 0.75},
        // Aries top centre, Taurus the top-left corner's upper half, Gemini its lower half,
        // Cancer left, Leo and Virgo the bottom-left corner, Scorpio the bottom-right's lower
        // half, Capricorn right, Pisces the top-right's upper half.
        {ChartStyle::East, "Ju", 0.5, 0.17},
        {ChartStyle::East, "Sa", 0.11, 0.22},
        {ChartStyle::East, "Mo", 0.17, 0.5},
        {ChartStyle::East, "Ve", 0.11, 0.78},
        {ChartStyle::East, "Ra(R)", 0.22, 0.89},
        {ChartStyle::East, "Su", 0.5, 0.83},
        {ChartStyle::East, "Me", 0.78, 0.89},
        {ChartStyle::East, "Ma(R)", 0.83, 0.5},
        {ChartStyle::East, "Ke(R)", 0.78, 0.11},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Chart> chart(styled(c.style, nineSigns(), 400, 3));
        const auto labels = chart->labels();
        const Chart::Label *label = labelNamed(labels, QString::fromLatin1(c.label));
        ASSERT_TRUE(label) << c.label;
        const QPainterPath cell = pathOf(chart->cellShape(label->sign));
        const std::string what = chartStyleName(c.style).toStdString() + " " + c.label;
        EXPECT_TRUE(cell.contains(at(*chart, c.x, c.y))) << what;
        // The label is written whole inside that cell.
        EXPECT_TRUE(cell.contains(label->box.adjusted(1, 1, -1, -1))) << what;
    }
}

// North: the ascendant's sign is always the top-centre house, numbered with its sign, and the
// signs follow counter-clockwise; East: the ascendant's own fixed cell is marked. The mark is
// painted where the style puts it.
TEST(ChartStyles, TheAscendantHouseIsWhereTheStylePutsIt)
{
    for (const int lagna : {0, 3, 7, 11}) {
        std::unique_ptr<Chart> north(styled(ChartStyle::North, {}, 400, lagna));
        EXPECT_TRUE(pathOf(north->cellShape(lagna)).contains(at(*north, 0.5, 0.25))) << lagna;
        EXPECT_EQ(north->signLabelText(lagna), QString::number(lagna + 1));
        // The sign after it is in the second house, at the top left.
        EXPECT_TRUE(pathOf(north->cellShape((lagna + 1) % 12)).contains(at(*north, 0.25, 0.08)))
            << lagna;
        EXPECT_EQ(north->signInHouse(7), (lagna + 6) % 12);
    }

    Theme::ensureHudTheme();
    auto tintAt = [](Chart &chart, double x, double y) {
        const QImage image = chart.grab().toImage();
        return image.pixelColor(at(chart, x, y).toPoint());
    };
    // North, Leo rising: the top diamond is tinted, the bottom one is not; turned to Aries
    // rising the tint stays at the top.
    for (const int lagna : {4, 0}) {
        std::unique_ptr<Chart> north(styled(ChartStyle::North, {}, 400, lagna));
        EXPECT_NE(tintAt(*north, 0.45, 0.08), tintAt(*north, 0.45, 0.92)) << lagna;
        EXPECT_EQ(tintAt(*north, 0.45, 0.92), tintAt(*north, 0.55, 0.92)) << lagna;
    }
    // East, Cancer rising: the left cell is tinted, the right one (Capricorn) is not.
    std::unique_ptr<Chart> east(styled(ChartStyle::East, {}, 360, 3));
    EXPECT_NE(tintAt(*east, 0.25, 0.62), tintAt(*east, 0.92, 0.62));
    EXPECT_TRUE(pathOf(east->cellShape(3)).contains(at(*east, 0.17, 0.5)));
}

// From the Moon, the Moon's sign is the first house in every style and the houses count on
// from it; the switch above the chart turns it, and there is nothing to turn without a Moon.
TEST(ChartStyles, ChandraLagnaCountsTheHousesFromTheMoonsSign)
{
    for (const ChartStyle style : {ChartStyle::South, ChartStyle::North, ChartStyle::East}) {
        std::unique_ptr<Chart> chart(styled(style, {{8, {"Mo"}}, {10, {"Su"}}}, 400, 3));
        EXPECT_EQ(chart->houseOf(10), 8);
        chart->setFromMoon(true);
        EXPECT_EQ(chart->firstHouse(), 8);
        EXPECT_EQ(chart->houseOf(8), 1);
        EXPECT_EQ(chart->houseOf(10), 3);
        EXPECT_EQ(chart->houseOf(3), 8); // the ascendant's sign, counted from the Moon
    }
    std::unique_ptr<Chart> north(styled(ChartStyle::North, {{8, {"Mo"}}, {10, {"Su"}}}, 400, 3));
    north->setFromMoon(true);
    EXPECT_TRUE(pathOf(north->cellShape(8)).contains(at(*north, 0.5, 0.25)));
    // The Sun, two signs on, is in the third house (the left upper triangle).
    const auto labels = north->labels();
    ASSERT_TRUE(labelNamed(labels, QStringLiteral("Su")));
    EXPECT_TRUE(pathOf(north->cellShape(10)).contains(at(*north, 0.08, 0.25)));
    EXPECT_TRUE(pathOf(north->cellShape(10))
                    .contains(labelNamed(labels, QStringLiteral("Su"))->box.center()));

    // The switch.
    auto *chart = styled(ChartStyle::South, {{8, {"Mo"}}}, 300, 3);
    ChartWithMoon panel(chart);
    ASSERT_TRUE(panel.firstHouseSwitch()->isEnabled());
    testing_widgets::click(panel.firstHouseSwitch()->segment(1));
    EXPECT_TRUE(chart->fromMoon());
    EXPECT_EQ(chart->firstHouse(), 8);
    testing_widgets::click(panel.firstHouseSwitch()->segment(0));
    EXPECT_EQ(chart->firstHouse(), 3);

    ChartWithMoon noMoon(styled(ChartStyle::North, {{8, {"Su"}}}, 300, 3));
    EXPECT_FALSE(noMoon.firstHouseSwitch()->isEnabled());
    noMoon.chart()->setFromMoon(true);
    EXPECT_EQ(noMoon.chart()->firstHouse(), 3);
}

// A crowded small cell keeps every label whole, apart from the others and from the sign's
// number or name, inside its own cell: the font gives way first.
TEST(ChartStyles, CrowdedSmallCellsKeepTheirLabelsWholeAndApart)
{
    // Five labels in one North triangle (house 3), five in an East triangle (Gemini), four
    // in a North diamond.
    const BySign crowded = {
        {2, {"Su", "Me(R)", "Ve", "Ma(R)", "Ju"}},
        {0, {"Sa(R)", "Ra(R)", "Ke(R)", "Mo"}},
    };
    for (const ChartStyle style : {ChartStyle::North, ChartStyle::East})
        for (const int side : {240, 400}) {
            std::unique_ptr<Chart> chart(styled(style, crowded, side, 0));
            const auto labels = chart->labels();
            ASSERT_EQ(labels.size(), 9u);
            const std::string what =
                chartStyleName(style).toStdString() + " " + std::to_string(side);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const auto &label = labels[i];
                EXPECT_LE(QFontMetricsF(label.font).horizontalAdvance(label.text),
                          label.box.width() + 0.5)
                    << what << " " << label.text.toStdString();
                EXPECT_TRUE(
                    pathOf(chart->cellShape(label.sign)).contains(label.box.adjusted(1, 1, -1, -1)))
                    << what << " " << label.text.toStdString();
                EXPECT_FALSE(label.box.intersects(chart->signLabelRect(label.sign)))
                    << what << " " << label.text.toStdString();
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(label.box.intersects(labels[j].box))
                        << what << " " << label.text.toStdString() << " "
                        << labels[j].text.toStdString();
            }
        }
}

TEST(ChartStyles, NamesRoundTripAndUnknownOnesAreSouth)
{
    for (const ChartStyle style : {ChartStyle::South, ChartStyle::North, ChartStyle::East})
        EXPECT_EQ(chartStyleNamed(chartStyleName(style)), style);
    EXPECT_EQ(chartStyleNamed(QStringLiteral("diamond")), ChartStyle::South);
}

} // namespace
