#pragma once
// The South Indian chart as vector graphics: the same layout as the app's chart, with the
// twelve signs in fixed cells around a 4 x 4 grid (Pisces top left, then clockwise) and the
// centre 2 x 2 holding the title.
#include <cairo.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pdf {

struct SouthChartData
{
    std::map<int, std::vector<std::string>> bySign; // planet labels; "(R)" marks retrograde
    std::vector<std::string> signs;                 // twelve short names, Aries first
    std::optional<int> lagna;                       // the ascendant's sign, 0 = Aries
    std::string title;
    std::string subtitle;
    // A sign marked with a word in its cell's lower corner: the annual chart's Muntha.
    std::optional<int> marked;
    std::string mark;
};

struct Cell
{
    int row = 0;
    int column = 0;
};
// The grid cell of a sign (0 = Aries … 11 = Pisces); none for any other number.
std::optional<Cell> cellOf(int sign);

// Draws the chart as a square of `side` points with its top-left corner at the origin.
void drawSouthChart(cairo_t *cr, const SouthChartData &chart, double side);

} // namespace pdf
