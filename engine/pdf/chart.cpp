#include "pdf/chart.h"

#include "pdf/pdf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pdf {
namespace {

constexpr std::array<Cell, 12> kCells = {{
    {0, 1},
    {0, 2},
    {0, 3},
    {1, 3},
    {2, 3},
    {3, 3},
    {3, 2},
    {3, 1},
    {3, 0},
    {2, 0},
    {1, 0},
    {0, 0},
}};

constexpr double kLabelGap = 4;
constexpr double kPadding = 4;
// The app's mark: a stroke from the cell's top-left corner across 28 % of it.
constexpr double kDiagonal = 0.28;

bool isRetrograde(const std::string &label)
{
    return label.find("(R)") != std::string::npos;
}

void drawCell(cairo_t *cr, const ChartData &chart, int sign, double size)
{
    const auto cell = kCells[static_cast<std::size_t>(sign)];
    const double left = cell.column * size;
    const double top = cell.row * size;
    const bool lagna = chart.lagna == sign;
    if (lagna) {
        cairo_set_source_rgb(cr, ink::kTint.red, ink::kTint.green, ink::kTint.blue);
        cairo_rectangle(cr, left, top, size, size);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, ink::kAccent.red, ink::kAccent.green, ink::kAccent.blue);
        cairo_set_line_width(cr, 1.4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, left, top);
        cairo_line_to(cr, left + kDiagonal * size, top + kDiagonal * size);
        cairo_stroke(cr);
    }
    if (static_cast<std::size_t>(sign) < chart.signs.size()) {
        const TextStyle style{
            .size = std::clamp(size / 8, 7.0, 10.0), .color = ink::kMuted, .align = Align::Right};
        drawText(cr, chart.signs[static_cast<std::size_t>(sign)], style, left + kPadding, top + 2,
                 size - 2 * kPadding);
    }

    if (chart.marked == sign && !chart.mark.empty()) {
        const TextStyle style{.size = std::clamp(size / 8, 7.0, 10.0),
                              .bold = true,
                              .color = ink::kAccent,
                              .align = Align::Left};
        drawText(cr, chart.mark, style, left + kPadding,
                 top + size - kPadding - textHeight(cr, chart.mark, style, size), size);
    }

    // Labels wrap into centred lines below the sign's name, as on screen.
    const auto found = chart.bySign.find(sign);
    if (found == chart.bySign.end())
        return;
    const double fontSize = std::clamp(size / 6.2, 8.0, 12.0);
    const double room = size - 2 * kPadding;
    std::vector<std::vector<std::pair<std::string, double>>> lines(1);
    double used = 0;
    for (const auto &label : found->second) {
        const TextStyle style{.size = fontSize, .bold = true};
        const double width = std::min(textWidth(cr, label, style), room);
        if (!lines.back().empty() && used + kLabelGap + width > room) {
            lines.emplace_back();
            used = 0;
        }
        used += (lines.back().empty() ? 0 : kLabelGap) + width;
        lines.back().emplace_back(label, width);
    }
    const double lineHeight = fontSize * 1.45;
    double y = top + std::max(size * 0.2, size / 2 - lineHeight * lines.size() / 2 + 3);
    for (const auto &line : lines) {
        double lineWidth = kLabelGap * static_cast<double>(line.size() - 1);
        for (const auto &[label, width] : line)
            lineWidth += width;
        double x = left + size / 2 - lineWidth / 2;
        for (const auto &[label, width] : line) {
            const TextStyle style{.size = fontSize,
                                  .bold = true,
                                  .color = isRetrograde(label) ? ink::kCaution : ink::kText};
            drawText(cr, label, style, x, y, width + 0.5);
            x += width + kLabelGap;
        }
        y += lineHeight;
    }
}

using Point = std::pair<double, double>;
using Points = std::vector<Point>;

// The same shapes as the app draws, in a unit square; `inner` is the point a North sign number
// sits towards, or an East triangle's right angle; -1 for a square.
struct Shape
{
    Points points;
    int inner = -1;
};

