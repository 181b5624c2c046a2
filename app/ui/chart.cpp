#include "ui/chart.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "ui/hud.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<SouthChart::Cell, 12> kCells = {{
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

constexpr double kLabelGap = 3;    // between labels on one line
constexpr double kLineGap = 1;     // between wrapped lines
constexpr double kLabelTop = 0.14; // of the cell, where the labels start
constexpr double kCellPadding = 3;

QFont labelFont(double cell)
{
    return Theme::font(SouthChart::labelFontSize(cell), 700);
}

QFont signFont(double cell)
{
    return Theme::font(SouthChart::signFontSize(cell), 600, 0.4);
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

SouthChart::BySign SouthChart::parse(const JsonView &map)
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

SouthChart::BySign SouthChart::fromRows(const JsonView &rows)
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

std::optional<int> SouthChart::signIndexOf(const JsonView &value)
{
    const auto number = value.number();
    // Guards the cast: a huge or odd value is no sign at all.
    if (!number || !std::isfinite(*number) || std::abs(*number) > 1e6)
        return std::nullopt;
    return int(std::trunc(*number));
}

std::optional<int> SouthChart::signIndex(const JsonView &value)
{
    const auto index = signIndexOf(value);
    if (!index || *index < 0 || *index > 11)
        return std::nullopt;
    return index;
}

QString SouthChart::abbreviation(const QString &name)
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

std::optional<SouthChart::Cell> SouthChart::cellOf(int sign)
{
    if (sign < 0 || sign > 11)
        return std::nullopt;
    return kCells[std::size_t(sign)];
}

double SouthChart::signFontSize(double cell)
{
    return std::clamp(cell / 9, 7.0, 11.0);
}

double SouthChart::labelFontSize(double cell)
{
    return std::clamp(cell / 6.2, 9.0, 15.0);
}

SouthChart::SouthChart(BySign bySign, QStringList signs, std::optional<int> lagna,
                       QSet<int> highlight, QString title, QString subtitle, QWidget *parent)
    : QWidget(parent), _bySign(std::move(bySign)), _signs(std::move(signs)), _lagna(lagna),
      _highlight(std::move(highlight)), _title(std::move(title)), _subtitle(std::move(subtitle))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF SouthChart::square() const
{
    // As wide as the space given; a layout that gives less height than width centres a
    // smaller square instead of cutting it.
    const double side = std::min(width(), height());
    return {(width() - side) / 2, 0, side, side};
}

double SouthChart::cellSize() const
{
    return square().width() / 4;
}

QRectF SouthChart::cellRect(int sign) const
{
    const auto cell = cellOf(sign);
    if (!cell)
        return {};
    const double size = cellSize();
    const QPointF origin = square().topLeft();
    return {origin.x() + cell->column * size, origin.y() + cell->row * size, size, size};
}

QRectF SouthChart::centreRect() const
{
    const double size = cellSize();
    return {square().x() + size, square().y() + size, 2 * size, 2 * size};
}

std::vector<SouthChart::Label> SouthChart::labels() const
{
    std::vector<Label> out;
    const double cell = cellSize();
    const QFontMetricsF metrics(labelFont(cell));
    const QColor normal = Theme::colors().onSurface;
    const QColor retro = Theme::colors().caution;
    for (const auto &[sign, texts] : _bySign) {
        if (!cellOf(sign))
            continue;
        const QRectF box = cellRect(sign);
        const double room = box.width() - 2 * kCellPadding;
        // Wrap into centred lines: a label goes to the next line when it does not fit.
        std::vector<std::vector<Label>> lines(1);
        double used = 0;
        for (const QString &raw : texts) {
            Label label{sign, t(raw), raw.contains(QStringLiteral("(R)")) ? retro : normal, {}};
            const double w = std::min(metrics.horizontalAdvance(label.text), room);
            if (!lines.back().empty() && used + kLabelGap + w > room) {
                lines.emplace_back();
                used = 0;
            }
            used += (lines.back().empty() ? 0 : kLabelGap) + w;
            label.box = QRectF(0, 0, w, metrics.height());
            lines.back().push_back(label);
        }
        double y = box.top() + kLabelTop * cell;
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
            y += metrics.height() + kLineGap;
        }
    }
    return out;
}

void SouthChart::paintEvent(QPaintEvent *)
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
    for (int sign = 0; sign < 12; ++sign)
        paintCell(p, sign);
    p.restore();

    p.setFont(labelFont(cellSize()));
    for (const Label &label : labels()) {
        p.setPen(label.color);
        p.drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(p.font()).elidedText(label.text, Qt::ElideRight,
                                                      label.box.width() + 0.5));
    }
    paintCentre(p);
}

QFont SouthChart::signLabelFont(int sign) const
{
    // The sign's font, smaller where the full name would not fit in the cell.
    const double cell = cellRect(sign).width();
    QFont font = signFont(cell);
    if (sign < 0 || sign >= _signs.size())
        return font;
    // Letter spacing does not shrink with the size, so step down until the name fits.
    const double room = cell - 6;
    auto fits = [&] { return QFontMetricsF(font).horizontalAdvance(_signs.at(sign)) <= room; };
    if (font.pixelSize() > 0) {
        while (font.pixelSize() > 5 && !fits())
            font.setPixelSize(font.pixelSize() - 1);
    } else {
        while (font.pointSizeF() > 4 && !fits())
            font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font;
}

QRectF SouthChart::signLabelRect(int sign) const
{
    if (sign < 0 || sign >= _signs.size() || _signs.at(sign).isEmpty())
        return {};
    const QRectF box = cellRect(sign);
    const QFontMetricsF metrics(signLabelFont(sign));
    return {box.left() + 3, box.top() + 2, metrics.horizontalAdvance(_signs.at(sign)),
            metrics.height()};
}

void SouthChart::paintCell(QPainter &p, int sign) const
{
    const auto &c = Theme::colors();
    const QColor gold = Theme::colors().accent;
    const QRectF box = cellRect(sign);
    const bool isLagna = _lagna == sign;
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

void SouthChart::paintCentre(QPainter &p) const
{
    const auto &c = Theme::colors();
    const QRectF box = centreRect().adjusted(8, 8, -8, -8);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The small title and small body styles at a 100-pixel cell, following the cell so the
    // centre reads well from a thumbnail to a full-screen chart.
    const double cell = cellSize();
    const QFont titleFont = Theme::font(std::clamp(cell * 0.14, 11.0, 22.0), 800, 0.3);
    const QFont subtitleFont = Theme::font(std::clamp(cell * 0.12, 9.0, 16.0), 400);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const QRectF titleBounds =
        titleMetrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, _title);
    const QRectF subtitleBounds =
        subtitleMetrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, _subtitle);
    const double gap = _subtitle.isEmpty() ? 0 : 6;
    const double total =
        std::min(box.height(), titleBounds.height() + gap + subtitleBounds.height());
    double y = box.top() + (box.height() - total) / 2;

    p.setFont(titleFont);
    p.setPen(Theme::colors().accent);
    p.drawText(QRectF(box.left(), y, box.width(), titleBounds.height()), _title, centred);
    y += titleBounds.height() + gap;
    p.setFont(subtitleFont);
    p.setPen(c.onSurface);
    p.drawText(QRectF(box.left(), y, box.width(), std::max(0.0, box.bottom() - y)), _subtitle,
               centred);
}
