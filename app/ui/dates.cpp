#include "ui/dates.h"

#include "i18n/i18n.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

PickerTexts translatedPickerTexts(const QString &title)
{
    PickerTexts texts;
    texts.title = title;
    for (QString *text : {&texts.ok, &texts.cancel, &texts.invalid, &texts.noSuchDay,
                          &texts.outOfRange, &texts.fieldLabel, &texts.toCalendar, &texts.toInput})
        *text = t(*text); // the defaults are the English keys
    return texts;
}

namespace {

// English names from Sunday, the first column of a calendar.
static_assert(kFirstDayOfWeek == Qt::Sunday, "the calendars' header starts with this table");
constexpr const char *kWeekdays[][2] = {
    {"Sunday", "Sun"},   {"Monday", "Mon"}, {"Tuesday", "Tue"},  {"Wednesday", "Wed"},
    {"Thursday", "Thu"}, {"Friday", "Fri"}, {"Saturday", "Sat"},
};

} // namespace

QCoro::Task<std::optional<QString>> chooseDay(QWidget *anchor, QString shown)
{
    const PickerTexts texts = translatedPickerTexts(t("Choose a date"));
    auto pending = pickDate(anchor, QDate::fromString(shown, Qt::ISODate), QDate(1900, 1, 1),
                            QDate(2100, 1, 1), texts);
    const auto chosen = co_await pending;
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toString(Qt::ISODate);
}

QString shiftDay(const QString &date, int days)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    return day.isValid() ? day.addDays(days).toString(Qt::ISODate) : date;
}

namespace {
// "Sun" is also the planet's name in the catalog: the weekday has a key of its own, which
// English shows as "Sun".
QString translatedAbbreviation(const char *abbreviation)
{
    if (qstrcmp(abbreviation, "Sun") != 0)
        return t(QString::fromLatin1(abbreviation));
    const QString key = QStringLiteral("Sun (weekday)");
    const QString day = t(key);
    return day == key ? QStringLiteral("Sun") : day;
}
} // namespace

QString weekdayAbbreviation(const QDate &date)
{
    return weekdayAbbreviations().value(date.dayOfWeek() % 7); // Monday 1 … Sunday 7
}

QStringList weekdayAbbreviations()
{
    QStringList list;
    for (const auto &[full, abbreviation] : kWeekdays)
        list << translatedAbbreviation(abbreviation);
    return list;
}

QString shortWeekday(const QString &weekday)
{
    for (const auto &[full, abbreviation] : kWeekdays)
        if (weekday == QLatin1String(full))
            return translatedAbbreviation(abbreviation);
    return t(weekday);
}

QString fmtDob(const QString &text)
{
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid() && text.size() > 10 && text.at(10) == u'T') {
        // A date-time: its date as written, whatever its zone.
        if (QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
            date = QDate::fromString(text.left(10), Qt::ISODate);
    }
    if (!date.isValid())
        return text;
    return twoDigits(date.day()) + u'-' + twoDigits(date.month()) + u'-' +
           QString::number(date.year());
}

QString fmtDatesIn(const QString &text)
{
    // Digits on either side make it part of a longer number, not a date.
    static const QRegularExpression isoDate(
        QStringLiteral(R"((?<!\d)(\d{4})-(\d{2})-(\d{2})(?!\d))"));
    QString out;
    qsizetype from = 0;
    for (auto it = isoDate.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt());
        if (!date.isValid())
            continue;
        out += text.mid(from, match.capturedStart() - from) + match.captured(3) + u'-' +
               match.captured(2) + u'-' + match.captured(1);
        from = match.capturedEnd();
    }
    return out + text.mid(from);
}

QString TimeOfDay::text() const
{
    return twoDigits(hour) + u':' + twoDigits(minute);
}

TimeOfDay timeOfDay(const QString &text)
{
    const QStringList parts = text.split(u':');
    TimeOfDay time;
    bool ok = false;
    const int hour = parts.value(0).trimmed().toInt(&ok);
    if (ok && hour >= 0 && hour <= 23)
        time.hour = hour;
    if (parts.size() > 1) {
        const int minute = parts.at(1).trimmed().toInt(&ok);
        if (ok && minute >= 0 && minute <= 59)
            time.minute = minute;
    }
    return time;
}
