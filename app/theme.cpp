/*
 * Turns fixed colour constants into two role tables (dark and light) and two shape tables, and
 * builds from them the QPalette, the Qt style sheet and the Fusion-based proxy style that give
 * standard widgets the HUD look. buildHudTheme gathers one brightness's colours, shapes, palette,
 * sheet and base font into a HudTheme value, and applyHudTheme installs all of it on the
 * application. ensureHudTheme runs that with the dark brightness unless the application already
 * carries the theme marker property. Free helpers for alpha, blending, band colours and fonts read
 * only their arguments and the static tables.
 */
#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace Theme {

const Colors &darkColors()
{
    // The default member values of Colors are the dark set, so a default-constructed instance is
    // the whole dark table.
    static const Colors dark;
    return dark;
}

const Colors &lightColors()
{
    // Built once by the lambda on first call; every later call returns the same static object.
    static const Colors light = [] {
        Colors c;
        c.dark = false;
        const QColor gold = QColor::fromRgba(kGold);
        // Scaling each channel by 0.55 keeps gold's hue but darkens it, and alpha stays opaque
        // because fromRgbF defaults it to 1.
        c.accent =
            QColor::fromRgbF(gold.redF() * 0.55f, gold.greenF() * 0.55f, gold.blueF() * 0.55f);
        c.onAccent = Qt::white;
        c.surface = Qt::white;
        c.onSurface = QColor::fromRgba(0xFF0B1020);
        c.muted = QColor::fromRgba(0xFF55607A);
        c.line = QColor::fromRgba(0xFFD5DBEA);
        c.raised = QColor::fromRgba(0xFFE9EDF7);
        c.page = QColor::fromRgba(0xFFF3F5FB);
        c.bar = Qt::white;
        c.drawer = Qt::white;
        c.field = QColor::fromRgba(0xFFF6F8FD);
        c.chip = QColor::fromRgba(0xFFF1F4FB);
        c.snack = QColor::fromRgba(0xFF1A2236);
        c.onSnack = QColor::fromRgba(kMist);
        c.error = QColor::fromRgba(kErrorLight);
        return c;
    }();
    return light;
}

const Colors &colors()
{
    return darkColors(); // the app always runs in the dark theme
}

const Colors &colorsFor(Brightness brightness)
{
    // Any value other than Dark, including one cast from an out-of-range integer, gets the light
    // table.
    return brightness == Brightness::Dark ? darkColors() : lightColors();
}

QColor withAlpha(const QColor &color, double alpha)
{
    // Works on a copy so the caller's colour, often a static table entry, is left unchanged.
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

QColor over(const QColor &top, double alpha, const QColor &base)
{
    // The effective weight multiplies the requested alpha by top's own alpha, so a
    // half-transparent top at alpha 0.5 contributes only 25%. Example: alpha 0.25 on an opaque top
    // gives 25% top and 75% base per channel, and the result takes base's alpha.
    const double a = alpha * top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)), base.alphaF());
}

const Shapes &shapes(Brightness brightness)
{
    // The light table differs from the defaults only in card border alpha and card opacity; every
    // radius and padding is shared.
    static const Shapes dark;
    static const Shapes light = [] {
        Shapes s;
        s.cardBorderAlpha = 0.22;
        s.cardOpacity = 1.0;
        return s;
    }();
    return brightness == Brightness::Dark ? dark : light;
}

QColor bandColor(const QString &word)
{
    // Returns raw constants rather than a role table entry, so a band colour is the same whatever
    // brightness is in use.
    if (word == u"emerald" || word == u"green")
        return QColor::fromRgba(kMint);
    if (word == u"lime")
        return QColor::fromRgba(kLime);
    if (word == u"amber" || word == u"yellow")
        return QColor::fromRgba(kAmber);
    if (word == u"orange")
        return QColor::fromRgba(kOrange);
    if (word == u"rose" || word == u"red")
        return QColor::fromRgba(kRose);
    return QColor::fromRgba(kGold);
}

