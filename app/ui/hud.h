#pragma once

#include "theme.h"
#include "toolkit/icons.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// Painting helpers of the HUD look: glowing panels, glowing text and the page background.
// A glow reaches outside the widget that owns it, so the nearest "glow host" (a panel, a
// GlowHost or the HudBackground) paints the glows of the widgets inside it before they
// paint themselves.

// One outer shadow centred on its box. `blur` is a blur radius (sigma = 0.57735·blur + 0.5);
// `spread` grows the box (negative shrinks it).
struct Shadow
{
    QColor color;
    double blur = 0;
    double spread = 0;
    bool operator==(const Shadow &) const = default;
};

// The two shadows of a neon glow; intensity 0 makes them vanish, 1 is the strongest in use.
std::array<Shadow, 2> neonGlow(const QColor &color, double intensity);

// The decoration of a glowing panel: diagonal gradient fill, hairline border, shadows.
struct PanelLook
{
    QColor tint;
    QColor fillStart; // top-left
    QColor fillEnd;   // bottom-right
    QColor border;
    double borderWidth = 1;
    double radius = 16;
    std::vector<Shadow> shadows;
};
PanelLook hudPanel(const Theme::Colors &theme, std::optional<QColor> tint = std::nullopt,
                   double glow = 0.6, double radius = 16);

// A text style with one glow shadow.
struct TextStyle
{
    QColor color;
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    Shadow shadow;
    QFont font() const;
};
TextStyle glowText(const QColor &color, double size);

// How far a shadow reaches beyond its box.
int shadowReach(const Shadow &shadow);
// Paints the shadows of a rounded box; blurred masks are cached per size, radius and colour.
void paintShadows(QPainter &painter, const QRectF &box, double radius,
                  std::span<const Shadow> shadows);
// Fill and border of a panel (no shadows).
void paintPanel(QPainter &painter, const QRectF &box, const PanelLook &look);
// A blurred, coloured copy of what `draw` paints in black: the glow behind text or icons.
// `box` is the area `draw` paints in; the result covers it plus the blur's reach.
struct GlowImage
{
    QPixmap pixmap;
    QPoint offset; // of the pixmap's top-left corner relative to the box's
};
GlowImage cachedGlow(const QString &key, QSize box, double blur, const QColor &color,
                     const std::function<void(QPainter &)> &draw);
// Number of blurred images made so far (the cache's misses); tests check reuse with it.
int glowRenders();

// A widget whose glow reaches outside its bounds; its host paints it.
class GlowWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Paints the glow in this widget's coordinates (outside the widget is allowed).
    virtual void paintGlow(QPainter &painter) const = 0;
    // How far the glow reaches beyond the widget.
    virtual int glowReach() const = 0;
    // Panels host the glows of the widgets inside them.
    virtual bool hostsGlows() const { return false; }

protected:
    // Asks the host to repaint the glow area (after a change of look or geometry).
    void updateGlow();
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The glow area around a box in the parent's coordinates.
    void updateGlowAround(QRect box);
};

// Paints the glows of the glow widgets under `host` (down to the next host or scroll area).
void paintHostedGlows(QPainter &painter, const QWidget *host, const QRect &exposed);

// A plain container that hosts the glows of what it holds (the inside of a scrolling page).
class GlowHost : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded panel with the hudPanel look; the base of the cards.
class HudPanel : public GlowWidget
{
    Q_OBJECT
public:
    explicit HudPanel(QWidget *parent = nullptr);
    void setLook(std::optional<QColor> tint, double glow, double radius);
    const PanelLook &look() const { return _look; }
    void paintGlow(QPainter &painter) const override;
    int glowReach() const override;
    bool hostsGlows() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelLook _look;
};

// Text in a TextStyle, with its glow painted by the host.
class GlowLabel : public GlowWidget
{
    Q_OBJECT
public:
    GlowLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    const TextStyle &style() const { return _style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintGlow(QPainter &painter) const override;
    int glowReach() const override;
    int baseline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    TextStyle _style;
};

// An icon with a soft glow of its own colour (or the given one).
class GlowIcon : public GlowWidget
{
    Q_OBJECT
public:
    GlowIcon(Icon icon, int size, const QColor &color, const QColor &glow, double blur,
             QWidget *parent = nullptr);
    void paintGlow(QPainter &painter) const override;
    int glowReach() const override;
    Icon icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    int _size;
    QColor _color;
    QColor _glow;
    double _blur;
};

// The page background's geometry: everything the painter draws, in drawing order.
struct HudGeometry
{
    struct RadialGlow
    {
        QPointF centre;
        double radius = 0;
        QColor color; // at full strength; `opacity` at the centre fading to 0 at the rim
        double opacity = 0;
    };
    QColor top;
    QColor bottom;
    RadialGlow accentGlow;
    RadialGlow secondGlow;
    std::vector<double> verticalLines;   // x of each 1-pixel line
    std::vector<double> horizontalLines; // y of each 1-pixel line
    QColor gridColor;
};

// Paints the page background: gradient, two radial glows and the 36-pixel grid.
class HudPainter
{
public:
    static constexpr int kGridStep = 36;
    struct Inputs
    {
        QColor accent;
        QColor secondary;
        QColor page;
        bool dark = true;
        bool operator==(const Inputs &) const = default;
    };
    explicit HudPainter(const Inputs &inputs) : _inputs(inputs) {}
    static Inputs from(const Theme::Colors &theme);

    HudGeometry geometry(QSizeF size) const;
    void paint(QPainter &painter, QSize size) const;
    // The background changes only with its colours and brightness.
    bool shouldRepaint(const HudPainter &old) const { return !(old._inputs == _inputs); }
    const Inputs &inputs() const { return _inputs; }

private:
    Inputs _inputs;
};

// The page background under a child widget (the tab area of the home shell). The painted
// background is kept as a pixmap until the size or the painter's inputs change.
class HudBackground : public GlowHost
{
    Q_OBJECT
public:
    explicit HudBackground(QWidget *child = nullptr, QWidget *parent = nullptr);
    void setChild(QWidget *child);
    void setInputs(const HudPainter::Inputs &inputs);
    // How many times the background was painted afresh (not copied from the cache).
    int renderCount() const { return _renders; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HudPainter _painter;
    QPixmap _cache;
    int _renders = 0;
};

// One diagonal line from the top-left corner to 28% of the width and height.
class DiagonalPainter
{
public:
    explicit DiagonalPainter(const QColor &color) : _color(color) {}
    static constexpr double kWidth = 1.4;
    QLineF line(QSizeF size) const { return {0, 0, 0.28 * size.width(), 0.28 * size.height()}; }
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const DiagonalPainter &old) const { return old._color != _color; }
    QColor color() const { return _color; }

private:
    QColor _color;
};

// A transparent overlay that paints the diagonal (the ascendant house of the chart).
class DiagonalLine : public QWidget
{
    Q_OBJECT
public:
    explicit DiagonalLine(const QColor &color, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    const DiagonalPainter &painter() const { return _painter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiagonalPainter _painter;
};
