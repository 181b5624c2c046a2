#include "toolkit/spinner.h"

#include <QPainter>
#include <QTimer>

Spinner::Spinner(const QColor &color, int size, QWidget *parent)
    : QWidget(parent), _color(color), _timer(new QTimer(this))
{
    setFixedSize(size, size);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 6) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _timer->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _timer->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = qMax(3.0, width() / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QColor track = _color;
    track.setAlphaF(0.15f);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    p.setPen(QPen(_color, stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, -_angle * 16, 100 * 16);
}