QFont font(double pixelSize, int weight, double letterSpacing)
{
    QFont f = QApplication::font();
    // Rounded and clamped to at least 1, because QFont rejects pixel sizes below 1: a request of
    // 0.4 becomes 1 and 12.6 becomes 13.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    // Absolute spacing adds the given number of pixels between letters, so 1.1 stays 1.1 px at any
    // size.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont font(TextRole role)
{
    // Each case returns, so the trailing return runs only for a value outside the enum, and it
    // falls back to Body.
    switch (role) {
    case TextRole::LargeTitle:
        return font(22, 800, 0.6);
    case TextRole::MediumTitle:
        return font(16, 700, 0.4);
    case TextRole::SmallTitle:
        return font(14, 700, 0.3);
    case TextRole::MediumLabel:
        return font(12, 700, 1.1);
    case TextRole::Body:
        return font(14, 400);
    case TextRole::BodyMedium:
        return font(14, 600);
    case TextRole::Small:
        return font(12, 400);
    case TextRole::AppTitle:
        return font(19, 800, 1.2);
    }
    return font(14, 400);
}

namespace {

QString css(const QColor &color)
{
    // Opaque colours become #rrggbb; others become rgba() with alpha as an integer from 0 to 255,
    // so withAlpha(accent, 0.08) is written with alpha of about 20.
    return color.alpha() == 255 ? color.name()
                                : QStringLiteral("rgba(%1, %2, %3, %4)")
                                      .arg(color.red())
                                      .arg(color.green())
                                      .arg(color.blue())
                                      .arg(color.alpha());
}

QPalette makePalette(const Colors &c)
{
    QPalette p;
    // The same roles are set for all three groups so inactive windows look like active ones; only
    // Disabled changes text to 38% alpha and swaps the highlight from accent to line.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor text = off ? withAlpha(c.onSurface, 0.38) : c.onSurface;
        p.setColor(group, QPalette::Window, c.page);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.field);
        p.setColor(group, QPalette::AlternateBase, c.raised);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, c.field);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, c.accent);
        p.setColor(group, QPalette::Highlight, off ? c.line : c.accent);
        p.setColor(group, QPalette::HighlightedText, c.onAccent);
        p.setColor(group, QPalette::ToolTipBase, c.surface);
        p.setColor(group, QPalette::ToolTipText, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.muted);
        p.setColor(group, QPalette::Link, c.accent);
        p.setColor(group, QPalette::LinkVisited, c.secondary);
        p.setColor(group, QPalette::Light, c.raised.lighter(130));
        p.setColor(group, QPalette::Midlight, c.raised);
        p.setColor(group, QPalette::Mid, c.line);
        p.setColor(group, QPalette::Dark, c.line.darker(130));
        // The dark theme gets a pure black shadow; the light theme derives it from its line
        // colour.
        p.setColor(group, QPalette::Shadow, c.dark ? QColor(0, 0, 0) : c.line.darker(160));
    }
    return p;
}

// Every rule takes its colours and radii from the role and shape tables, so the two
// brightnesses differ only in their tables.
QString makeStyleSheet(const Colors &c, const Shapes &s)
{
    const QString accent = css(c.accent);
    // Placeholders start with @ and are filled in below; a placeholder missing from the
    // replacement table stays in the sheet as literal text.
    const QString tpl = QStringLiteral(R"(
QToolTip { background: @surface; color: @text; border: 1px solid @line; border-radius: 8px;
  padding: 6px 10px; }

QPushButton { background: @accent; color: @onAccent; border: 1px solid @accent;
  border-radius: @buttonpx; padding: 9px 20px; font-weight: 700; min-height: 20px; }
QPushButton:hover { background: @accentHover; border-color: @accentHover; }
QPushButton:pressed { background: @accentPressed; border-color: @accentPressed; }
QPushButton:focus { border: 1px solid @text; }
QPushButton:disabled { background: @raised; border-color: @raised; color: @disabledText; }
QPushButton[kind="outlined"] { background: transparent; color: @accent;
  border: 1px solid @outlined; }
QPushButton[kind="outlined"]:hover { background: @accent08; }
QPushButton[kind="outlined"]:pressed { background: @accent14; }
QPushButton[align="left"] { text-align: left; padding-left: 16px; }
QPushButton[kind="outlined"]:disabled { color: @disabledText; border-color: @line; }
QPushButton[kind="text"], QPushButton#messageBarAction { background: transparent;
  color: @accent; border: 1px solid transparent; padding: 8px 12px; }
QPushButton[kind="text"]:hover, QPushButton#messageBarAction:hover { background: @accent08; }
QPushButton[kind="text"]:disabled { color: @disabledText; }
QPushButton[kind="danger"] { background: @danger; border-color: @danger; color: @onAccent; }
QPushButton[kind="danger"]:hover { background: @dangerHover; border-color: @dangerHover; }
QPushButton[kind="danger"]:focus { border: 1px solid @text; }

QToolButton { background: transparent; color: @text; border: none; border-radius: 10px;
  padding: 6px; }
QToolButton:hover { background: @hover; }
QToolButton:pressed { background: @accent14; }
QToolButton:checked { background: @accent18; color: @accent; }
QToolButton::menu-indicator { image: none; width: 0px; }

QAbstractScrollArea { background: transparent; border: none; }
QAbstractScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }

