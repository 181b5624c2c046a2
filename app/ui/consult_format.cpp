#include "ui/consult_format.h"

#include "i18n/i18n.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

QString rupees(double value)
{
    if (!std::isfinite(value))
        value = 0;
    const bool whole = std::trunc(value) == value;
    return QStringLiteral("₹") + QString::number(value, 'f', whole ? 0 : 2);
}

QString rupees(const JsonView &value)
{
    if (const auto number = value.number())
        return rupees(*number);
    bool ok = false;
    const double parsed = value.text().trimmed().toDouble(&ok);
    return rupees(ok ? parsed : 0);
}

QString fmtIst(const QString &stamp)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString text = stamp;
    if (!text.endsWith(QLatin1Char('Z')) && !text.contains(QLatin1Char('+')))
        text += QLatin1Char('Z');
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return stamp;
    const QDateTime ist = parsed.toUTC().addSecs(19800);
    const QDate day = ist.date();
    const QTime time = ist.time();
    return QStringLiteral("%1 %2 %3, %4:%5")
        .arg(day.day())
        .arg(t(QString::fromLatin1(kMonths[day.month() - 1])))
        .arg(day.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString minutesFor(double balance, double rate)
{
    if (!(rate > 0))
        return QStringLiteral("∞");
    return QString::number(static_cast<long long>(std::floor(balance / rate)));
}
