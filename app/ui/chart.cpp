#include "ui/chart.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/segmented_button.h"
#include "ui/hud.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<Chart::Cell, 12> kCells = {{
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

// A cell of the North and East styles in a unit square: the mark of the first house starts at
// the first point; `inner` is the point the North sign number sits towards, or (East) the
// right angle of a triangle.
struct Shape
{
    std::vector<QPointF> points;
    int inner = -1;
};

const std::array<Shape, 12> &northHouses()
{
    // The first house at the top centre, then counter-clockwise.
    const QPointF tl(0, 0), tr(1, 0), br(1, 1), bl(0, 1);
    const QPointF t(0.5, 0), r(1, 0.5), b(0.5, 1), l(0, 0.5), c(0.5, 0.5);
    const QPointF ptl(0.25, 0.25), ptr(0.75, 0.25), pbr(0.75, 0.75), pbl(0.25, 0.75);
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

const std::array<Shape, 12> &eastSigns()
{
    // Aries in the top centre, then counter-clockwise; each corner cell holds two signs.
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

QPointF centroid(const std::vector<QPointF> &points)
{
    QPointF sum;
    for (const QPointF &point : points)
        sum += point;
    return sum / double(std::max<std::size_t>(points.size(), 1));
}

QPointF middle(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

// The upright box labels go into, in the unit square: a square cell whole; a North triangle's
// band along its outer edge (deeper where the edge is upright, so short labels still fit
// side by side); an East triangle's square at its right angle.
QRectF unitBox(const Shape &shape, bool north)
{
    const auto &pts = shape.points;
    if (shape.inner < 0 || pts.size() != 3) {
        if (pts.size() != 4 || !north)
            return QPolygonF(QList<QPointF>(pts.begin(), pts.end())).boundingRect();
        // A North diamond: the box with half its diagonals.
        const QRectF outer = QPolygonF(QList<QPointF>(pts.begin(), pts.end())).boundingRect();
        return QRectF(outer.center() - QPointF(outer.width() / 4, outer.height() / 4),
                      outer.size() / 2);
    }
    const QPointF inner = pts[std::size_t(shape.inner)];
    const QPointF p = pts[std::size_t((shape.inner + 1) % 3)];
    const QPointF q = pts[std::size_t((shape.inner + 2) % 3)];
    QPolygonF corners;
    if (north) {
        const bool upright = std::abs(p.x() - q.x()) < 1e-9;
        const double depth = upright ? 0.6 : 0.5;
        corners << p + depth * (inner - p) << q + depth * (inner - q) << middle(p, q);
    } else {
        corners << inner << middle(inner, p) << middle(inner, q) << middle(p, q);
    }
    return corners.boundingRect();
}

constexpr double kLabelGap = 3;    // between labels on one line
constexpr double kLineGap = 1;     // between wrapped lines
constexpr double kLabelTop = 0.14; // of the cell, where the labels start
constexpr double kCellPadding = 3;
constexpr int kSmallestLabel = 7; // a crowded small cell shrinks its labels down to this

QFont labelFont(double cell)
{
    return Theme::font(Chart::labelFontSize(cell), 700);
}

QFont signFont(double cell)
{
    return Theme::font(Chart::signFontSize(cell), 600, 0.4);
}

// Whole numbers only: "3" and "3.0" are sign 3, "3.5" and "x" are not a sign.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value != std::trunc(value) || std::abs(value) > 1e6)
        return std::nullopt;
    return int(value);
}

// The first `count` characters, never splitting a surrogate pair.
QString firstCharacters(const QString &text, int count)
{
    int end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

} // namespace

ChartStyle chartStyleNamed(const QString &name)
{
    if (name == u"north")
        return ChartStyle::North;
    if (name == u"east")
        return ChartStyle::East;
    return ChartStyle::South;
}

QString chartStyleName(ChartStyle style)
{
    switch (style) {
    case ChartStyle::North:
        return QStringLiteral("north");
    case ChartStyle::East:
        return QStringLiteral("east");
    case ChartStyle::South:
        break;
    }
    return QStringLiteral("south");
}

Chart::BySign Chart::parse(const JsonView &map)
{
    BySign out;
    if (!map.isObject())
        return out;
    for (const std::string &key : map.keys()) {
        const auto index = wholeNumber(QString::fromStdString(key));
        const JsonView items = map[key];
        if (!index || !items.isArray())
            continue;
        QStringList &labels = out[*index];
        for (const JsonView &item : items.list())
            labels << item.text();
    }
    return out;
}

Chart::BySign Chart::fromRows(const JsonView &rows)
{
    BySign out;
    for (const JsonView &row : rows.list()) {
        const auto index = signIndexOf(row["sign_i"]);
        if (!index)
            continue;
        const QString name = row.has("planet") ? row.text("planet") : row.text("name");
        QString label = abbreviation(name);
        if (row.flag("retro"))
            label += QStringLiteral("(R)");
        out[*index] << label;
    }
    return out;
}

std::optional<int> Chart::signIndexOf(const JsonView &value)
{
    const auto number = value.number();
    // Guards the cast: a huge or odd value is no sign at all.
    if (!number || !std::isfinite(*number) || std::abs(*number) > 1e6)
        return std::nullopt;
    return int(std::trunc(*number));
}

std::optional<int> Chart::signIndex(const JsonView &value)
{
    const auto index = signIndexOf(value);
    if (!index || *index < 0 || *index > 11)
        return std::nullopt;
    return index;
}

QString Chart::abbreviation(const QString &name)
{
    static const std::map<QString, QString> known = {
        {QStringLiteral("Sun"), QStringLiteral("Su")},
        {QStringLiteral("Moon"), QStringLiteral("Mo")},
        {QStringLiteral("Mars"), QStringLiteral("Ma")},
        {QStringLiteral("Mercury"), QStringLiteral("Me")},
        {QStringLiteral("Jupiter"), QStringLiteral("Ju")},
        {QStringLiteral("Venus"), QStringLiteral("Ve")},
        {QStringLiteral("Saturn"), QStringLiteral("Sa")},
        {QStringLiteral("Rahu"), QStringLiteral("Ra")},
        {QStringLiteral("Ketu"), QStringLiteral("Ke")},
    };
    const auto found = known.find(name);
    return found != known.end() ? found->second : firstCharacters(name, 2);
}

std::optional<Chart::Cell> Chart::cellOf(int sign)
{
    if (sign < 0 || sign > 11)
        return std::nullopt;
    return kCells[std::size_t(sign)];
}

double Chart::signFontSize(double cell)
{
    return std::clamp(cell / 9, 7.0, 11.0);
}

double Chart::labelFontSize(double cell)
{
    return std::clamp(cell / 6.2, 9.0, 15.0);
}

Chart::Chart(BySign bySign, QStringList signs, std::optional<int> lagna, QSet<int> highlight,
             QString title, QString subtitle, QWidget *parent)
    : QWidget(parent), _bySign(std::move(bySign)), _signs(std::move(signs)), _lagna(lagna),
      _highlight(std::move(highlight)), _title(std::move(title)), _subtitle(std::move(subtitle))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Chart::setStyle(ChartStyle style)
{
    if (style == _style)
        return;
    _style = style;
    updateGeometry();
    update();
}

void Chart::setFromMoon(bool fromMoon)
{
    if (fromMoon == _fromMoon)
        return;
    _fromMoon = fromMoon;
    update();
}

std::optional<int> Chart::moonSign() const
{
    for (const auto &[sign, texts] : _bySign)
        for (QString text : texts)
            if (text.remove(QStringLiteral("(R)")).trimmed() == u"Mo" && cellOf(sign))
                return sign;
    return std::nullopt;
}

std::optional<int> Chart::firstHouse() const
{
    if (_fromMoon)
        if (const auto moon = moonSign())
            return moon;
    if (_lagna && cellOf(*_lagna))
        return _lagna;
    return std::nullopt;
}

std::optional<int> Chart::houseOf(int sign) const
{
    const auto first = firstHouse();
    if (!first || !cellOf(sign))
        return std::nullopt;
    return (sign - *first + 12) % 12 + 1;
}

int Chart::signInHouse(int house) const
{
    return ((firstHouse().value_or(0) + house - 1) % 12 + 12) % 12;
}

double Chart::titleBand() const
{
    if (_style != ChartStyle::North)
        return 0;
    // One line of title and one of subtitle, in the centre's fonts for this width.
    const double cell = width() / 4.0;
    const QFontMetricsF title(Theme::font(std::clamp(cell * 0.14, 11.0, 22.0), 800, 0.3));
    const QFontMetricsF subtitle(Theme::font(std::clamp(cell * 0.12, 9.0, 16.0), 400));
    return 8 + title.height() + (_subtitle.isEmpty() ? 0 : 2 + subtitle.height());
}

int Chart::heightForWidth(int width) const
{
    if (_style != ChartStyle::North)
        return width;
    const double cell = width / 4.0;
    const QFontMetricsF title(Theme::font(std::clamp(cell * 0.14, 11.0, 22.0), 800, 0.3));
    const QFontMetricsF subtitle(Theme::font(std::clamp(cell * 0.12, 9.0, 16.0), 400));
    return width +
           int(std::ceil(8 + title.height() + (_subtitle.isEmpty() ? 0 : 2 + subtitle.height())));
}

QRectF Chart::square() const
{
    // As wide as the space given; a layout that gives less height than width centres a
    // smaller square instead of cutting it.
    const double side = std::max(0.0, std::min(double(width()), height() - titleBand()));
    return {(width() - side) / 2, 0, side, side};
}

double Chart::cellSize() const
{
    return square().width() / 4;
}

QPolygonF Chart::cellShape(int sign) const
{
    if (!cellOf(sign))
        return {};
    const QRectF sq = square();
    auto scaled = [&](const Shape &shape) {
        QPolygonF out;
        for (const QPointF &point : shape.points)
            out << sq.topLeft() + QPointF(point.x() * sq.width(), point.y() * sq.height());
        return out;
    };
    switch (_style) {
    case ChartStyle::North: {
        const int house = (sign - firstHouse().value_or(0) + 12) % 12;
        return scaled(northHouses()[std::size_t(house)]);
    }
    case ChartStyle::East:
        return scaled(eastSigns()[std::size_t(sign)]);
    case ChartStyle::South:
        break;
    }
    return QPolygonF(cellRect(sign));
}

QRectF Chart::cellRect(int sign) const
{
    const auto cell = cellOf(sign);
    if (!cell)
        return {};
    const QRectF sq = square();
    auto scaled = [&](const QRectF &unit) {
        return QRectF(sq.left() + unit.left() * sq.width(), sq.top() + unit.top() * sq.height(),
                      unit.width() * sq.width(), unit.height() * sq.height());
    };
    switch (_style) {
    case ChartStyle::North: {
        const int house = (sign - firstHouse().value_or(0) + 12) % 12;
        return scaled(unitBox(northHouses()[std::size_t(house)], true));
    }
    case ChartStyle::East:
        return scaled(unitBox(eastSigns()[std::size_t(sign)], false));
    case ChartStyle::South:
        break;
    }
    const double size = cellSize();
    const QPointF origin = sq.topLeft();
    return {origin.x() + cell->column * size, origin.y() + cell->row * size, size, size};
}

QRectF Chart::centreRect() const
{
    const QRectF sq = square();
    switch (_style) {
    case ChartStyle::North:
        return {};
    case ChartStyle::East:
        return {sq.x() + sq.width() / 3, sq.y() + sq.height() / 3, sq.width() / 3, sq.height() / 3};
    case ChartStyle::South:
        break;
    }
    const double size = cellSize();
    return {sq.x() + size, sq.y() + size, 2 * size, 2 * size};
}

QRectF Chart::titleRect() const
{
    if (_style == ChartStyle::North) {
        const QRectF sq = square();
        return {sq.left(), sq.bottom() + 6, sq.width(), std::max(0.0, height() - sq.bottom() - 6)};
    }
    const double inset = _style == ChartStyle::East ? 4 : 8;
    return centreRect().adjusted(inset, inset, -inset, -inset);
}

std::vector<Chart::Label> Chart::labels() const
{
    std::vector<Label> out;
    const double cell = cellSize();
    const QColor normal = Theme::colors().onSurface;
    const QColor retro = Theme::colors().caution;
    for (const auto &[sign, texts] : _bySign) {
        if (!cellOf(sign))
            continue;
        const QRectF box = cellRect(sign);
        const double room = box.width() - 2 * kCellPadding;
        // Below the sign's name: a larger name font would otherwise touch the first line.
        const QRectF name = signLabelRect(sign);
        double top = std::max(box.top() + kLabelTop * cell, name.isEmpty() ? 0 : name.bottom());
        double bottom = box.bottom();
        if (_style == ChartStyle::East) {
            top = name.isEmpty() ? box.top() + 2 : name.bottom() + 2;
        } else if (_style == ChartStyle::North) {
            top = box.top();
        }
        // Wrap into centred lines: a label goes to the next line when it does not fit. South
        // cells keep one font; the smaller cells of the other styles step their font down
        // until every label fits whole and the lines fit in the box.
        QFont font = labelFont(cell);
        std::vector<std::vector<Label>> lines;
        double lineHeight = 0;
        for (;;) {
            const QFontMetricsF metrics(font);
            lineHeight = metrics.height();
            lines.assign(1, {});
            double used = 0;
            bool whole = true;
            for (const QString &raw : texts) {
                Label label{
                    sign, t(raw), raw.contains(QStringLiteral("(R)")) ? retro : normal, {}, font};
                const double advance = metrics.horizontalAdvance(label.text);
                whole = whole && advance <= room;
                const double w = std::min(advance, room);
                if (!lines.back().empty() && used + kLabelGap + w > room) {
                    lines.emplace_back();
                    used = 0;
                }
                used += (lines.back().empty() ? 0 : kLabelGap) + w;
                label.box = QRectF(0, 0, w, metrics.height());
                lines.back().push_back(label);
            }
            const double block =
                double(lines.size()) * lineHeight + double(lines.size() - 1) * kLineGap;
            const bool fits = whole && top + block <= bottom;
            if (_style == ChartStyle::South || fits || font.pixelSize() <= kSmallestLabel)
                break;
            font.setPixelSize(font.pixelSize() - 1);
        }
        double y = top;
        if (_style != ChartStyle::South) {
            // Centred in the room left, never above it.
            const double block =
                double(lines.size()) * lineHeight + double(lines.size() - 1) * kLineGap;
            y = std::max(top, top + (bottom - top - block) / 2);
        }
        for (auto &line : lines) {
            double lineWidth = 0;
            for (const Label &label : line)
                lineWidth += label.box.width();
            lineWidth += kLabelGap * double(std::max<std::size_t>(line.size(), 1) - 1);
            double x = box.center().x() - lineWidth / 2;
            for (Label &label : line) {
                label.box.moveTopLeft(QPointF(x, y));
                x += label.box.width() + kLabelGap;
                out.push_back(label);
            }
            y += lineHeight + kLineGap;
        }
    }
    return out;
}

void Chart::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF frame = square().adjusted(0.7, 0.7, -0.7, -0.7);
    p.setPen(QPen(Theme::withAlpha(c.accent, 0.55), 1.4));
    p.setBrush(Theme::withAlpha(c.surface, 0.6));
    p.drawRoundedRect(frame, Theme::shapes().cell, Theme::shapes().cell);

    // Cells are clipped to the rounded frame so the corner cells keep its curve.
    QPainterPath clip;
    clip.addRoundedRect(frame, Theme::shapes().cell, Theme::shapes().cell);
    p.save();
    p.setClipPath(clip);
    if (_style == ChartStyle::South) {
        for (int sign = 0; sign < 12; ++sign)
            paintCell(p, sign);
    } else {
        // The first house last, so its neighbours' hairlines do not cross its gold outline.
        const auto first = firstHouse();
        for (int sign = 0; sign < 12; ++sign)
            if (sign != first)
                paintShape(p, sign);
        if (first)
            paintShape(p, *first);
    }
    p.restore();

    for (const Label &label : labels()) {
        p.setFont(label.font);
        p.setPen(label.color);
        p.drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(p.font()).elidedText(label.text, Qt::ElideRight,
                                                      label.box.width() + 0.5));
    }
    paintCentre(p);
}