QLineEdit, QAbstractSpinBox, QComboBox, QTextEdit, QPlainTextEdit {
  background: @field; color: @text; border: 1px solid @line; border-radius: @fieldpx;
  padding: @padVpx @padHpx; selection-background-color: @accent35; selection-color: @text;
  min-height: 20px; }
QLineEdit:hover, QAbstractSpinBox:hover, QComboBox:hover, QTextEdit:hover,
QPlainTextEdit:hover { border-color: @lineHover; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QComboBox:on, QTextEdit:focus,
QPlainTextEdit:focus { border: 2px solid @accent; padding: @padVFocuspx @padHFocuspx; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { color: @disabledText;
  border-color: @line; }
QLineEdit[frame="false"], QComboBox[frame="false"] { background: transparent; border: none;
  padding: 2px 0px; }
QComboBox::drop-down, QAbstractSpinBox::drop-down { subcontrol-origin: padding;
  subcontrol-position: center right; border: none; width: 24px; }
QComboBox QAbstractItemView, QAbstractItemView#completions {
  background: @surface; color: @text; border: 1px solid @line;
  padding: 6px; outline: 0px; selection-background-color: @accent10; selection-color: @accent; }
QComboBox QAbstractItemView::item, QAbstractItemView#completions::item { min-height: 34px;
  padding: 0px 10px; border-radius: 8px; }
QAbstractItemView#completions > QWidget#qt_scrollarea_viewport { background: @surface; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border;
  width: 22px; border: none; background: transparent; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }

QCalendarWidget { background: @surface; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: @surface;
  border-bottom: 1px solid @line; }
QCalendarWidget QToolButton { color: @text; font-weight: 700; padding: 6px 10px; }
QCalendarWidget QToolButton::menu-indicator { image: none; }
QCalendarWidget QMenu { background: @surface; color: @text; border: 1px solid @line; }
QCalendarWidget QSpinBox { padding: 2px 6px; min-height: 18px; }
QCalendarWidget QAbstractItemView { background: @surface; color: @text;
  selection-background-color: @accent; selection-color: @onAccent; outline: 0px;
  border: none; }
QCalendarWidget QAbstractItemView:disabled { color: @disabledText; }

QListView, QListWidget, QTreeView, QTableView { background: transparent; color: @text;
  border: none; outline: 0px; }
QListView::item, QListWidget::item { padding: 10px 12px; border-radius: 10px; }
QListView::item:hover, QListWidget::item:hover { background: @hover; }
QListView::item:selected, QListWidget::item:selected, QTreeView::item:selected,
QTableView::item:selected { background: @accent10; color: @accent; }
QTableView { gridline-color: @line; }
QHeaderView::section { background: transparent; color: @muted; border: none;
  border-bottom: 1px solid @line; padding: 6px 8px; font-weight: 700; }

QProgressBar { background: @raised; border: none; border-radius: 4px; color: @text;
  text-align: center; max-height: 8px; }
QProgressBar::chunk { background: @accent; border-radius: 4px; }

