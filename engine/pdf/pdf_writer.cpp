#include "pdf/pdf_writer.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <stdexcept>

namespace pdf {
namespace {

// A4 in points, with margins that leave room for a footer and for binding.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMarginX = 50;
constexpr double kMarginTop = 48;
constexpr double kFooterTop = kPageHeight - 46;
constexpr double kBodyBottom = kFooterTop - 12;
constexpr double kCellPadX = 5;
constexpr double kCellPadY = 3.5;
constexpr double kBlockGap = 6;
// A heading with less than this below it would sit alone at the foot of a page.
constexpr double kKeepWithHeading = 70;

// Noto Sans for Latin, its Devanagari sibling for Hindi; fontconfig picks per character.
constexpr const char *kFamilies = "Noto Sans, Noto Sans Devanagari, sans-serif";

struct LayoutDeleter
{
    void operator()(PangoLayout *layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

struct SurfaceDeleter
{
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter
{
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};

// Names and places come from the request: bytes that are not UTF-8 become U+FFFD rather
// than upsetting Pango.
std::string validUtf8(const std::string &text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

Layout layoutFor(cairo_t *cr, const std::string &text, const TextStyle &style, double width)
{
    Layout layout(pango_cairo_create_layout(cr));
    // Glyphs at their exact positions: rounding them to whole points, which suits a
    // screen, leaves gaps inside Devanagari words that text extraction reads as spaces.
    PangoContext *context = pango_layout_get_context(layout.get());
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout.get());
    PangoFontDescription *font = pango_font_description_from_string(kFamilies);
    // Absolute size: one point is one unit of the page whatever the context's resolution.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    if (width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout.get(), style.align == Align::Centre  ? PANGO_ALIGN_CENTER
                                             : style.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    const auto valid = validUtf8(text);
    pango_layout_set_text(layout.get(), valid.data(), static_cast<int>(valid.size()));
    return layout;
}

void setColor(cairo_t *cr, const Rgb &color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
}

double heightOf(PangoLayout *layout)
{
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    return static_cast<double>(height) / PANGO_SCALE;
}

cairo_status_t appendTo(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct Placed
{
    const std::string &text;
    const TextStyle &style;
    double x = 0;
    double width = 0;
};

// Cells side by side with their first baselines on one line: Devanagari's taller ascent
// would otherwise set a Hindi cell lower than the numbers beside it. Returns the height
// the cells take; draws them only when asked.
double lineUp(cairo_t *cr, const std::vector<Placed> &cells, double y, bool draw)
{
    std::vector<Layout> layouts;
    double baseline = 0;
    for (const auto &cell : cells) {
        layouts.push_back(layoutFor(cr, cell.text, cell.style, cell.width));
        baseline = std::max(baseline,
                            static_cast<double>(pango_layout_get_baseline(layouts.back().get())) /
                                PANGO_SCALE);
    }
    double height = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        PangoLayout *layout = layouts[i].get();
        const double shift =
            baseline - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        if (draw) {
            cairo_save(cr);
            setColor(cr, cells[i].style.color);
            cairo_move_to(cr, cells[i].x, y + shift);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
        height = std::max(height, shift + heightOf(layout));
    }
    return height;
}

} // namespace

double textHeight(cairo_t *cr, const std::string &text, const TextStyle &style, double width)
{
    return heightOf(layoutFor(cr, text, style, width).get());
}

double textWidth(cairo_t *cr, const std::string &text, const TextStyle &style)
{
    const auto layout = layoutFor(cr, text, style, 0);
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout.get(), &width, &height);
    return static_cast<double>(width) / PANGO_SCALE;
}

double drawText(cairo_t *cr, const std::string &text, const TextStyle &style, double x, double y,
                double width)
{
    const auto layout = layoutFor(cr, text, style, width);
    cairo_save(cr);
    setColor(cr, style.color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
    return heightOf(layout.get());
}

// Pages are recorded first and written out at the end, when their number is known for the
// footers.
struct PdfWriter::Page
{
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    std::unique_ptr<cairo_t, ContextDeleter> cr;
};

PdfWriter::PdfWriter(std::string title, Footer footer)
    : _title(std::move(title)), _footer(std::move(footer))
{
    newPage();
}

PdfWriter::~PdfWriter() = default;

double PdfWriter::columnWidth() const
{
    return kPageWidth - 2 * kMarginX;
}

void PdfWriter::newPage()
{
    const cairo_rectangle_t extents{0, 0, kPageWidth, kPageHeight};
    auto page = std::make_unique<Page>();
    page->surface.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    page->cr.reset(cairo_create(page->surface.get()));
    _pages.push_back(std::move(page));
    _y = kMarginTop;
}

double PdfWriter::room() const
{
    return kBodyBottom - _y;
}

void PdfWriter::ensureRoom(double height)
{
    // A block taller than a whole page starts at the top and runs past the foot; nothing we
    // write is that tall, and cutting it would lose text.
    if (height > room() && _y > kMarginTop)
        newPage();
}

void PdfWriter::title(const std::string &text, const std::string &subtitle)
{
    cairo_t *cr = _pages.back()->cr.get();
    const TextStyle big{.size = 20, .bold = true, .color = ink::kText};
    const TextStyle small{.size = 10, .color = ink::kMuted};
    _y += drawText(cr, text, big, kMarginX, _y, columnWidth());
    if (!subtitle.empty())
        _y += 2 + drawText(cr, subtitle, small, kMarginX, _y, columnWidth());
    _y += 6;
    setColor(cr, ink::kAccent);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, kMarginX, _y);
    cairo_line_to(cr, kMarginX + columnWidth(), _y);
    cairo_stroke(cr);
    _y += 10;
}

void PdfWriter::heading(const std::string &text)
{
    const TextStyle style{.size = 12.5, .bold = true, .color = ink::kAccent};
    const double height = textHeight(_pages.back()->cr.get(), text, style, columnWidth());
    ensureRoom(height + kKeepWithHeading);
    _y += drawText(_pages.back()->cr.get(), text, style, kMarginX, _y + 4, columnWidth()) + 7;
}

void PdfWriter::paragraph(const std::string &text, const TextStyle &style)
{
    const double height = textHeight(_pages.back()->cr.get(), text, style, columnWidth());
    ensureRoom(height);
    _y += drawText(_pages.back()->cr.get(), text, style, kMarginX, _y, columnWidth()) + kBlockGap;
}

void PdfWriter::facts(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    const TextStyle label{.bold = true, .color = ink::kMuted};
    const TextStyle value{};
    const double left = columnWidth() / 3.2;
    const double right = columnWidth() - left;
    for (const auto &[name, text] : pairs) {
        const std::vector<Placed> cells{
            {name, label, kMarginX + kCellPadX, left - 2 * kCellPadX},
            {text, value, kMarginX + left + kCellPadX, right - 2 * kCellPadX}};
        const double height = lineUp(_pages.back()->cr.get(), cells, 0, false) + 2 * kCellPadY;
        ensureRoom(height);
        lineUp(_pages.back()->cr.get(), cells, _y + kCellPadY, true);
        _y += height;
    }
    _y += kBlockGap;
}

std::vector<double> PdfWriter::columnWidths(const std::vector<Column> &columns) const
{
    double shares = 0;
    for (const auto &column : columns)
        shares += column.share;
    std::vector<double> widths;
    for (const auto &column : columns)
        widths.push_back(columnWidth() * column.share / shares);
    return widths;
}

double PdfWriter::rowHeight(const std::vector<Column> &columns,
                            const std::vector<std::string> &cells, const TextStyle &style) const
{
    const auto widths = columnWidths(columns);
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < widths.size() && i < cells.size(); ++i)
        placed.push_back({cells[i], style, 0, widths[i] - 2 * kCellPadX});
    return lineUp(_pages.back()->cr.get(), placed, 0, false) + 2 * kCellPadY;
}

void PdfWriter::drawRow(const std::vector<Column> &columns, const std::vector<std::string> &cells,
                        const TextStyle &style, const Rgb *fill, double height)
{
    cairo_t *cr = _pages.back()->cr.get();
    if (fill) {
        setColor(cr, *fill);
        cairo_rectangle(cr, kMarginX, _y, columnWidth(), height);
        cairo_fill(cr);
    }
    const auto widths = columnWidths(columns);
    std::vector<Placed> placed;
    double x = kMarginX;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i < cells.size())
            placed.push_back({cells[i], style, x + kCellPadX, widths[i] - 2 * kCellPadX});
        x += widths[i];
    }
    lineUp(cr, placed, _y + kCellPadY, true);
    _y += height;
}

void PdfWriter::table(const std::vector<Column> &columns, const std::vector<Row> &rows)
{
    const TextStyle head{.size = 8.5, .bold = true, .color = ink::kMuted};
    const TextStyle plain{};
    const TextStyle marked{.bold = true};
    std::vector<std::string> headings;
    for (const auto &column : columns)
        headings.push_back(column.heading);
    const double headHeight = rowHeight(columns, headings, head);
    auto drawHead = [&] {
        drawRow(columns, headings, head, nullptr, headHeight);
        cairo_t *cr = _pages.back()->cr.get();
        setColor(cr, ink::kRule);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, kMarginX, _y);
        cairo_line_to(cr, kMarginX + columnWidth(), _y);
        cairo_stroke(cr);
    };
    ensureRoom(headHeight + (rows.empty() ? 0 : rowHeight(columns, rows.front().cells, plain)));
    drawHead();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &row = rows[i];
        const auto &style = row.marked ? marked : plain;
        const double height = rowHeight(columns, row.cells, style);
        if (height > room()) {
            newPage();
            drawHead();
        }
        const Rgb *fill = row.marked ? &ink::kTint : (i % 2 == 1 ? &ink::kStripe : nullptr);
        drawRow(columns, row.cells, style, fill, height);
    }
    _y += kBlockGap + 4;
}

