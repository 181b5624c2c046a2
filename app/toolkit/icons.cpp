#include "toolkit/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

// Every icon is drawn in a 24 × 24 design box, scaled to the target.
void drawShape(QPainter &p, Icon icon, const QColor &color)
{
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::Sun: {
        p.drawEllipse(QPointF(12, 12), 4.2, 4.2);
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                       QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
        }
        break;
    }
    case Icon::Grid: {
        pen.setWidthF(1.4);
        p.setPen(pen);
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        for (double x : {7.75, 12.0, 16.25}) {
            p.drawLine(QPointF(x, 3.5), QPointF(x, 20.5));
            p.drawLine(QPointF(3.5, x), QPointF(20.5, x));
        }
        break;
    }
    case Icon::Heart: {
        QPainterPath path(QPointF(12, 20));
        path.cubicTo(QPointF(4, 14.5), QPointF(2.5, 10), QPointF(4.5, 7));
        path.cubicTo(QPointF(6.5, 4), QPointF(10.5, 4.5), QPointF(12, 7.5));
        path.cubicTo(QPointF(13.5, 4.5), QPointF(17.5, 4), QPointF(19.5, 7));
        path.cubicTo(QPointF(21.5, 10), QPointF(20, 14.5), QPointF(12, 20));
        p.drawPath(path);
        break;
    }
    case Icon::Stars: {
        auto star = [&](QPointF c, double r) {
            QPainterPath path;
            for (int i = 0; i < 8; ++i) {
                const double a = i * std::numbers::pi / 4 - std::numbers::pi / 2;
                const double radius = (i % 2 == 0) ? r : r * 0.32;
                const QPointF point(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
                i == 0 ? path.moveTo(point) : path.lineTo(point);
            }
            path.closeSubpath();
            p.drawPath(path);
        };
        star(QPointF(10, 13), 7.5);
        star(QPointF(18.5, 5.5), 3.5);
        break;
    }
    case Icon::Globe: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
        p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
        break;
    }
    case Icon::Speaker: {
        p.drawEllipse(QPointF(9, 8), 3.6, 3.6);
        QPainterPath body(QPointF(2.5, 20));
        body.cubicTo(QPointF(2.5, 15), QPointF(6, 13.5), QPointF(9, 13.5));
        body.cubicTo(QPointF(12, 13.5), QPointF(15.5, 15), QPointF(15.5, 20));
        p.drawPath(body);
        p.drawArc(QRectF(13, 4, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(14.5, 1.5, 8, 13), -60 * 16, 120 * 16);
        break;
    }
    case Icon::Translate: {
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 6));
        QPainterPath curve(QPointF(5, 6));
        curve.cubicTo(QPointF(6.5, 10.5), QPointF(9, 13), QPointF(12, 15));
        p.drawPath(curve);
        QPainterPath curve2(QPointF(11, 6));
        curve2.cubicTo(QPointF(10, 10.5), QPointF(7, 13.5), QPointF(3.5, 15.5));
        p.drawPath(curve2);
        p.drawLine(QPointF(12.5, 21), QPointF(16.5, 11));
        p.drawLine(QPointF(16.5, 11), QPointF(20.5, 21));
        p.drawLine(QPointF(14, 17.5), QPointF(19, 17.5));
        break;
    }
    case Icon::Login: {
        p.drawLine(QPointF(13, 4), QPointF(19, 4));
        p.drawLine(QPointF(19, 4), QPointF(19, 20));
        p.drawLine(QPointF(19, 20), QPointF(13, 20));
        p.drawLine(QPointF(3.5, 12), QPointF(14, 12));
        p.drawLine(QPointF(10.5, 8.5), QPointF(14, 12));
        p.drawLine(QPointF(10.5, 15.5), QPointF(14, 12));
        break;
    }
    case Icon::Account: {
        p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
        p.drawEllipse(QPointF(12, 9.5), 3.2, 3.2);
        QPainterPath shoulders(QPointF(6, 18.5));
        shoulders.cubicTo(QPointF(7.5, 15.5), QPointF(9.5, 14.5), QPointF(12, 14.5));
        shoulders.cubicTo(QPointF(14.5, 14.5), QPointF(16.5, 15.5), QPointF(18, 18.5));
        p.drawPath(shoulders);
        break;
    }
    case Icon::Moon: {
        QPainterPath outer;
        outer.addEllipse(QPointF(12, 12), 9, 9);
        QPainterPath inner;
        inner.addEllipse(QPointF(16.5, 8.5), 7.5, 7.5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(outer.subtracted(inner));
        break;
    }
    case Icon::Check: {
        pen.setWidthF(2.4);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
        break;
    }
    case Icon::Apps: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double x : {5.5, 12.0, 18.5})
            for (double y : {5.5, 12.0, 18.5})
                p.drawEllipse(QPointF(x, y), 2.1, 2.1);
        break;
    }
    case Icon::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.2, 6.2);
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case Icon::Help: {
        p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
        QPainterPath q(QPointF(9.2, 9.5));
        q.cubicTo(QPointF(9.2, 6.5), QPointF(14.8, 6.5), QPointF(14.8, 9.5));
        q.cubicTo(QPointF(14.8, 11.5), QPointF(12, 11.8), QPointF(12, 14));
        p.drawPath(q);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17), 0.6, 0.6);
        break;
    }
    case Icon::Back: {
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawLine(QPointF(4.5, 12), QPointF(11, 5.5));
        p.drawLine(QPointF(4.5, 12), QPointF(11, 18.5));
        break;
    }
    case Icon::Close: {
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    case Icon::CloudOff: {
        QPainterPath cloud(QPointF(7, 18.5));
        cloud.cubicTo(QPointF(3.5, 18.5), QPointF(2.5, 13.5), QPointF(6, 12.2));
        cloud.cubicTo(QPointF(6.2, 7.5), QPointF(12.5, 5.5), QPointF(15, 9.5));
        cloud.cubicTo(QPointF(19.5, 8.5), QPointF(22, 13), QPointF(19.5, 16.5));
        p.drawPath(cloud);
        p.drawLine(QPointF(10, 18.5), QPointF(17.5, 18.5));
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    }
    case Icon::Refresh: {
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(15.5, 2.8), QPointF(16.2, 6.4), QPointF(12.6, 7.4)}));
        break;
    }
    case Icon::Cake: {
        p.drawRoundedRect(QRectF(4, 12, 16, 8.5), 1.5, 1.5);
        QPainterPath icing(QPointF(4, 15.5));
        icing.cubicTo(QPointF(6, 17.5), QPointF(8, 13.5), QPointF(10, 15.5));
        icing.cubicTo(QPointF(12, 17.5), QPointF(14, 13.5), QPointF(16, 15.5));
        icing.cubicTo(QPointF(17.5, 17), QPointF(19, 15), QPointF(20, 15.5));
        p.drawPath(icing);
        p.drawLine(QPointF(12, 12), QPointF(12, 8.5));
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 5.8), 1.1, 1.6);
        break;
    }
    case Icon::Clock: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(12, 6.5), QPointF(12, 12), QPointF(15.5, 14.5)}));
        break;
    }
    case Icon::Pin: {
        QPainterPath pin(QPointF(12, 21.5));
        pin.cubicTo(QPointF(6.5, 15), QPointF(5, 12), QPointF(5, 9.5));
        pin.cubicTo(QPointF(5, 5.4), QPointF(8.2, 2.5), QPointF(12, 2.5));
        pin.cubicTo(QPointF(15.8, 2.5), QPointF(19, 5.4), QPointF(19, 9.5));
        pin.cubicTo(QPointF(19, 12), QPointF(17.5, 15), QPointF(12, 21.5));
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9.5), 2.6, 2.6);
        break;
    }
    case Icon::Calendar: {
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (double x : {8.0, 12.0, 16.0})
            for (double y : {13.0, 16.8})
                p.drawEllipse(QPointF(x, y), 1, 1);
        break;
    }
    case Icon::Edit: {
        QPainterPath pen2(QPointF(4, 20));
        pen2.lineTo(QPointF(5, 15.5));
        pen2.lineTo(QPointF(15.5, 5));
        pen2.lineTo(QPointF(19, 8.5));
        pen2.lineTo(QPointF(8.5, 19));
        pen2.closeSubpath();
        p.drawPath(pen2);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case Icon::ChevronDown: {
        p.drawPolyline(QPolygonF({QPointF(6.5, 9.5), QPointF(12, 15), QPointF(17.5, 9.5)}));
        break;
    }
    case Icon::Info: {
        p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.6), 0.6, 0.6);
        break;
    }
    case Icon::People: {
        p.drawEllipse(QPointF(9, 8.5), 3.3, 3.3);
        QPainterPath body(QPointF(2.5, 19.5));
        body.cubicTo(QPointF(2.5, 15.5), QPointF(5.5, 13.8), QPointF(9, 13.8));
        body.cubicTo(QPointF(12.5, 13.8), QPointF(15.5, 15.5), QPointF(15.5, 19.5));
        p.drawPath(body);
        p.drawArc(QRectF(13.2, 5.2, 6.6, 6.6), -90 * 16, 200 * 16);
        QPainterPath second(QPointF(17, 13.9));
        second.cubicTo(QPointF(19.8, 14.4), QPointF(21.5, 16.3), QPointF(21.5, 19.5));
        p.drawPath(second);
        break;
    }
    case Icon::Plus: {
        pen.setWidthF(2.2);
        p.setPen(pen);
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    }
    case Icon::ChevronRight: {
        p.drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(15, 12), QPointF(9.5, 17.5)}));
        break;
    }
    case Icon::Delete: {
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(
            QPolygonF({QPointF(9, 6.5), QPointF(9.8, 3.8), QPointF(14.2, 3.8), QPointF(15, 6.5)}));
        QPainterPath bin(QPointF(6, 6.5));
        bin.lineTo(QPointF(7.2, 20));
        bin.lineTo(QPointF(16.8, 20));
        bin.lineTo(QPointF(18, 6.5));
        p.drawPath(bin);
        p.drawLine(QPointF(10, 10), QPointF(10.3, 16.5));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 16.5));
        break;
    }
    case Icon::Pdf: {
        QPainterPath page(QPointF(14, 2.8));
        page.lineTo(QPointF(6, 2.8));
        page.lineTo(QPointF(6, 21.2));
        page.lineTo(QPointF(18.5, 21.2));
        page.lineTo(QPointF(18.5, 7.3));
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(14, 2.8), QPointF(14, 7.3), QPointF(18.5, 7.3)}));
        p.drawLine(QPointF(12.2, 10.5), QPointF(12.2, 17));
        p.drawPolyline(QPolygonF({QPointF(9.5, 14.5), QPointF(12.2, 17.2), QPointF(14.9, 14.5)}));
        break;
    }
    case Icon::Star: {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2;
            const double radius = (i % 2 == 0) ? 9.2 : 3.9;
            const QPointF point(12 + radius * std::cos(a), 12.8 + radius * std::sin(a));
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        p.drawPath(star);
        break;
    }
    case Icon::Orbit: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.save();
        p.translate(12, 12);
        p.rotate(-28);
        p.drawEllipse(QPointF(0, 0), 10, 4.6);
        p.restore();
        p.setBrush(color);
        p.drawEllipse(QPointF(19.6, 7.4), 1.3, 1.3);
        break;
    }
    case Icon::Timer: {
        p.drawEllipse(QPointF(12, 13.5), 8, 8);
        p.drawLine(QPointF(9.5, 2.8), QPointF(14.5, 2.8));
        p.drawLine(QPointF(12, 2.8), QPointF(12, 5.5));
        p.drawLine(QPointF(12, 13.5), QPointF(15, 9.8));
        p.drawLine(QPointF(18.2, 6.2), QPointF(19.6, 4.8));
        break;
    }
    case Icon::Leaf: {
        QPainterPath leaf(QPointF(4.5, 19.5));
        leaf.cubicTo(QPointF(3.5, 10), QPointF(10, 4), QPointF(20, 4));
        leaf.cubicTo(QPointF(20, 14), QPointF(14, 20.5), QPointF(4.5, 19.5));
        p.drawPath(leaf);
        p.drawLine(QPointF(3.5, 20.5), QPointF(14.5, 9.5));
        break;
    }
    case Icon::Sparkle: {
        auto sparkle = [&](QPointF c, double r) {
            QPainterPath path(QPointF(c.x(), c.y() - r));
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            p.drawPath(path);
        };
        sparkle(QPointF(10, 13), 8);
        sparkle(QPointF(18.5, 5.5), 3.2);
        break;
    }
    case Icon::Healing: {
        p.save();
        p.translate(12, 12);
        p.rotate(45);
        p.drawRoundedRect(QRectF(-9.5, -3.8, 19, 7.6), 3.8, 3.8);
        p.drawRoundedRect(QRectF(-3.8, -9.5, 7.6, 19), 3.8, 3.8);
        p.restore();
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (const QPointF dot :
             {QPointF(12, 10.6), QPointF(10.6, 12), QPointF(13.4, 12), QPointF(12, 13.4)})
            p.drawEllipse(dot, 0.7, 0.7);
        break;
    }
    case Icon::Savings: {
        p.drawEllipse(QPointF(12, 13), 8.5, 6.8);
        p.drawLine(QPointF(9.5, 4), QPointF(14.5, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 6.2));
        p.drawLine(QPointF(8, 19.3), QPointF(8, 21.2));
        p.drawLine(QPointF(16, 19.3), QPointF(16, 21.2));
        p.drawLine(QPointF(10, 12.8), QPointF(14, 12.8));
        p.drawLine(QPointF(12, 10.8), QPointF(12, 14.8));
        break;
    }
    case Icon::Meditation: {
        p.drawEllipse(QPointF(12, 5), 2.3, 2.3);
        p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(9, 9.8), QPointF(12, 9.8),
                                  QPointF(15, 9.8), QPointF(19, 11)}));
        p.drawLine(QPointF(12, 9.8), QPointF(12, 15));
        QPainterPath legs(QPointF(4, 19));
        legs.cubicTo(QPointF(7, 15), QPointF(10, 15), QPointF(12, 15));
        legs.cubicTo(QPointF(14, 15), QPointF(17, 15), QPointF(20, 19));
        p.drawPath(legs);
        p.drawLine(QPointF(6.5, 19.5), QPointF(17.5, 19.5));
        break;
    }
    case Icon::Book: {
        QPainterPath left(QPointF(12, 6.5));
        left.cubicTo(QPointF(9.5, 4.8), QPointF(6, 4.5), QPointF(2.8, 5.2));
        left.lineTo(QPointF(2.8, 18.5));
        left.cubicTo(QPointF(6, 17.8), QPointF(9.5, 18.2), QPointF(12, 19.8));
        QPainterPath right(QPointF(12, 6.5));
        right.cubicTo(QPointF(14.5, 4.8), QPointF(18, 4.5), QPointF(21.2, 5.2));
        right.lineTo(QPointF(21.2, 18.5));
        right.cubicTo(QPointF(18, 17.8), QPointF(14.5, 18.2), QPointF(12, 19.8));
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(12, 6.5), QPointF(12, 19.8));
        break;
    }
    case Icon::Repeat: {
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.drawArc(QRectF(8.5, 11.5, 7, 7), 90 * 16, 270 * 16);
        p.drawPolyline(QPolygonF({QPointF(10.6, 10.3), QPointF(12.2, 11.5), QPointF(10.8, 13)}));
        break;
    }
    case Icon::Link: // two joined circles
        p.drawEllipse(QPointF(9, 12), 5.5, 5.5);
        p.drawEllipse(QPointF(15, 12), 5.5, 5.5);
        break;
    case Icon::List: // a numbered list
        for (int row = 0; row < 3; ++row) {
            const double y = 6.5 + row * 5.5;
            p.drawLine(QPointF(10, y), QPointF(20.5, y));
            p.drawPoint(QPointF(5, y));
        }
        p.drawLine(QPointF(4.2, 4.5), QPointF(5, 4));
        break;
    case Icon::Warning: {
        QPainterPath path(QPointF(12, 3.5));
        path.lineTo(QPointF(21.5, 20));
        path.lineTo(QPointF(2.5, 20));
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case Icon::Hand: { // an open palm offering
        QPainterPath palm(QPointF(3, 14));
        palm.lineTo(QPointF(8, 14));
        palm.cubicTo(QPointF(10, 14), QPointF(11.5, 15.5), QPointF(13.5, 15.5));
        palm.lineTo(QPointF(16, 15.5));
        palm.moveTo(QPointF(11, 17.5));
        palm.lineTo(QPointF(16.5, 17.5));
        palm.lineTo(QPointF(21, 13.5));
        palm.moveTo(QPointF(3, 20));
        palm.lineTo(QPointF(8, 20));
        palm.cubicTo(QPointF(11, 21.5), QPointF(14, 21.5), QPointF(17, 20));
        palm.lineTo(QPointF(21, 17.5));
        p.drawPath(palm);
        p.drawEllipse(QPointF(14, 7), 3, 3);
        break;
    }
    case Icon::Hash:
        p.drawLine(QPointF(9.5, 3.5), QPointF(7.5, 20.5));
        p.drawLine(QPointF(16.5, 3.5), QPointF(14.5, 20.5));
        p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
        p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
        break;
    case Icon::Wallet:
        p.drawRoundedRect(QRectF(3, 6.5, 18, 13), 2.5, 2.5);
        p.drawLine(QPointF(5, 6.5), QPointF(16, 3.5));
        p.drawRoundedRect(QRectF(14.5, 11, 6.5, 4.5), 1.5, 1.5);
        break;
    case Icon::Chat: {
        QPainterPath path(QPointF(7, 17.5));
        path.lineTo(QPointF(4, 20.5));
        path.lineTo(QPointF(4, 6));
        path.quadTo(QPointF(4, 4), QPointF(6, 4));
        path.lineTo(QPointF(18, 4));
        path.quadTo(QPointF(20, 4), QPointF(20, 6));
        path.lineTo(QPointF(20, 15.5));
        path.quadTo(QPointF(20, 17.5), QPointF(18, 17.5));
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8, 9), QPointF(16, 9));
        p.drawLine(QPointF(8, 12.5), QPointF(13.5, 12.5));
        break;
    }
    case Icon::Lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
        break;
    case Icon::Phone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case Icon::Mail:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
        break;
    case Icon::Send: {
        QPainterPath path(QPointF(3.5, 4));
        path.lineTo(QPointF(21, 12));
        path.lineTo(QPointF(3.5, 20));
        path.lineTo(QPointF(6.5, 12));
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(6.5, 12), QPointF(13, 12));
        break;
    }
    case Icon::Logout:
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8.5), QPointF(20.5, 12), QPointF(17, 15.5)}));
        break;
    case Icon::History:
        p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -320 * 16);
        p.drawPolyline(QPolygonF({QPointF(2.5, 9.5), QPointF(4.6, 13), QPointF(7.5, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        break;
    case Icon::HangUp: {
        QPainterPath path(QPointF(3, 14.5));
        path.cubicTo(QPointF(8, 8.5), QPointF(16, 8.5), QPointF(21, 14.5));
        path.lineTo(QPointF(18, 17));
        path.lineTo(QPointF(15.5, 13.8));
        path.cubicTo(QPointF(13, 12.8), QPointF(11, 12.8), QPointF(8.5, 13.8));
        path.lineTo(QPointF(6, 17));
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    }
}

} // namespace

void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    drawShape(painter, icon, color);
    painter.restore();
}

QIcon paintedIcon(int size, const std::function<void(QPainter &)> &paint)
{
    QIcon result;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon makeIcon(Icon icon, const QColor &color, int size)
{
    return paintedIcon(size, [&](QPainter &painter) {
        paintIcon(painter, icon, QRectF(0, 0, size, size), color);
    });
}
