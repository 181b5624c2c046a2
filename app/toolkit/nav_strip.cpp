#include "toolkit/nav_strip.h"

#include "theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <iterator>
#include <optional>

NavButton::NavButton(Icon icon, Style style, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _style(style)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void NavButton::setLabel(const QString &label, bool shown)
{
    _label = label;
    setText(shown ? label : QString()); // a hidden label is not visible text
    setAccessibleName(label);
    setToolTip(shown ? QString() : label);
    updateGeometry();
    update();
}

namespace {
constexpr double kPillHeight = 30;
constexpr double kIconTop = 7;
constexpr int kRailWidth = 92;
constexpr int kMinHeight = 64;
// Smaller steps keep a long word (a Tamil or Malayalam tab name) whole before it is cut.
constexpr double kScales[] = {1.0, 0.92, 0.85, 0.78};

// Words into at most `maxLines` lines no wider than `width`; none when they do not fit.
std::optional<QStringList> wrapWords(const QString &text, const QFontMetrics &metrics, int width,
                                     int maxLines)
{
    QStringList lines;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width)
            return std::nullopt;
        if (!lines.isEmpty() &&
            metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= width)
            lines.back() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    if (lines.size() > maxLines)
        return std::nullopt;
    return lines;
}
} // namespace

QFont NavButton::labelFont(double scale) const
{
    const bool rail = _style == Style::Rail;
    const bool on = isChecked();
    QFont font = this->font();
    font.setPointSizeF((rail ? 11 : 10.5) * 0.75 * 96 / 72 * scale);
    font.setWeight(on ? QFont::ExtraBold : QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, rail ? (on ? 0.6 : 0.4) : 0);
    return font;
}

int NavButton::textTop() const
{
    return int(kIconTop + kPillHeight + 3);
}

NavButton::FittedLabel NavButton::fittedLabel() const
{
    const int width = (_style == Style::Rail ? kRailWidth : qMax(this->width(), 72)) - 4;
    for (const double scale : kScales) {
        const QFont font = labelFont(scale);
        if (auto lines = wrapWords(text(), QFontMetrics(font), width, 2))
            return {font, *lines};
    }
    // Nothing fits whole: the smallest font, the first line's words, the rest elided.
    const QFont font = labelFont(kScales[std::size(kScales) - 1]);
    const QFontMetrics metrics(font);
    const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype taken = 0;
    QString first;
    while (taken < words.size()) {
        const QString tried =
            first.isEmpty() ? words[taken] : first + QLatin1Char(' ') + words[taken];
        if (metrics.horizontalAdvance(tried) > width)
            break;
        first = tried;
        ++taken;
    }
    if (first.isEmpty())
        return {font, {metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideRight, width)}};
    QStringList lines{first};
    if (taken < words.size())
        lines << metrics.elidedText(words.mid(taken).join(QLatin1Char(' ')), Qt::ElideRight, width);
    return {font, lines};
}

QSize NavButton::sizeHint() const
{
    int height = kMinHeight;
    if (!text().isEmpty()) {
        const FittedLabel fitted = fittedLabel();
        height = qMax(height,
                      textTop() +
                          int(fitted.lines.size()) * QFontMetrics(fitted.font).lineSpacing() + 2);
    }
    return QSize(_style == Style::Rail ? kRailWidth : 72, height);
}

void NavButton::enterEvent(QEnterEvent *event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavButton::leaveEvent(QEvent *event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool rail = _style == Style::Rail;
    const bool labelShown = !text().isEmpty();

    const double pillW = rail ? 56 : 60;
    const double pillH = kPillHeight;
    const double iconTop = labelShown ? kIconTop : (height() - pillH) / 2;
    const QRectF pill((width() - pillW) / 2, iconTop, pillW, pillH);
    if (on || _hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(c.accent, on ? (rail ? 0.18 : 0.20) : 0.07));
        p.drawRoundedRect(pill, pillH / 2, pillH / 2);
        if (on) {
            // the selected destination glows faintly, like the rest of the HUD
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Theme::withAlpha(c.accent, 0.35), 1));
            p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pillH / 2, pillH / 2);
        }
    }
    const QColor tone = on ? c.accent : c.muted;
    paintIcon(p, _icon, QRectF(pill.center().x() - 11, pill.center().y() - 11, 22, 22), tone);
    if (!labelShown)
        return;
    const FittedLabel fitted = fittedLabel();
    p.setFont(fitted.font);
    p.setPen(tone);
    const QRectF textBox(2, textTop(), width() - 4, height() - textTop());
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, fitted.lines.join(QLatin1Char('\n')));
}

NavStrip::NavStrip(Mode mode, QWidget *parent) : QWidget(parent), _mode(mode)
{
    setAttribute(Qt::WA_StyledBackground, false);
    _box = new QBoxLayout(mode == Mode::Rail ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                          this);
    _box->setContentsMargins(mode == Mode::Rail ? QMargins(4, 12, 4, 12) : QMargins(4, 4, 4, 4));
    _box->setSpacing(mode == Mode::Rail ? 6 : 0);
    if (mode == Mode::Rail)
        setFixedWidth(100);
    else
        setFixedHeight(72);
}

void NavStrip::fitBarHeight()
{
    // Two-line labels in the bar make it taller rather than cut them.
    int tallest = 64;
    for (const auto *button : _buttons)
        tallest = qMax(tallest, button->sizeHint().height());
    setFixedHeight(tallest + 8);
}

void NavStrip::setItems(const QList<NavItem> &items)
{
    qDeleteAll(_buttons);
    _buttons.clear();
    _items = items;
    while (_box->count() > 0)
        delete _box->takeAt(0);
    const auto style = _mode == Mode::Rail ? NavButton::Style::Rail : NavButton::Style::Bar;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new NavButton(items[i].icon, style, this);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            setSelected(i);
            emit activated(i);
        });
        _box->addWidget(button, _mode == Mode::Bar ? 1 : 0);
        _buttons << button;
    }
    if (_mode == Mode::Rail)
        _box->addStretch(1);
    relabel();
}

void NavStrip::setLabels(const QStringList &labels)
{
    for (int i = 0; i < _items.size() && i < labels.size(); ++i)
        _items[i].label = labels[i];
    relabel();
}

void NavStrip::setSelected(int index)
{
    _selected = index;
    relabel();
}

void NavStrip::setShowAllLabels(bool all)
{
    _allLabels = all;
    relabel();
}

void NavStrip::relabel()
{
    for (int i = 0; i < _buttons.size(); ++i) {
        const bool shown = _mode == Mode::Rail || _allLabels || i == _selected;
        _buttons[i]->setChecked(i == _selected);
        _buttons[i]->setLabel(_items[i].label, shown);
    }
    if (_mode == Mode::Bar)
        fitBarHeight();
}

void NavStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_mode == Mode::Bar)
        fitBarHeight(); // the buttons' width decides where labels wrap
}

void NavStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::colors().bar);
}
