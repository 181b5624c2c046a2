#pragma once

#include "store/person.h"
#include "ui/dates.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class FieldFrame;
class PageBar;
class PlacePicker;
class QLabel;
class QLineEdit;
class QPushButton;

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

signals:
    void saved(const Person &person);

private:
    void retranslate();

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
};

// Pushes the form as a full screen and completes with the saved person, or none when the
// user leaves with the back button.
QCoro::Task<std::optional<Person>>
editPerson(People &people, QWidget *from, std::optional<Person> person = std::nullopt,
           QString englishTitle = QStringLiteral("Birth details"));
