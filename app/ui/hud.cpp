#include "ui/hud.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <cmath>

namespace {

double sigmaOf(double blur)
{
    return blur <= 0 ? 0 : blur * 0.57735 + 0.5;
}

int reachOf(double blur)
{
    return int(std::ceil(3 * sigmaOf(blur)));
}

// One pass of a box blur along rows (step 1) or columns (step = stride); outside is zero.
void boxPass(std::vector<float> &data, std::vector<float> &scratch, int lines, int length,
             int lineStep, int step, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        float *row = data.data() + std::size_t(line) * std::size_t(lineStep);
        for (int i = 0; i < length; ++i)
            scratch[std::size_t(i)] = row[std::size_t(i) * std::size_t(step)];
        float sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += scratch[std::size_t(i)];
        for (int i = 0; i < length; ++i) {
            row[std::size_t(i) * std::size_t(step)] = sum * scale;
            const int add = i + radius + 1;
            const int drop = i - radius;
            if (add < length)
                sum += scratch[std::size_t(add)];
            if (drop >= 0)
                sum -= scratch[std::size_t(drop)];
        }
    }
}

// Gaussian blur of an alpha mask by three box blurs (within a few percent of the curve).
void blurAlpha(std::vector<float> &alpha, int w, int h, double sigma)
{
    if (sigma <= 0 || w == 0 || h == 0)
        return;
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int m = int(std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) /
                                 (-4.0 * lower - 4)));
    std::vector<float> scratch(std::size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = ((pass < m ? lower : upper) - 1) / 2;
        boxPass(alpha, scratch, h, w, w, 1, radius);
        boxPass(alpha, scratch, w, h, 1, w, radius);
    }
}

// Blurs the alpha of `mask` and returns it coloured, premultiplied.
QImage blurAndColour(const QImage &mask, double sigma, const QColor &color)
{
    const int w = mask.width();
    const int h = mask.height();
    std::vector<float> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                float(qAlpha(line[x])) / 255.f;
    }
    blurAlpha(alpha, w, h, sigma);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float a0 = color.alphaF();
    const float r = color.redF();
    const float g = color.greenF();
    const float b = color.blueF();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a =
                std::clamp(alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)], 0.f, 1.f) * a0;
            line[x] = qRgba(int(r * a * 255 + 0.5f), int(g * a * 255 + 0.5f),
                            int(b * a * 255 + 0.5f), int(a * 255 + 0.5f));
        }
    }
    return out;
}

QCache<QString, QPixmap> &glowCache()
{
    static QCache<QString, QPixmap> cache(48 * 1024 * 1024); // bytes
    return cache;
}

int &renderCounter()
{
    static int count = 0;
    return count;
}

const QPixmap *cachedPixmap(const QString &key, const std::function<QImage()> &make)
{
    auto &cache = glowCache();
    if (const QPixmap *hit = cache.object(key))
        return hit;
    ++renderCounter();
    auto *pixmap = new QPixmap(QPixmap::fromImage(make()));
    const qint64 cost = qint64(pixmap->width()) * pixmap->height() * 4;
    if (!cache.insert(key, pixmap, qMax<qint64>(1, cost)))
        return nullptr; // too large to keep: the caller paints nothing rather than blurring per
                        // frame
    return cache.object(key);
}

QString colourKey(const QColor &c)
{
    return QString::number(c.rgba(), 16);
}