void PdfWriter::drawing(double height, const std::function<void(cairo_t *, double)> &paint)
{
    ensureRoom(height);
    cairo_t *cr = _pages.back()->cr.get();
    cairo_save(cr);
    cairo_translate(cr, kMarginX, _y);
    paint(cr, columnWidth());
    cairo_restore(cr);
    _y += height + kBlockGap;
}

void PdfWriter::keepTogether(double height)
{
    ensureRoom(height);
}

void PdfWriter::space(double points)
{
    _y = std::min(_y + points, kBodyBottom);
}

void PdfWriter::footer(cairo_t *cr, int page, int pages) const
{
    setColor(cr, ink::kRule);
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, kMarginX, kFooterTop);
    cairo_line_to(cr, kMarginX + columnWidth(), kFooterTop);
    cairo_stroke(cr);
    const TextStyle note{.size = 7.5, .color = ink::kMuted};
    const TextStyle number{.size = 8.5, .bold = true, .color = ink::kMuted, .align = Align::Right};
    const double numberWidth = 90;
    drawText(cr, _footer.note, note, kMarginX, kFooterTop + 5, columnWidth() - numberWidth - 10);
    drawText(cr, _footer.page(page, pages), number, kMarginX + columnWidth() - numberWidth,
             kFooterTop + 5, numberWidth);
}

std::string PdfWriter::finish()
{
    std::string out;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(appendTo, &out, kPageWidth, kPageHeight));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   validUtf8(_title).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "rader-engine");
    {
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        const int pages = static_cast<int>(_pages.size());
        for (int i = 0; i < pages; ++i) {
            auto &page = *_pages[static_cast<std::size_t>(i)];
            page.cr.reset(); // ends the recording
            cairo_set_source_surface(cr.get(), page.surface.get(), 0, 0);
            cairo_paint(cr.get());
            footer(cr.get(), i + 1, pages);
            cairo_show_page(cr.get());
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(std::string("PDF drawing failed: ") +
                                     cairo_status_to_string(cairo_status(cr.get())));
    }
    cairo_surface_finish(surface.get());
    const auto status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("PDF writing failed: ") +
                                 cairo_status_to_string(status));
    _pages.clear();
    return out;
}

} // namespace pdf
