#pragma once

#include "toolkit/date_time_picker.h"

#include "store/person.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AstroService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class FieldFrame;

// The city names every place picker offers, shared for the whole run: the built-in list
// until the server's list replaces it.
class CityList : public QObject
{
    Q_OBJECT
public:
    static const QStringList &builtIn();
    const QStringList &names() const { return _names; }
    void setNames(const QStringList &names);

signals:
    void changed();

private:
    QStringList _names = builtIn();
};
CityList &cities();

// The date and time pickers' texts in the interface language, under the given title.
PickerTexts translatedPickerTexts(const QString &title);

// Replaces the shared city list with the server's; an empty list or a failure keeps it.
QCoro::Task<> loadCities(AstroService &service);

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

// A drop-down of the shared cities with a last entry for any place by coordinates.
class PlacePicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kOther = "__other__";

    PlacePicker(const Place &place, std::function<void(const Place &)> onChanged,
                const QString &englishLabel, QWidget *parent = nullptr);
    void setPlace(const Place &place);
    const Place &place() const { return _place; }
    QComboBox *combo() const { return _combo; }
    // The items' values (city names and kOther) and their texts, in order.
    QStringList values() const;
    QStringList texts() const;
    // What choosing the item at `index` does (opens the coordinates dialog for kOther).
    QCoro::Task<> choose(int index);

private:
    void rebuild();
    void retranslate();

    Place _place;
    std::function<void(const Place &)> _onChanged;
    QString _label;
    FieldFrame *_frame;
    QComboBox *_combo;
};

// The coordinates dialog: any place by latitude, longitude and time zone.
class CoordsDialog;
QCoro::Task<std::optional<Place>> askCoords(QWidget *anchor, Place place);

// Validates the three numbers of the coordinates dialog (texts with blanks around allowed).
std::optional<Place> coordsPlace(const QString &name, const QString &lat, const QString &lon,
                                 const QString &tz);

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
    QLabel *_titleLabel;
    QLineEdit *_name;
    FieldFrame *_nameFrame;
    QPushButton *_dateButton;
    QPushButton *_timeButton;
    QLabel *_hint;
    PlacePicker *_picker;
    QLabel *_errorLabel;
    QPushButton *_save;
    QString _lastName;
};

// Pushes the form as a full screen and completes with the saved person, or none when the
// user leaves with the back button.
QCoro::Task<std::optional<Person>>
editPerson(People &people, QWidget *from, std::optional<Person> person = std::nullopt,
           QString englishTitle = QStringLiteral("Birth details"));