// The blurred shadow of a rounded box. Large boxes share one small blurred box drawn as
// nine slices: the corners are the same and the edges only stretch.
void paintShadow(QPainter &p, const QRectF &box, double radius, const Shadow &shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    const QRectF shape = box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    const double sigma = sigmaOf(shadow.blur);
    const int reach = reachOf(shadow.blur);
    const double r =
        qMin(qMax(0.0, radius + shadow.spread), qMin(shape.width(), shape.height()) / 2);
    const int corner = int(std::ceil(r)) + reach; // edge of shape to where the edge profile is flat
    const int slice = reach + corner;             // from the image edge
    const QRect target = shape.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    const bool sliced = target.width() > 2 * slice + 1 && target.height() > 2 * slice + 1;
    const QSize shapeSize = sliced ? QSize(2 * corner + 1, 2 * corner + 1)
                                   : QSize(target.width() - 2 * reach, target.height() - 2 * reach);
    const QString key = QStringLiteral("box:%1x%2:%3:%4:%5")
                            .arg(shapeSize.width())
                            .arg(shapeSize.height())
                            .arg(r, 0, 'f', 2)
                            .arg(sigma, 0, 'f', 2)
                            .arg(colourKey(shadow.color));
    const QPixmap *pixmap = cachedPixmap(key, [&] {
        QImage mask(shapeSize + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawRoundedRect(QRectF(reach, reach, shapeSize.width(), shapeSize.height()), r, r);
        mp.end();
        return blurAndColour(mask, sigma, shadow.color);
    });
    if (!pixmap)
        return;
    if (!sliced) {
        p.drawPixmap(target.topLeft(), *pixmap);
        return;
    }
    const QMargins margins(slice, slice, slice, slice);
    qDrawBorderPixmap(&p, target, margins, *pixmap, pixmap->rect(), margins,
                      QTileRules(Qt::StretchTile));
}

} // namespace

std::array<Shadow, 2> neonGlow(const QColor &color, double intensity)
{
    return {Shadow{Theme::withAlpha(color, 0.28 * intensity), 18 * intensity, -2},
            Shadow{Theme::withAlpha(color, 0.12 * intensity), 36 * intensity, -4}};
}

PanelLook hudPanel(const Theme::Colors &theme, std::optional<QColor> tint, double glow,
                   double radius)
{
    PanelLook look;
    look.tint = tint.value_or(theme.accent);
    look.radius = radius;
    if (theme.dark) {
        look.fillStart = Theme::over(look.tint, 0.10, theme.surface);
        look.fillEnd = Theme::withAlpha(theme.surface, 0.92);
        look.border = Theme::withAlpha(look.tint, 0.38);
        const auto glows = neonGlow(look.tint, glow);
        look.shadows.assign(glows.begin(), glows.end());
    } else {
        look.fillStart = Theme::over(look.tint, 0.06, theme.surface);
        look.fillEnd = theme.surface;
        look.border = Theme::withAlpha(look.tint, 0.30);
        look.shadows = {Shadow{Theme::withAlpha(look.tint, 0.10), 14, 0}};
    }
    return look;
}

QFont TextStyle::font() const
{
    return Theme::font(size, weight, letterSpacing);
}

TextStyle glowText(const QColor &color, double size)
{
    return TextStyle{color, size, 800, 0.3, Shadow{Theme::withAlpha(color, 0.55), 12, 0}};
}

int shadowReach(const Shadow &shadow)
{
    return qMax(0, reachOf(shadow.blur) + int(std::ceil(shadow.spread)));
}

void paintShadows(QPainter &painter, const QRectF &box, double radius,
                  std::span<const Shadow> shadows)
{
    for (const auto &shadow : shadows)
        paintShadow(painter, box, radius, shadow);
}

void paintPanel(QPainter &p, const QRectF &box, const PanelLook &look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, look.fillStart);
    fill.setColorAt(1, look.fillEnd);
    const double half = look.borderWidth / 2;
    const QRectF edge = box.adjusted(half, half, -half, -half);
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(edge, qMax(0.0, look.radius - half), qMax(0.0, look.radius - half));
    p.restore();
}

GlowImage cachedGlow(const QString &key, QSize box, double blur, const QColor &color,
                     const std::function<void(QPainter &)> &draw)
{
    const int reach = reachOf(blur);
    const QString fullKey = QStringLiteral("glow:%1:%2x%3:%4:%5")
                                .arg(key)
                                .arg(box.width())
                                .arg(box.height())
                                .arg(blur, 0, 'f', 2)
                                .arg(colourKey(color));
    const QPixmap *pixmap = cachedPixmap(fullKey, [&] {
        QImage mask(box + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setRenderHint(QPainter::TextAntialiasing);
        mp.translate(reach, reach);
        draw(mp);
        mp.end();
        return blurAndColour(mask, sigmaOf(blur), color);
    });
    return {pixmap ? *pixmap : QPixmap(), QPoint(-reach, -reach)};
}

int glowRenders()
{
    return renderCounter();
}

// ---- glow widgets and hosts ----

void GlowWidget::updateGlow()
{
    updateGlowAround(geometry());
}

void GlowWidget::updateGlowAround(QRect box)
{
    const int reach = glowReach();
    QRect area = box.adjusted(-reach, -reach, reach, reach);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *glowing = qobject_cast<GlowWidget *>(w);
        const bool host = qobject_cast<GlowHost *>(w) || (glowing && glowing->hostsGlows());
        if (host || qobject_cast<QAbstractScrollArea *>(w) || w->isWindow()) {
            w->update(area);
            return;
        }
        area.translate(w->pos());
    }
}

void GlowWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Qt repaints only the old box itself: the glow around it would stay behind as a ghost.
    updateGlowAround(QRect(event->oldPos(), size()));
    updateGlow();
}

void GlowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().isValid())
        updateGlowAround(QRect(pos(), event->oldSize()));
    updateGlow();
}

void GlowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateGlow();
}

void GlowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateGlow();
}

namespace {
void paintGlowsUnder(QPainter &p, const QWidget *parent, QPoint offset, const QRect &exposed)
{
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        const QPoint at = offset + child->pos();
        const auto *glowing = qobject_cast<const GlowWidget *>(child);
        if (glowing) {
            const int reach = glowing->glowReach();
            if (QRect(at, child->size())
                    .adjusted(-reach, -reach, reach, reach)
                    .intersects(exposed)) {
                p.save();
                p.translate(at);
                glowing->paintGlow(p);
                p.restore();
            }
            if (glowing->hostsGlows())
                continue;
        }
        if (qobject_cast<const GlowHost *>(child) ||
            qobject_cast<const QAbstractScrollArea *>(child))
            continue;
        paintGlowsUnder(p, child, at, exposed);
    }
}
} // namespace

void paintHostedGlows(QPainter &painter, const QWidget *host, const QRect &exposed)
{
    paintGlowsUnder(painter, host, QPoint(0, 0), exposed);
}

void GlowHost::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintHostedGlows(p, this, event->rect());
}

HudPanel::HudPanel(QWidget *parent) : GlowWidget(parent)
{
    _look = hudPanel(Theme::colors());
}

void HudPanel::setLook(std::optional<QColor> tint, double glow, double radius)
{
    _look = hudPanel(Theme::colors(), tint, glow, radius);
    update();
    updateGlow();
}

int HudPanel::glowReach() const
{
    int reach = 0;
    for (const auto &shadow : _look.shadows)
        reach = qMax(reach, shadowReach(shadow));
    return reach;
}

void HudPanel::paintGlow(QPainter &painter) const
{
    paintShadows(painter, QRectF(rect()), _look.radius, _look.shadows);
}

void HudPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintPanel(p, QRectF(rect()), _look);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _look.radius, _look.radius);
    p.setClipPath(clip);
    paintHostedGlows(p, this, event->rect());
}

GlowLabel::GlowLabel(const QString &text, const TextStyle &style, QWidget *parent)
    : GlowWidget(parent), _text(text), _style(style)
{
    setFont(style.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GlowLabel::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    updateGeometry();
    update();
    updateGlow();
}

QSize GlowLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
}

QSize GlowLabel::minimumSizeHint() const
{
    return sizeHint();
}

int GlowLabel::baseline() const
{
    return QFontMetrics(font()).ascent();
}

int GlowLabel::glowReach() const
{
    return reachOf(_style.shadow.blur);
}

void GlowLabel::paintGlow(QPainter &painter) const
{
    if (_text.isEmpty())
        return;
    const QFont f = font();
    const QString text = _text;
    const QString key = QStringLiteral("text:%1:%2:%3").arg(text, f.key()).arg(f.letterSpacing());
    const auto glow =
        cachedGlow(key, size(), _style.shadow.blur, _style.shadow.color, [&](QPainter &p) {
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QPointF(0, QFontMetrics(f).ascent()), text);
        });
    painter.drawPixmap(glow.offset, glow.pixmap);
}

void GlowLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(_style.color);
    p.drawText(QPointF(0, baseline()), _text);
}

GlowIcon::GlowIcon(Icon icon, int size, const QColor &color, const QColor &glow, double blur,
                   QWidget *parent)
    : GlowWidget(parent), _icon(icon), _size(size), _color(color), _glow(glow), _blur(blur)
{
    setFixedSize(size, size);
}

