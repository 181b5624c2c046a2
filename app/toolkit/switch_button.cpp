#include "toolkit/switch_button.h"

#include <QPainter>

SwitchButton::SwitchButton(const QColor &onColor, QWidget *parent)
    : QAbstractButton(parent), _onColor(onColor)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const double radius = track.height() / 2;
    const QColor off = palette().color(QPalette::Mid);
    p.setPen(QPen(isChecked() ? _onColor : off, 1.5));
    QColor fill = isChecked() ? _onColor : off;
    fill.setAlphaF(isChecked() ? 0.35 : 0.2);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 6;
    const double x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? _onColor : palette().color(QPalette::WindowText));
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(_onColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}
