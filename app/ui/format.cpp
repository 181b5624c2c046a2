#include "ui/format.h"

QString dash()
{
    return QStringLiteral("—");
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? dash() : text;
}