int GlowIcon::glowReach() const
{
    return reachOf(_blur);
}

void GlowIcon::paintGlow(QPainter &painter) const
{
    const Icon icon = _icon;
    const int size = _size;
    const auto glow =
        cachedGlow(QStringLiteral("icon:%1").arg(int(icon)), QSize(size, size), _blur, _glow,
                   [&](QPainter &p) { paintIcon(p, icon, QRectF(0, 0, size, size), Qt::black); });
    painter.drawPixmap(glow.offset, glow.pixmap);
}

void GlowIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintIcon(p, _icon, QRectF(0, 0, _size, _size), _color);
}

// ---- background ----

HudPainter::Inputs HudPainter::from(const Theme::Colors &theme)
{
    return {theme.accent, theme.secondary, theme.page, theme.dark};
}

HudGeometry HudPainter::geometry(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const bool dark = _inputs.dark;
    HudGeometry g;
    g.top = _inputs.page;
    g.bottom = Theme::over(_inputs.accent, dark ? 0.05 : 0.04, _inputs.page);
    const double radius = 0.55 * qMax(w, h);
    g.accentGlow = {QPointF(0.08 * w, 0.02 * h), radius, _inputs.accent, dark ? 0.16 : 0.07};
    g.secondGlow = {QPointF(0.95 * w, 0.92 * h), 0.9 * radius, _inputs.secondary,
                    dark ? 0.12 : 0.05};
    for (double x = 0; x < w; x += kGridStep)
        g.verticalLines.push_back(x);
    for (double y = 0; y < h; y += kGridStep)
        g.horizontalLines.push_back(y);
    g.gridColor =
        dark ? Theme::withAlpha(Qt::white, 0.035) : Theme::withAlpha(_inputs.accent, 0.05);
    return g;
}

void HudPainter::paint(QPainter &p, QSize size) const
{
    const HudGeometry g = geometry(QSizeF(size));
    const QRectF area(QPointF(0, 0), QSizeF(size));
    QLinearGradient vertical(0, 0, 0, size.height());
    vertical.setColorAt(0, g.top);
    vertical.setColorAt(1, g.bottom);
    p.fillRect(area, vertical);
    for (const auto &glow : {g.accentGlow, g.secondGlow}) {
        if (glow.radius <= 0)
            continue;
        QRadialGradient radial(glow.centre, glow.radius);
        radial.setColorAt(0, Theme::withAlpha(glow.color, glow.opacity));
        radial.setColorAt(1, Theme::withAlpha(glow.color, 0));
        p.fillRect(area, radial);
    }
    for (const double x : g.verticalLines)
        p.fillRect(QRectF(x, 0, 1, size.height()), g.gridColor);
    for (const double y : g.horizontalLines)
        p.fillRect(QRectF(0, y, size.width(), 1), g.gridColor);
}

HudBackground::HudBackground(QWidget *child, QWidget *parent)
    : GlowHost(parent), _painter(HudPainter::from(Theme::colors()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);
}

void HudBackground::setChild(QWidget *child)
{
    if (child)
        layout()->addWidget(child);
}

void HudBackground::setInputs(const HudPainter::Inputs &inputs)
{
    const HudPainter next(inputs);
    if (!next.shouldRepaint(_painter))
        return;
    _painter = next;
    _cache = QPixmap();
    update();
}

void HudBackground::paintEvent(QPaintEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (_cache.isNull() || _cache.size() != pixels) {
        _cache = QPixmap(pixels);
        _cache.setDevicePixelRatio(ratio);
        QPainter cp(&_cache);
        _painter.paint(cp, size());
        ++_renders;
    }
    QPainter p(this);
    const QRect exposed = event->rect();
    p.drawPixmap(
        exposed, _cache,
        QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio).toRect());
    paintHostedGlows(p, this, exposed);
}

void DiagonalPainter::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_color, kWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line(size));
    p.restore();
}

DiagonalLine::DiagonalLine(const QColor &color, QWidget *parent) : QWidget(parent), _painter(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiagonalLine::setColor(const QColor &color)
{
    const DiagonalPainter next(color);
    if (!next.shouldRepaint(_painter))
        return;
    _painter = next;
    update();
}

void DiagonalLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    _painter.paint(p, QSizeF(size()));
}
