#include "ui/tint_tile.h"

#include "theme.h"

#include <QPainter>

TintTile::TintTile(const QColor &color, QWidget *parent) : QWidget(parent), _color(color) {}

void TintTile::paintEvent(QPaintEvent *)
{
    constexpr double kRadius = 12;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::withAlpha(_color, 0.45), 1));
    painter.setBrush(Theme::withAlpha(_color, 0.07));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