QSlider::groove:horizontal { background: @raised; height: 4px; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider::handle:horizontal { background: @accent; width: 16px; height: 16px;
  margin: -6px 0px; border-radius: 8px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @line; min-height: 32px; border-radius: 3px; }
QScrollBar::handle:horizontal { background: @line; min-width: 32px; border-radius: 3px; }
QScrollBar::handle:hover { background: @mutedSoft; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QDialog, QMessageBox { background: @surface; }
QMenu { background: @surface; color: @text; border: 1px solid @line; padding: 6px 0px; }
QMenu::item { padding: 10px 22px 10px 14px; }
QMenu::item:selected { background: @accent10; color: @text; }
QMenu::item:disabled { color: @muted; }
QMenu::separator { height: 1px; background: @line; margin: 4px 10px; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @line; background: @line;
  border: none; max-height: @dividerpx; }
QSplitter::handle { background: @line; }
)");
    QString sheet = tpl;
    // Order matters because QString::replace matches substrings: each longer name must come before
    // the name it starts with (@accentHover, @accent08 and @outlined before @accent, @textDim
    // before @text, @lineHover before @line, @mutedSoft before @muted, @dangerHover before
    // @danger), or the shorter replacement would break the longer placeholder. With fieldPadding
    // 12, the normal padding is 9px 12px behind a 1px border and the focused padding 8px 11px
    // behind a 2px border, so border plus padding stays 10px and 13px and the text does not move
    // on focus.
    const std::pair<const char *, QString> values[] = {
        {"@buttonpx", QString::number(int(s.button)) + QStringLiteral("px")},
        {"@fieldpx", QString::number(int(s.field)) + QStringLiteral("px")},
        {"@padVFocuspx", QString::number(s.fieldPadding - 4) + QStringLiteral("px")},
        {"@padHFocuspx", QString::number(s.fieldPadding - 1) + QStringLiteral("px")},
        {"@padVpx", QString::number(s.fieldPadding - 3) + QStringLiteral("px")},
        {"@padHpx", QString::number(s.fieldPadding) + QStringLiteral("px")},
        {"@dividerpx", QString::number(s.divider) + QStringLiteral("px")},
        {"@accentHover", css(c.accent.lighter(108))},
        {"@accentPressed", css(c.accent.darker(112))},
        {"@accent08", css(withAlpha(c.accent, 0.08))},
        {"@accent10", css(withAlpha(c.accent, 0.10))},
        {"@accent14", css(withAlpha(c.accent, 0.14))},
        {"@accent18", css(withAlpha(c.accent, 0.18))},
        {"@accent35", css(withAlpha(c.accent, 0.35))},
        {"@outlined", css(withAlpha(c.accent, s.outlinedBorderAlpha))},
        {"@accent", accent},
        {"@dangerHover", css(c.danger.lighter(108))},
        {"@danger", css(c.danger)},
        {"@onAccent", css(c.onAccent)},
        {"@surface", css(c.surface)},
        {"@textDim", css(withAlpha(c.onSurface, 0.6))},
        {"@text", css(c.onSurface)},
        {"@disabledText", css(withAlpha(c.onSurface, 0.38))},
        {"@mutedSoft", css(withAlpha(c.muted, 0.7))},
        {"@muted", css(c.muted)},
        {"@lineHover", css(c.line.lighter(140))},
        {"@line", css(c.line)},
        {"@raised", css(c.raised)},
        {"@field", css(c.field)},
        {"@hover", css(withAlpha(c.onSurface, 0.06))},
    };
    // Replaces every occurrence of each placeholder, walking the table top to bottom.
    for (const auto &[key, value] : values)
        sheet.replace(QLatin1String(key), value);
    return sheet;
}

