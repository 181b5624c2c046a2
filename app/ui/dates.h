#pragma once

#include "toolkit/date_time_picker.h"

#include <QString>

// A number as two digits with a leading zero (7 → "07").
QString twoDigits(int value);

// The date and time pickers' texts in the interface language, under the given title.
PickerTexts translatedPickerTexts(const QString &title);

// A stored date (YYYY-MM-DD or an ISO date-time) as DD-MM-YYYY; other texts unchanged.
QString fmtDob(const QString &text);

// Hour and minute of "H:M": an hour that is not a number (or not 0…23) is 12, a minute that
// is missing or not a number (or not 0…59) is 0.
struct TimeOfDay
{
    int hour = 12;
    int minute = 0;
    QString text() const; // HH:MM
};
TimeOfDay timeOfDay(const QString &text);