QString Chart::signLabelText(int sign) const
{
    if (!cellOf(sign))
        return {};
    if (_style == ChartStyle::North)
        return QString::number(sign + 1);
    return sign < _signs.size() ? _signs.at(sign) : QString();
}

QFont Chart::signLabelFont(int sign) const
{
    // The sign's font, smaller where the full name would not fit in the cell.
    QFont font = signFont(cellSize());
    const QString text = signLabelText(sign);
    if (text.isEmpty() || _style == ChartStyle::North)
        return font;
    // Letter spacing does not shrink with the size, so step down until the name fits.
    const double room = cellRect(sign).width() - 6;
    auto fits = [&] { return QFontMetricsF(font).horizontalAdvance(text) <= room; };
    if (font.pixelSize() > 0) {
        while (font.pixelSize() > 5 && !fits())
            font.setPixelSize(font.pixelSize() - 1);
    } else {
        while (font.pointSizeF() > 4 && !fits())
            font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font;
}

QRectF Chart::signLabelRect(int sign) const
{
    const QString text = signLabelText(sign);
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics(signLabelFont(sign));
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    if (_style == ChartStyle::North) {
        // The number sits towards the house's inner corner, clear of its labels.
        const int house = (sign - firstHouse().value_or(0) + 12) % 12;
        const Shape &shape = northHouses()[std::size_t(house)];
        const QPolygonF outline = cellShape(sign);
        const QPointF mid = centroid(std::vector<QPointF>(outline.begin(), outline.end()));
        const QPointF anchor = mid + 0.62 * (outline.at(shape.inner) - mid);
        return {anchor - QPointF(size.width() / 2, size.height() / 2), size};
    }
    const QRectF box = cellRect(sign);
    return {box.left() + 3, box.top() + 2, size.width(), size.height()};
}

void Chart::paintShape(QPainter &p, int sign) const
{
    const auto &c = Theme::colors();
    const QColor gold = c.accent;
    const QPolygonF shape = cellShape(sign);
    QPainterPath outline;
    outline.addPolygon(shape);
    outline.closeSubpath();
    const bool first = firstHouse() == sign;

    if (first)
        p.fillPath(outline, Theme::withAlpha(gold, 0.10));
    else if (_highlight.contains(sign))
        p.fillPath(outline, Theme::withAlpha(c.secondary, 0.14));

    const QRectF label = signLabelRect(sign);
    if (first) {
        // The ascendant's stroke, from the cell's outer corner toward its middle, as in the
        // square cells; it stops short of the sign's name rather than crossing it.
        p.save();
        QPainterPath open = outline;
        if (!label.isEmpty()) {
            QPainterPath name;
            name.addRect(label.adjusted(-2, -1, 2, 1));
            open = open.subtracted(name);
        }
        p.setClipPath(open, Qt::IntersectClip);
        const QPointF start = shape.first();
        const QPointF mid = centroid(std::vector<QPointF>(shape.begin(), shape.end()));
        p.setPen(QPen(Theme::withAlpha(gold, 0.55), DiagonalPainter::kWidth, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(QLineF(start, start + 0.56 * (mid - start)));
        p.restore();
    }

    if (!label.isEmpty()) {
        p.setFont(signLabelFont(sign));
        p.setPen(c.muted);
        p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, signLabelText(sign));
    }

    p.setBrush(Qt::NoBrush);
    if (first) {
        // Twice the width, clipped to the cell: the inner half shows, like the square's inset.
        p.save();
        p.setClipPath(outline, Qt::IntersectClip);
        p.setPen(QPen(gold, 3.2));
        p.drawPath(outline);
        p.restore();
    } else {
        p.setPen(QPen(Theme::withAlpha(c.accent, 0.35), 0.6));
        p.drawPath(outline);
    }
}

void Chart::paintCell(QPainter &p, int sign) const
{
    const auto &c = Theme::colors();
    const QColor gold = Theme::colors().accent;
    const QRectF box = cellRect(sign);
    const bool isLagna = firstHouse() == sign;
    const bool tinted = _highlight.contains(sign);

    if (isLagna)
        p.fillRect(box, Theme::withAlpha(gold, 0.10));
    else if (tinted)
        p.fillRect(box, Theme::withAlpha(c.secondary, 0.14));

    const QRectF label = signLabelRect(sign);
    if (isLagna) {
        // The ascendant's stroke stops short of the sign's name rather than crossing it.
        p.save();
        QPainterPath open;
        open.addRect(box);
        if (!label.isEmpty()) {
            QPainterPath name;
            name.addRect(label.adjusted(-2, -1, 2, 1));
            open = open.subtracted(name);
        }
        p.setClipPath(open, Qt::IntersectClip);
        p.translate(box.topLeft());
        DiagonalPainter(Theme::withAlpha(gold, 0.55)).paint(p, box.size());
        p.restore();
    }

    if (!label.isEmpty()) {
        p.setFont(signLabelFont(sign));
        p.setPen(c.muted);
        p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, _signs.at(sign));
    }

    // Inset, so the hairlines of the neighbouring cells drawn later do not cover it.
    p.setBrush(Qt::NoBrush);
    if (isLagna) {
        p.setPen(QPen(gold, 1.6));
        p.drawRect(box.adjusted(0.8, 0.8, -0.8, -0.8));
    } else {
        p.setPen(QPen(Theme::withAlpha(c.accent, 0.35), 0.6));
        p.drawRect(box);
    }
}

void Chart::paintCentre(QPainter &p) const
{
    const auto &c = Theme::colors();
    const QRectF box = titleRect();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The small title and small body styles at a 100-pixel cell, following the cell so the
    // centre reads well from a thumbnail to a full-screen chart.
    const double cell = _style == ChartStyle::North ? width() / 4.0 : cellSize();
    const QFont titleFont = Theme::font(std::clamp(cell * 0.14, 11.0, 22.0), 800, 0.3);
    const QFont subtitleFont = Theme::font(std::clamp(cell * 0.12, 9.0, 16.0), 400);
    // Below the diamond there is room for one line of each.
    const bool oneLine = _style == ChartStyle::North;
    const QString subtitleText =
        oneLine ? QString(_subtitle).replace(QLatin1Char('\n'), QStringLiteral(" · ")) : _subtitle;
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);

    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const QString title =
        oneLine ? titleMetrics.elidedText(_title, Qt::ElideRight, box.width()) : _title;
    const QString subtitle =
        oneLine ? subtitleMetrics.elidedText(subtitleText, Qt::ElideRight, box.width())
                : subtitleText;
    const QRectF titleBounds =
        titleMetrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, title);
    const QRectF subtitleBounds =
        subtitleMetrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, subtitle);
    const double gap = subtitle.isEmpty() ? 0 : (oneLine ? 2 : 6);
    const double total =
        std::min(box.height(), titleBounds.height() + gap + subtitleBounds.height());
    double y = oneLine ? box.top() : box.top() + (box.height() - total) / 2;

    p.setFont(titleFont);
    p.setPen(Theme::colors().accent);
    p.drawText(QRectF(box.left(), y, box.width(), titleBounds.height()), title, centred);
    y += titleBounds.height() + gap;
    p.setFont(subtitleFont);
    p.setPen(c.onSurface);
    p.drawText(QRectF(box.left(), y, box.width(), std::max(0.0, box.bottom() - y)), subtitle,
               centred);
}

ChartWithMoon::ChartWithMoon(Chart *chart, QWidget *parent)
    : QWidget(parent), _chart(chart),
      _switch(new SegmentedButton({t("Lagna"), t("Chandra lagna")}, chart->fromMoon() ? 1 : 0))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_switch, 0, Qt::AlignLeft);
    layout->addWidget(chart);
    // Without a Moon among the labels there is nothing to turn to.
    _switch->setEnabled(chart->moonSign().has_value());
    connect(_switch, &SegmentedButton::chosen, this,
            [this](int index) { _chart->setFromMoon(index == 1); });
}
