#include "pdf/south_chart.h"

#include "pdf/pdf_writer.h"

#include <algorithm>
#include <array>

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

void drawCell(cairo_t *cr, const SouthChartData &chart, int sign, double size)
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

} // namespace

std::optional<Cell> cellOf(int sign)
{
    if (sign < 0 || sign > 11)
        return std::nullopt;
    return kCells[static_cast<std::size_t>(sign)];
}

void drawSouthChart(cairo_t *cr, const SouthChartData &chart, double side)
{
    const double size = side / 4;
    cairo_save(cr);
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
