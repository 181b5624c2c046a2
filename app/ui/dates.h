#pragma once

#include "toolkit/date_time_picker.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QDate;
class QWidget;

// A number as two digits with a leading zero (7 → "07").
QString twoDigits(int value);

// The date and time pickers' texts in the interface language, under the given title.
PickerTexts translatedPickerTexts(const QString &title);

// Asks for a day from 1900 to 2100 under "Choose a date", starting at `shown` (YYYY-MM-DD);
// the chosen day as YYYY-MM-DD, none when the user cancels.
QCoro::Task<std::optional<QString>> chooseDay(QWidget *anchor, QString shown);

// A YYYY-MM-DD day moved by whole days; a text that is not a date stays as it is.
QString shiftDay(const QString &date, int days);

// "Sun" … "Sat" in the interface language: of a date, and from Sunday on for a calendar's
// header.
QString weekdayAbbreviation(const QDate &date);
QStringList weekdayAbbreviations();
// A weekday's English name shortened and translated ("Monday" → "Mon"); any other text as
// it is translated.
QString shortWeekday(const QString &weekday);

// A stored date (YYYY-MM-DD or an ISO date-time) as DD-MM-YYYY; other texts unchanged.
QString fmtDob(const QString &text);
// Every real YYYY-MM-DD date inside a text as DD-MM-YYYY, the rest as written
// ("2026-04-14 09:32" → "14-04-2026 09:32").
QString fmtDatesIn(const QString &text);

// Hour and minute of "H:M": an hour that is not a number (or not 0…23) is 12, a minute that
// is missing or not a number (or not 0…59) is 0.
struct TimeOfDay
{
    int hour = 12;
    int minute = 0;
    QString text() const; // HH:MM
};
TimeOfDay timeOfDay(const QString &text);
