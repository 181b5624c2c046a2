#pragma once

#include "toolkit/hud_dialog.h"

#include <QDate>
#include <QTime>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The texts of the pickers, translated by the caller.
struct PickerTexts
{
    QString title;
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
    QString invalid = QStringLiteral("Enter the date as DD-MM-YYYY, for example 05-01-1990.");
    QString noSuchDay = QStringLiteral("There is no such day. Enter the date as DD-MM-YYYY.");
    // %1 and %2: the first and last dates allowed, as DD-MM-YYYY
    QString outOfRange = QStringLiteral("Choose a date from %1 to %2.");
    QString fieldLabel = QStringLiteral("Enter date");
    QString toCalendar = QStringLiteral("Switch to calendar");
    QString toInput = QStringLiteral("Switch to input");
};

// The one rule for the app's month grids: weeks start on Sunday.
inline constexpr Qt::DayOfWeek kFirstDayOfWeek = Qt::Sunday;

// A date picker that opens on typed entry (DD-MM-YYYY) with the calendar one click away.
class DatePickerDialog : public HudDialog
{
    Q_OBJECT
public:
    DatePickerDialog(QWidget *anchor, QDate initial, QDate first, QDate last,
                     const PickerTexts &texts);

    QLineEdit *entry() const { return _entry; }
    QCalendarWidget *calendar() const { return _calendar; }
    QToolButton *modeButton() const { return _mode; }
    bool calendarShown() const;
    void showCalendar(bool shown);
    // The date in the field or calendar, when valid and within range.
    std::optional<QDate> chosen() const;
    void confirm();
    QString errorText() const;

    static std::optional<QDate> parseTyped(const QString &text);

private:
    void showError(const QString &text);

    QDate _initial;
    QDate _first;
    QDate _last;
    PickerTexts _texts;
    QLineEdit *_entry;
    QCalendarWidget *_calendar;
    QWidget *_entryPage;
    QToolButton *_mode;
    QLabel *_error;
    std::optional<QDate> _result;

public:
    std::optional<QDate> result() const { return _result; }
};

// A time picker on a 24-hour clock whatever the system's setting.
class TimePickerDialog : public HudDialog
{
    Q_OBJECT
public:
    TimePickerDialog(QWidget *anchor, QTime initial, const PickerTexts &texts);
    QSpinBox *hours() const { return _hours; }
    QSpinBox *minutes() const { return _minutes; }
    QTime chosen() const;

private:
    QSpinBox *_hours;
    QSpinBox *_minutes;
};

// Both complete with none when the picker is cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *anchor, QDate initial, QDate first, QDate last,
                                           PickerTexts texts);
QCoro::Task<std::optional<QTime>> pickTime(QWidget *anchor, QTime initial, PickerTexts texts);
