#include "ui/star_rating.h"

#include "toolkit/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kGap = 2;

QPainterPath starPath(const QRectF &box)
{
    QPainterPath path;
    const QPointF centre = box.center();
    const double outer = box.width() / 2 - 1;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

} // namespace

StarRating::StarRating(int filled, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), _filled(std::clamp(filled, 0, 5)), _size(size), _color(color)
{
}

int StarRating::starsFor(double rating)
{
    if (!std::isfinite(rating))
        return 0;
    return static_cast<int>(std::clamp(std::floor(rating), 0.0, 5.0));
}

QSize StarRating::sizeHint() const
{
    return {5 * _size + 4 * kGap, _size};
}

namespace {
void paintStar(QPainter &painter, const QRectF &box, bool filled, const QColor &color)
{
    const auto path = starPath(box);
    if (filled) {
        painter.fillPath(path, color);
    } else {
        painter.setPen(QPen(color, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}
} // namespace

void StarRating::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i)
        paintStar(painter, QRectF(i * (_size + kGap), 0, _size, _size), i < _filled, _color);
}

QIcon StarRating::starIcon(bool filled, int size, const QColor &color)
{
    return paintedIcon(size, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintStar(painter, QRectF(0, 0, size, size), filled, color);
    });
}
