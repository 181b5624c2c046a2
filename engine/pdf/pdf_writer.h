#pragma once
// A paged A4 document laid out from top to bottom and written as PDF. Pango shapes every
// text (HarfBuzz, so Devanagari conjuncts and matras come out right) and Cairo writes it as
// vectors with the fonts embedded as subsets. A writer belongs to one document on one
// thread: it keeps every Cairo and Pango object it makes to itself.
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pdf {

struct Rgb
{
    double red = 0;
    double green = 0;
    double blue = 0;
};

namespace ink {
inline constexpr Rgb kText{0.11, 0.13, 0.19};
inline constexpr Rgb kMuted{0.40, 0.43, 0.50};
inline constexpr Rgb kAccent{0.62, 0.42, 0.05};  // headings, the ascendant, rules
inline constexpr Rgb kCaution{0.78, 0.30, 0.08}; // retrograde planets
inline constexpr Rgb kTint{0.99, 0.95, 0.84};    // the ascendant's cell, the running row
inline constexpr Rgb kStripe{0.96, 0.96, 0.97};
inline constexpr Rgb kRule{0.80, 0.78, 0.72};
} // namespace ink

enum class Align { Left, Centre, Right };

struct TextStyle
{
    double size = 9.5; // points
    bool bold = false;
    Rgb color = ink::kText;
    Align align = Align::Left;
};

// Texts drawn inside a writer's drawings (the chart) use the same fonts as its blocks.
// The height of `text` laid out in `width` points.
double textHeight(cairo_t *cr, const std::string &text, const TextStyle &style, double width);
// The width of `text` on one line.
double textWidth(cairo_t *cr, const std::string &text, const TextStyle &style);
// Draws `text` wrapped in `width` with its top at y; returns its height.
double drawText(cairo_t *cr, const std::string &text, const TextStyle &style, double x, double y,
                double width);

struct Column
{
    std::string heading;
    double share = 1; // of the table's width, relative to the other columns
};

struct Row
{
    std::vector<std::string> cells;
    bool marked = false; // tinted and bold: the running period, say
};

class PdfWriter
{
public:
    struct Footer
    {
        std::string note;                          // one short line on every page
        std::function<std::string(int, int)> page; // "Page 2 of 5" from (2, 5)
    };

    PdfWriter(std::string title, Footer footer);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    double columnWidth() const;

    void title(const std::string &text, const std::string &subtitle);
    // Starts a section; moves to a new page first when the section could not start here.
    void heading(const std::string &text);
    void paragraph(const std::string &text, const TextStyle &style = {});
    // Label and value pairs in two columns.
    void facts(const std::vector<std::pair<std::string, std::string>> &pairs);
    // A table whose heading row repeats on every page it runs onto.
    void table(const std::vector<Column> &columns, const std::vector<Row> &rows);
    // Vector graphics `height` points tall across the column; `paint` gets the context with
    // its origin at the drawing's top-left corner.
    void drawing(double height, const std::function<void(cairo_t *, double width)> &paint);
    void space(double points);
    void newPage();
    // Moves to a new page unless `height` points are left: blocks that read as one (a remedy
    // card) stay on one page.
    void keepTogether(double height);
    // Points left on the current page.
    double roomLeft() const { return room(); }

    // Numbers the pages, draws the footers and returns the PDF's bytes; the writer is done
    // after it. Throws std::runtime_error when Cairo fails.
    std::string finish();

private:
    struct Page;
    double room() const;
    void ensureRoom(double height);
    void drawRow(const std::vector<Column> &columns, const std::vector<std::string> &cells,
                 const TextStyle &style, const Rgb *fill, double height);
    double rowHeight(const std::vector<Column> &columns, const std::vector<std::string> &cells,
                     const TextStyle &style) const;
    std::vector<double> columnWidths(const std::vector<Column> &columns) const;
    void footer(cairo_t *cr, int page, int pages) const;

    std::string _title;
    Footer _footer;
    std::vector<std::unique_ptr<Page>> _pages;
    double _y = 0;
};

} // namespace pdf