// Fusion underneath; the HUD replaces its dotted focus frames and its arrows.
class HudStyle : public QProxyStyle
{
public:
    // QStyleFactory returns null when the named style is unavailable, and QProxyStyle then proxies
    // the application's default style instead.
    HudStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_UnderlineShortcut:
        // With 0 a combo box opens a plain drop-down list instead of a menu placed over the
        // current item, which the QComboBox QAbstractItemView rules of the sheet then style.
        case SH_ComboBox_Popup:
            return 0;
        // Selection fills the whole row, including the branch and decoration area, matching the
        // item-view rules of the sheet.
        case SH_ItemView_ShowDecorationSelected:
            return 1;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            // Kept equal to the 10px width and height the style sheet gives QScrollBar, so layouts
            // that ask the style for the extent agree with the painted bar.
            return 10;
        case PM_DefaultFrameWidth:
            // Caps frame width at 1 while still allowing 0 when the base style reports none.
            return qMin(1, QProxyStyle::pixelMetric(metric, option, widget));
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_FrameFocusRect:
            // Returning without drawing removes the dotted focus rectangle entirely.
            return; // focus shows as the accent border of the control itself
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowUp:
        case PE_IndicatorArrowLeft:
        case PE_IndicatorArrowRight:
        case PE_IndicatorSpinUp:
        case PE_IndicatorSpinDown:
            // Every arrow and spin indicator is replaced by one thin stroked chevron, so combo
            // boxes, spin boxes and headers share a single shape.
            drawChevron(element, option, painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    static void drawChevron(PrimitiveElement element, const QStyleOption *option, QPainter *p)
    {
        const QRectF r = option->rect;
        // At most 8 px and otherwise 60% of the shorter side: a 10×10 rect gives 6, so half-size
        // is 3 and quarter-size 1.5, and the chevron spans 6 px across and 3 px deep around the
        // centre.
        const double size = qMin(8.0, qMin(r.width(), r.height()) * 0.6);
        const QPointF c = r.center();
        QPainterPath path;
        const double h = size / 2;
        const double q = size / 4;
        switch (element) {
        case PE_IndicatorArrowUp:
        case PE_IndicatorSpinUp:
            path.moveTo(c.x() - h, c.y() + q);
            path.lineTo(c.x(), c.y() - q);
            path.lineTo(c.x() + h, c.y() + q);
            break;
        case PE_IndicatorArrowLeft:
            path.moveTo(c.x() + q, c.y() - h);
            path.lineTo(c.x() - q, c.y());
            path.lineTo(c.x() + q, c.y() + h);
            break;
        case PE_IndicatorArrowRight:
            path.moveTo(c.x() - q, c.y() - h);
            path.lineTo(c.x() + q, c.y());
            path.lineTo(c.x() - q, c.y() + h);
            break;
        // Down arrows and the spin-down indicator share this branch, and so does any other element
        // passed in.
        default:
            path.moveTo(c.x() - h, c.y() - q);
            path.lineTo(c.x(), c.y() + q);
            path.lineTo(c.x() + h, c.y() - q);
            break;
        }
        // Disabled controls take the placeholder colour from the Disabled group of the widget's
        // palette, so a disabled chevron follows the palette's disabled colours.
        const bool enabled = option->state & State_Enabled;
        const QColor tone = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                  QPalette::PlaceholderText);
        // save and restore keep the pen, brush and antialiasing changes from leaking into whatever
        // the base style paints next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(tone, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
        p->restore();
    }
};

} // namespace

QStyle *makeHudStyle()
{
    // Returns a new heap object each call; applyHudTheme hands it to QApplication::setStyle, which
    // takes ownership.
    return new HudStyle;
}

HudTheme buildHudTheme(Brightness brightness)
{
    HudTheme theme;
    theme.brightness = brightness;
    // Copies the role and shape tables into the theme, so later changes to a HudTheme value never
    // touch the static tables.
    theme.colors = colorsFor(brightness);
    theme.shapes = shapes(brightness);
    theme.palette = makePalette(theme.colors);
    theme.styleSheet = makeStyleSheet(theme.colors, theme.shapes);
    QFont base = QApplication::font();
    base.setPointSizeF(10.5); // 14 logical pixels; a point size, so code can scale it
    base.setHintingPreference(QFont::PreferNoHinting);
    theme.font = base;
    return theme;
}

void applyHudTheme(QApplication &app, const HudTheme &theme)
{
    // Style first, then palette, font and sheet; the sheet is applied last so its rules are drawn
    // on top of the new style.
    QApplication::setStyle(makeHudStyle());
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
    // Marks the application as themed; the value is the brightness plus one (Dark 1, Light 2), and
    // ensureHudTheme checks only that the property is present.
    app.setProperty("raderHudTheme", int(theme.brightness) + 1);
}

void ensureHudTheme()
{
    // The cast yields null when the running application is not a QApplication, or none exists yet,
    // and then nothing is applied.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->property("raderHudTheme").isValid())
        return;
    applyHudTheme(*app, buildHudTheme(Brightness::Dark));
}

} // namespace Theme
