#include "theme.h"

namespace Theme {

const Colors &darkColors()
{
    static const Colors dark;
    return dark;
}

const Colors &lightColors()
{
    static const Colors light = [] {
        Colors c;
        c.dark = false;
        const QColor gold = QColor::fromRgba(kGold);
        c.accent = QColor::fromRgbF(gold.redF() * 0.55f, gold.greenF() * 0.55f,
                                    gold.blueF() * 0.55f);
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
        return c;
    }();
    return light;
}

const Colors &colors()
{
    return darkColors(); // the app always runs in the dark theme
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace Theme
