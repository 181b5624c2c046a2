/*
 * Paints the tile from the theme's current accent: a translucent rounded square, then the icon
 * inset 22% per edge, so a 40-pixel tile holds a 22.4-pixel icon.
 */
#include "ui/icon_tile.h"

#include "theme.h"

#include <QPainter>

IconTile::IconTile(Icon icon, int size, QWidget *parent) : QWidget(parent), _icon(icon)
{
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent *)
{
    const QColor accent = Theme::colors().accent;
    const double side = width();
    const double radius = side * Theme::shapes().tileCorner;
    const double inset = side * 0.22; // the icon fills a little more than half the tile
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(accent, 0.40), 1));
    p.setBrush(Theme::withAlpha(accent, 0.12));
    // A half-pixel inset centres the 1-pixel border on pixels, keeping it crisp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    paintIcon(p, _icon, QRectF(rect()).adjusted(inset, inset, -inset, -inset), accent);
}
