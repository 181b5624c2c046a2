#include "ui/format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString dash()
{
    return QStringLiteral("—");
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? dash() : text;
}

QString fmtNum(double value, int digits)
{
    // Rounded the way it is written: with exactly `digits` decimals, read back.
    const double rounded = QString::number(value, 'f', std::max(0, digits)).toDouble();
    if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'g', QLocale::FloatingPointShortest);
}

QString fmtNum(const JsonView &value, int digits)
{
    if (const auto number = value.number())
        return fmtNum(*number, digits);
    return value.isNull() ? dash() : value.text();
}
