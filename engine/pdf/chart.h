#pragma once
// The rashi chart as vector graphics, in the app's three styles. South: the twelve signs in
// fixed cells around a 4 x 4 grid (Pisces top left, then clockwise), the centre 2 x 2 holding
// the title. North: the diamond, its houses fixed (the first at the top centre, then
// counter-clockwise), each numbered with the sign it holds; the title below. East: a 3 x 3
// grid with the signs fixed (Aries top centre, then counter-clockwise), the corner cells cut
// in two; the title in the centre cell.
#include <cairo.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

struct ChartData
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

enum class ChartStyle { South, North, East };
// "south", "north" or "east"; none for any other name.
std::optional<ChartStyle> chartStyleNamed(std::string_view name);

struct Cell
{
    int row = 0;
    int column = 0;
};
// The grid cell of a sign (0 = Aries … 11 = Pisces); none for any other number.
std::optional<Cell> cellOf(int sign);

// Draws the chart as a square of `side` points with its top-left corner at the origin (the
// North style's title goes below it, within chartHeight).
void drawChart(cairo_t *cr, const ChartData &chart, double side,
               ChartStyle style = ChartStyle::South);
// The height the chart takes for a side: the side, and the title's band below the diamond.
double chartHeight(double side, ChartStyle style);

} // namespace pdf
