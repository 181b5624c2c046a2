#pragma once

#include "store/person.h"
#include "ui/dates.h"

#include "platform/json_view.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AstroService;
class BirthTimeStrip;
class FieldFrame;
class PageBar;
class PlacePicker;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The Kundli answer for the details typed so far, whose birth-time strip the form shows
// while the time is edited; none when it cannot be had.
using BirthTimeCheck = std::function<QCoro::Task<std::optional<Json>>(Person)>;

// The check that asks the engine for the Kundli of the details typed.
BirthTimeCheck kundliBirthTimeCheck(AstroService &service);

// The birth-details form. It stores nothing: "Save" hands the person to whoever opened it.
class PersonForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    PersonForm(People &people, std::optional<Person> person, const QString &englishTitle,
               QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return _name; }
    QPushButton *dateButton() const { return _dateButton; }
    QPushButton *timeButton() const { return _timeButton; }
    QPushButton *saveButton() const { return _save; }
    PlacePicker *placePicker() const { return _picker; }
    std::optional<QDate> date() const { return _date; }
    TimeOfDay time() const { return _time; }
    const Place &place() const { return _place; }
    QString errorText() const;

    void setDate(std::optional<QDate> date);
    void setTime(TimeOfDay time);
    void setPlace(const Place &place);
    QCoro::Task<> chooseDate();
    QCoro::Task<> chooseTime();
    // Checks the form; with a date it announces the person and leaves.
    void save();
    // Leaves without a person.
    void leave();
    // With a check, a strip under the time says how long the chart of the details holds.
    void setBirthTimeCheck(BirthTimeCheck check);
    BirthTimeStrip *birthTimeStrip() const { return _strip; }

signals:
    void saved(const Person &person);

private:
    void retranslate();
    void scheduleBirthTimeCheck();
    QCoro::Task<> checkBirthTime();

    People &_people;
    std::optional<Person> _person;
    QString _title;
    std::optional<QDate> _date;
    TimeOfDay _time;
    Place _place;
    QString _error; // English
    PageBar *_bar;
    QLineEdit *_name;
    FieldFrame *_nameFrame;
    QPushButton *_dateButton;
    QPushButton *_timeButton;
    QLabel *_hint;
    PlacePicker *_picker;
    QLabel *_errorLabel;
    QPushButton *_save;
    BirthTimeCheck _check;
    QTimer *_checkTimer = nullptr;
    QVBoxLayout *_stripSlot = nullptr;
    BirthTimeStrip *_strip = nullptr; // a child of the form
    int _checks = 0; // the newest check's number: an older answer arriving late is dropped
};

// Pushes the form as a full screen and completes with the saved person, or none when the
// user leaves with the back button.
QCoro::Task<std::optional<Person>>
editPerson(People &people, QWidget *from, std::optional<Person> person = std::nullopt,
           QString englishTitle = QStringLiteral("Birth details"), BirthTimeCheck check = {});