const std::array<Shape, 12> &northShapes()
{
    const Point tl{0, 0}, tr{1, 0}, br{1, 1}, bl{0, 1};
    const Point t{0.5, 0}, r{1, 0.5}, b{0.5, 1}, l{0, 0.5}, c{0.5, 0.5};
    const Point ptl{0.25, 0.25}, ptr{0.75, 0.25}, pbr{0.75, 0.75}, pbl{0.25, 0.75};
    static const std::array<Shape, 12> houses = {{
        {{t, ptr, c, ptl}, 2},
        {{tl, t, ptl}, 2},
        {{tl, ptl, l}, 1},
        {{l, ptl, c, pbl}, 2},
        {{l, pbl, bl}, 1},
        {{bl, pbl, b}, 1},
        {{b, pbl, c, pbr}, 2},
        {{b, pbr, br}, 1},
        {{br, pbr, r}, 1},
        {{r, pbr, c, ptr}, 2},
        {{r, ptr, tr}, 1},
        {{tr, ptr, t}, 1},
    }};
    return houses;
}

const std::array<Shape, 12> &eastShapes()
{
    constexpr double a = 1.0 / 3, z = 2.0 / 3;
    auto square = [](double x, double y) {
        return Shape{{{x, y}, {x + 1.0 / 3, y}, {x + 1.0 / 3, y + 1.0 / 3}, {x, y + 1.0 / 3}}};
    };
    static const std::array<Shape, 12> signs = {{
        square(a, 0),
        {{{0, 0}, {a, 0}, {a, a}}, 1},
        {{{0, 0}, {a, a}, {0, a}}, 2},
        square(0, a),
        {{{0, 1}, {0, z}, {a, z}}, 1},
        {{{0, 1}, {a, z}, {a, 1}}, 2},
        square(a, z),
        {{{1, 1}, {z, 1}, {z, z}}, 1},
        {{{1, 1}, {z, z}, {1, z}}, 2},
        square(z, a),
        {{{1, 0}, {1, a}, {z, a}}, 1},
        {{{1, 0}, {z, a}, {z, 0}}, 2},
    }};
    return signs;
}

struct Box
{
    double left = 0, top = 0, width = 0, height = 0;
};

Box boundsOf(const Points &points)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto &[x, y] : points) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Point lerp(Point a, Point b, double f)
{
    return {a.first + f * (b.first - a.first), a.second + f * (b.second - a.second)};
}

Point centroid(const Points &points)
{
    double x = 0, y = 0;
    for (const auto &point : points) {
        x += point.first;
        y += point.second;
    }
    const double n = static_cast<double>(std::max<std::size_t>(points.size(), 1));
    return {x / n, y / n};
}

// The upright box a cell's labels go into, in the unit square (as the app lays them out).
Box unitBox(const Shape &shape, bool north)
{
    const auto &pts = shape.points;
    if (pts.size() == 4) {
        const Box outer = boundsOf(pts);
        if (!north)
            return outer;
        return {outer.left + outer.width / 4, outer.top + outer.height / 4, outer.width / 2,
                outer.height / 2};
    }
    const Point inner = pts[static_cast<std::size_t>(shape.inner)];
    const Point p = pts[static_cast<std::size_t>((shape.inner + 1) % 3)];
    const Point q = pts[static_cast<std::size_t>((shape.inner + 2) % 3)];
    if (north) {
        const double depth = std::abs(p.first - q.first) < 1e-9 ? 0.6 : 0.5;
        return boundsOf({lerp(p, inner, depth), lerp(q, inner, depth), lerp(p, q, 0.5)});
    }
    return boundsOf({inner, lerp(inner, p, 0.5), lerp(inner, q, 0.5), lerp(p, q, 0.5)});
}

void pathOf(cairo_t *cr, const Points &points, double side)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].first * side, y = points[i].second * side;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void setInk(cairo_t *cr, const Rgb &color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
}

