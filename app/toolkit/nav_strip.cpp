#include "toolkit/nav_strip.h"

#include "theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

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

QSize NavButton::sizeHint() const
{
    return _style == Style::Rail ? QSize(92, 64) : QSize(72, 64);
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
    const double pillH = 30;
    const double iconTop = labelShown ? 7 : (height() - pillH) / 2;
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
    QFont font = this->font();
    if (rail) {
        font.setPointSizeF(11 * 0.75 * 96 / 72);
        font.setWeight(on ? QFont::ExtraBold : QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, on ? 0.6 : 0.4);
    } else {
        font.setPointSizeF(10.5 * 0.75 * 96 / 72);
        font.setWeight(on ? QFont::ExtraBold : QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    }
    p.setFont(font);
    p.setPen(tone);
    const QRectF textBox(2, pill.bottom() + 3, width() - 4, height() - pill.bottom() - 4);
    const QString shown =
        QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(textBox.width()));
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, shown);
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
}

void NavStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::colors().bar);
}