// Labels wrapped into centred lines in a box, the font stepping down until they fit whole.
void drawLabels(cairo_t *cr, const std::vector<std::string> &labels, double left, double top,
                double width, double bottom, double fontSize)
{
    const double room = width - 2 * kPadding;
    std::vector<std::vector<std::pair<std::string, double>>> lines;
    double lineHeight = 0;
    for (;;) {
        lines.assign(1, {});
        lineHeight = fontSize * 1.35;
        double used = 0;
        bool whole = true;
        for (const auto &label : labels) {
            const TextStyle style{.size = fontSize, .bold = true};
            const double advance = textWidth(cr, label, style);
            whole = whole && advance <= room;
            const double w = std::min(advance, room);
            if (!lines.back().empty() && used + kLabelGap + w > room) {
                lines.emplace_back();
                used = 0;
            }
            used += (lines.back().empty() ? 0 : kLabelGap) + w;
            lines.back().emplace_back(label, w);
        }
        const double block = lineHeight * static_cast<double>(lines.size());
        if ((whole && top + block <= bottom) || fontSize <= 6)
            break;
        fontSize = std::max(6.0, fontSize - 0.5);
    }
    const double block = lineHeight * static_cast<double>(lines.size());
    double y = std::max(top, top + (bottom - top - block) / 2);
    for (const auto &line : lines) {
        double lineWidth = kLabelGap * static_cast<double>(line.size() - 1);
        for (const auto &[label, w] : line)
            lineWidth += w;
        double x = left + width / 2 - lineWidth / 2;
        for (const auto &[label, w] : line) {
            const TextStyle style{.size = fontSize,
                                  .bold = true,
                                  .color = isRetrograde(label) ? ink::kCaution : ink::kText};
            drawText(cr, label, style, x, y, w + 0.5);
            x += w + kLabelGap;
        }
        y += lineHeight;
    }
}

constexpr double kTitleBand = 40; // below the North diamond: one line of title, one of subtitle

void drawTitle(cairo_t *cr, const ChartData &chart, double left, double top, double width,
               double height, double size, bool oneLine)
{
    const TextStyle title{
        .size = std::clamp(size * 0.16, 10.0, 15.0), .bold = true, .align = Align::Centre};
    const TextStyle subtitle{
        .size = std::clamp(size * 0.12, 8.0, 11.0), .color = ink::kMuted, .align = Align::Centre};
    std::string sub = chart.subtitle;
    if (oneLine)
        std::replace(sub.begin(), sub.end(), '\n', ' ');
    const double titleHeight = textHeight(cr, chart.title, title, width);
    const double subtitleHeight = sub.empty() ? 0 : 4 + textHeight(cr, sub, subtitle, width);
    double y = oneLine ? top : top + (height - titleHeight - subtitleHeight) / 2;
    y += drawText(cr, chart.title, title, left, y, width) + 4;
    if (!sub.empty())
        drawText(cr, sub, subtitle, left, y, width);
}

// North and East: cells of any shape, the first house marked with a tint, a stroke from its
// outer corner and a heavier outline.
void drawShapedChart(cairo_t *cr, const ChartData &chart, double side, ChartStyle style)
{
    const bool north = style == ChartStyle::North;
    const int first = chart.lagna && cellOf(*chart.lagna) ? *chart.lagna : 0;
    const double size = side / 4; // the unit the fonts follow, as in the square style
    auto shapeOf = [&](int sign) -> const Shape & {
        return north ? northShapes()[static_cast<std::size_t>((sign - first + 12) % 12)]
                     : eastShapes()[static_cast<std::size_t>(sign)];
    };

    for (int sign = 0; sign < 12; ++sign) {
        const Shape &shape = shapeOf(sign);
        const Box unit = unitBox(shape, north);
        const Box box{unit.left * side, unit.top * side, unit.width * side, unit.height * side};
        const bool lagna = chart.lagna == sign;
        if (lagna) {
            setInk(cr, ink::kTint);
            pathOf(cr, shape.points, side);
            cairo_fill(cr);
            const Point start = shape.points.front();
            const Point end = lerp(start, centroid(shape.points), 0.56);
            setInk(cr, ink::kAccent);
            cairo_set_line_width(cr, 1.4);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, start.first * side, start.second * side);
            cairo_line_to(cr, end.first * side, end.second * side);
            cairo_stroke(cr);
        }

        double labelsTop = box.top;
        const TextStyle signStyle{.size = std::clamp(size / 8, 7.0, 10.0), .color = ink::kMuted};
        if (north) {
            // The sign's number towards the house's inner corner, clear of its labels.
            const Point mid = centroid(shape.points);
            const Point at = lerp(mid, shape.points[static_cast<std::size_t>(shape.inner)], 0.62);
            const std::string number = std::to_string(sign + 1);
            TextStyle centred = signStyle;
            centred.align = Align::Centre;
            const double h = textHeight(cr, number, centred, 24);
            drawText(cr, number, centred, at.first * side - 12, at.second * side - h / 2, 24);
        } else if (static_cast<std::size_t>(sign) < chart.signs.size()) {
            const auto &name = chart.signs[static_cast<std::size_t>(sign)];
            labelsTop += 2 + drawText(cr, name, signStyle, box.left + kPadding, box.top + 2,
                                      box.width - 2 * kPadding);
        }
        double labelsBottom = box.top + box.height;
        if (chart.marked == sign && !chart.mark.empty()) {
            const TextStyle markStyle{
                .size = std::clamp(size / 8, 7.0, 10.0), .bold = true, .color = ink::kAccent};
            const double h = textHeight(cr, chart.mark, markStyle, box.width);
            drawText(cr, chart.mark, markStyle, box.left + kPadding, labelsBottom - h - 1,
                     box.width - 2 * kPadding);
            labelsBottom -= h + 1;
        }
        if (const auto found = chart.bySign.find(sign); found != chart.bySign.end())
            drawLabels(cr, found->second, box.left, labelsTop, box.width, labelsBottom,
                       std::clamp(size / 6.2, 8.0, 12.0));
    }

    setInk(cr, ink::kAccent);
    cairo_set_line_width(cr, 0.7);
    for (int sign = 0; sign < 12; ++sign)
        pathOf(cr, shapeOf(sign).points, side);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_rectangle(cr, 0, 0, side, side);
    cairo_stroke(cr);
    if (chart.lagna && cellOf(*chart.lagna)) {
        cairo_set_line_width(cr, 1.8);
        pathOf(cr, shapeOf(*chart.lagna).points, side);
        cairo_stroke(cr);
    }

    if (north)
        drawTitle(cr, chart, 0, side + 6, side, kTitleBand - 6, size, true);
    else
        drawTitle(cr, chart, side / 3 + 4, side / 3, side / 3 - 8, side / 3, size, false);
}

} // namespace

std::optional<Cell> cellOf(int sign)
{
    if (sign < 0 || sign > 11)
        return std::nullopt;
    return kCells[static_cast<std::size_t>(sign)];
}

std::optional<ChartStyle> chartStyleNamed(std::string_view name)
{
    if (name == "south")
        return ChartStyle::South;
    if (name == "north")
        return ChartStyle::North;
    if (name == "east")
        return ChartStyle::East;
    return std::nullopt;
}

double chartHeight(double side, ChartStyle style)
{
    return style == ChartStyle::North ? side + kTitleBand : side;
}

void drawChart(cairo_t *cr, const ChartData &chart, double side, ChartStyle style)
{
    const double size = side / 4;
    cairo_save(cr);
    if (style != ChartStyle::South) {
        drawShapedChart(cr, chart, side, style);
        cairo_restore(cr);
        return;
    }
    for (int sign = 0; sign < 12; ++sign)
        drawCell(cr, chart, sign, size);

    // Grid lines: the outer square, the cell borders, and none across the centre.
    cairo_set_source_rgb(cr, ink::kAccent.red, ink::kAccent.green, ink::kAccent.blue);
    cairo_set_line_width(cr, 0.7);
    for (int sign = 0; sign < 12; ++sign) {
        const auto cell = kCells[static_cast<std::size_t>(sign)];
        cairo_rectangle(cr, cell.column * size, cell.row * size, size, size);
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_rectangle(cr, 0, 0, side, side);
    cairo_stroke(cr);
    if (chart.lagna && cellOf(*chart.lagna)) {
        const auto cell = *cellOf(*chart.lagna);
        cairo_set_line_width(cr, 1.8);
        cairo_rectangle(cr, cell.column * size + 0.9, cell.row * size + 0.9, size - 1.8,
                        size - 1.8);
        cairo_stroke(cr);
    }

    const TextStyle title{
        .size = std::clamp(size * 0.16, 10.0, 15.0), .bold = true, .align = Align::Centre};
    const TextStyle subtitle{
        .size = std::clamp(size * 0.12, 8.0, 11.0), .color = ink::kMuted, .align = Align::Centre};
    const double width = 2 * size - 16;
    const double titleHeight = textHeight(cr, chart.title, title, width);
    const double subtitleHeight =
        chart.subtitle.empty() ? 0 : 4 + textHeight(cr, chart.subtitle, subtitle, width);
    double y = size + (2 * size - titleHeight - subtitleHeight) / 2;
    y += drawText(cr, chart.title, title, size + 8, y, width) + 4;
    if (!chart.subtitle.empty())
        drawText(cr, chart.subtitle, subtitle, size + 8, y, width);
    cairo_restore(cr);
}

} // namespace pdf
