/*
 * Tests the birth-details form and its helpers. The helpers are day-first display of stored dates,
 * lenient time reading and coordinate validation. The form tests exercise the place picker, the
 * coordinates dialog, the date and time pickers, the navigator flow and place search against a
 * fake server. A dialog is driven by starting a coroutine, finding the dialog among the window's
 * children, clicking or rejecting it, then awaiting the coroutine. Tests wait for each dialog to
 * disappear before opening the next, so a lookup never finds the old one. The Form fixture
 * restores the shared city list afterwards because cities() outlives each test.
 */
#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/prefs_store.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/navigator.h"
#include "ui/city_list.h"
#include "ui/coords_dialog.h"
#include "ui/dates.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// A stored date is ISO year-first, and any time and offset after it are dropped. Anything that is
// not a real date, including text already day-first, is shown as stored.
TEST(FmtDob, ShowsStoredDatesDayFirst)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2001-12-31", "31-12-2001"},
        {"1990-01-05", "05-01-1990"},
        {"0950-03-04", "04-03-950"}, // the year is not padded
        {"2001-12-31T23:30:00Z", "31-12-2001"},
        {"2001-12-31T23:30:00+05:30", "31-12-2001"},
        {"abc", "abc"},
        {"2001-02-30", "2001-02-30"},
        {"", ""},
        {"31-12-2001", "31-12-2001"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(fmtDob(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
}

// Each part falls back on its own: an unreadable or out-of-range hour becomes 12 and a bad minute
// becomes 0. So 25:10 gives 12:10, 23:60 gives 23:00, a bare 7 gives 07:00 and empty text gives
// noon.
TEST(TimeOfDay, ReadsLooseStoredTimes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"7:5", "07:05"},   {"06:45", "06:45"}, {"x:30", "12:30"},  {"7", "07:00"},
        {"07:xx", "07:00"}, {"", "12:00"},      {"25:10", "12:10"}, {"23:60", "23:00"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(timeOfDay(QString::fromUtf8(stored)).text(), QString::fromUtf8(shown)) << stored;
}

// Latitude within ±90, longitude within ±180 and zone within -12..14 are accepted, endpoints
// included. Surrounding spaces and a leading plus are allowed, while words, empty text, nan and
// inf are refused.
TEST(CoordsPlace, BoundsAreInclusive)
{
    struct Case
    {
        const char *lat, *lon, *tz;
        bool valid;
    };
    const Case cases[] = {
        {"90", "-180", "14", true},   {"-90", "180", "-12", true}, {" 12.5 ", "77.2", "5.5", true},
        {"90.01", "0", "5.5", false}, {"0", "180.5", "0", false},  {"0", "0", "-12.5", false},
        {"0", "0", "14.01", false},   {"abc", "0", "0", false},    {"", "0", "0", false},
        {"nan", "0", "0", false},     {"0", "inf", "0", false},    {"+45", "-0.5", "+5", true},
    };
    for (const auto &c : cases) {
        const auto place = coordsPlace(QStringLiteral("X"), c.lat, c.lon, c.tz);
        EXPECT_EQ(place.has_value(), c.valid) << c.lat << " " << c.lon << " " << c.tz;
    }
    // The name is trimmed. A blank name yields the label Other place and an empty city.
    const auto named = coordsPlace(QStringLiteral("  Home "), QStringLiteral("12.3456"),
                                   QStringLiteral("76.5432"), QStringLiteral("5.5"));
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, Place::coordinates(12.3456, 76.5432, 5.5, QStringLiteral("Home")));
    const auto unnamed = coordsPlace(QStringLiteral("  "), "1", "2", "3");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->label, QStringLiteral("Other place"));
    EXPECT_TRUE(unnamed->city.isEmpty());
}

class Form : public testing::Test
{
protected:
    // English is awaited before the window is shown, so every label compared below is the English
    // text.
    Form()
    {
        Theme::ensureHudTheme();
        QCoro::waitFor(setLang(QStringLiteral("en")));
        window.resize(600, 900);
        window.show();
    }
    // cities() is shared across tests. Restoring the built-in names and resetting it keeps one
    // test's changes from carrying into the next.
    ~Form() override
    {
        cities().setNames(CityList::builtIn());
        cities().reset();
    }

    // The form is parented to the window, which deletes it when the fixture ends.
    PersonForm *open(std::optional<Person> person)
    {
        auto *form =
            new PersonForm(people, std::move(person), QStringLiteral("Birth details"), &window);
        form->resize(window.size());
        form->show();
        return form;
    }
    // The connection exists only for this one save() call, so this relies on saved being emitted
    // inside it. An empty result means the save was refused.
    std::optional<Person> saveOf(PersonForm *form)
    {
        std::optional<Person> result;
        const auto connection =
            QObject::connect(form, &PersonForm::saved, form, [&](const Person &p) { result = p; });
        form->save();
        QObject::disconnect(connection);
        return result;
    }
    // Returns null once the dialog has closed and been deleted; tests poll this before opening the
    // next dialog.
    HudDialog *dialog() const { return window.findChild<HudDialog *>(); }

    // Members are built in declaration order, so people can hold a reference to *prefs. window is
    // destroyed first, taking the forms that use people with it.
    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    People people{*prefs};
    QWidget window;
};

// The loose stored time 7:5 shows and saves as 07:05, while the date is shown day-first but saved
// in its stored ISO form.
TEST_F(Form, LooseStoredTimeStartsAndSavesOnTwoDigits)
{
    const Person stored{"p1", "Asha", "1990-01-05", "7:5", Place::cityPlace("Pune")};
    auto *form = open(stored);
    EXPECT_EQ(form->timeButton()->text(), QStringLiteral("Time of birth: 07:05"));
    EXPECT_EQ(form->dateButton()->text(), QStringLiteral("Date of birth: 05-01-1990"));
    const auto saved = saveOf(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (Person{"p1", "Asha", "1990-01-05", "07:05", Place::cityPlace("Pune")}));
}

TEST_F(Form, NewPersonNeedsADateAndMayHaveNoName)
{
    // A new person starts at the stored panchang place and at 12:00, with no date.
    QCoro::waitFor(people.setPanchangPlace(Place::cityPlace("Ujjain")));
    auto *form = open(std::nullopt);
    EXPECT_EQ(form->dateButton()->text(), QStringLiteral("Date of birth"));
    EXPECT_EQ(form->timeButton()->text(), QStringLiteral("Time of birth: 12:00"));
    EXPECT_EQ(form->place(), Place::cityPlace("Ujjain"));
    // Save refuses until a date is chosen and shows why; setting the date clears the message at
    // once.
    EXPECT_FALSE(saveOf(form));
    EXPECT_EQ(form->errorText(), QStringLiteral("Choose the date of birth"));

    form->setDate(QDate(2001, 3, 9));
    EXPECT_TRUE(form->errorText().isEmpty()); // its cause is fixed before the next Save
    form->setTime(TimeOfDay{6, 7});
    // A blank name is allowed and saved as empty, and a new person still gets a non-empty id.
    form->nameEdit()->setText(QStringLiteral("   "));
    const auto saved = saveOf(form);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->name.isEmpty());
    EXPECT_FALSE(saved->id.isEmpty());
    EXPECT_EQ(saved->dob, QStringLiteral("2001-03-09"));
    EXPECT_EQ(saved->tob, QStringLiteral("06:07"));
    EXPECT_EQ(saved->place, Place::cityPlace("Ujjain"));
    EXPECT_TRUE(form->errorText().isEmpty());
}

TEST_F(Form, NameWordsStartWithCapitalsAsTyped)
{
    auto *form = open(std::nullopt);
    form->nameEdit()->setFocus();
    // Only letters at the start or after a space become capitals. Letters after a hyphen or an
    // apostrophe keep their typed case, and a letter typed at the very start is capitalised too.
    QTest::keyClicks(form->nameEdit(), QStringLiteral("asha  rao-singh d'souza"));
    EXPECT_EQ(form->nameEdit()->text(), QStringLiteral("Asha  Rao-singh D'souza"));
    form->nameEdit()->setCursorPosition(0);
    QTest::keyClicks(form->nameEdit(), QStringLiteral("x"));
    EXPECT_EQ(form->nameEdit()->text(), QStringLiteral("XAsha  Rao-singh D'souza"));
}

TEST_F(Form, PickerKeepsASavedCityThatLeftTheList)
{
    auto *form = open(Person{"p", "R", "1990-01-01", "12:00", Place::cityPlace("Indore")});
    PlacePicker *picker = form->placePicker();
    const QStringList values = picker->values();
    // The values are the 24 built-in names, then the saved city that is not among them, then the
    // Other entry.
    ASSERT_EQ(values.size(), 24 + 2);
    EXPECT_EQ(values.mid(0, 24), CityList::builtIn());
    EXPECT_EQ(values.at(24), QStringLiteral("Indore"));
    EXPECT_EQ(values.last(), QString::fromLatin1(PlacePicker::kOther));
    EXPECT_EQ(picker->combo()->currentText(), QStringLiteral("Indore"));
    EXPECT_EQ(picker->texts().last(), QStringLiteral("Other place (latitude / longitude)…"));

    // the server's list replaces the built-in one in every picker
    cities().setNames({"Indore", "Ujjain"});
    // A new list reaches a picker that is already open. Indore is now in the list, so no extra
    // entry is added.
    EXPECT_EQ(picker->values(), (QStringList{"Indore", "Ujjain", PlacePicker::kOther}));

    // choosing a city hands over its city place
    QCoro::waitFor(picker->choose(1));
    EXPECT_EQ(form->place(), Place::cityPlace("Ujjain"));
}

TEST_F(Form, CoordinatePlaceShowsItsLabelAndRoundedCoordinates)
{
    auto *form = open(Person{"p", "R", "1990-01-01", "12:00",
                             Place::coordinates(12.3456, 76.5432, 5.5, QStringLiteral("Home"))});
    PlacePicker *picker = form->placePicker();
    // A coordinate place adds no city entry: 24 built-ins plus Other, whose text shows the label
    // and coordinates rounded to two places (12.3456 gives 12.35).
    EXPECT_EQ(picker->values().size(), 25);
    EXPECT_EQ(picker->texts().last(), QStringLiteral("Home (12.35, 76.54)"));
    EXPECT_EQ(picker->combo()->currentData().toString(), QString::fromLatin1(PlacePicker::kOther));
    EXPECT_EQ(picker->shownText(), QStringLiteral("Home (12.35, 76.54)")); // it fits

    // a long label ends with an ellipsis in the field and keeps its whole text as a tooltip
    const QString whole = QStringLiteral("Kathmandu test with a long name (27.72, 85.32)");
    picker->setPlace(
        Place::coordinates(27.72, 85.32, 5.75, QStringLiteral("Kathmandu test with a long name")));
    // Narrowing the picker forces elision, and processEvents lets the new width apply before the
    // shown text is read.
    picker->setFixedWidth(260);
    QApplication::processEvents();
    EXPECT_EQ(picker->combo()->toolTip(), whole);
    EXPECT_TRUE(picker->shownText().endsWith(QChar(0x2026))) << picker->shownText().toStdString();
    EXPECT_LT(picker->shownText().size(), whole.size());
}

TEST_F(Form, CoordinatesDialogRefusesBadNumbersAndCancelChangesNothing)
{
    auto *form = open(Person{"p", "R", "1990-01-01", "12:00", Place::cityPlace("Delhi")});
    PlacePicker *picker = form->placePicker();
    const int other = int(picker->values().size()) - 1;

    // The dialog opens at once, and the returned task completes only after it closes.
    auto cancelled = picker->choose(other);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->title(), QStringLiteral("Other place"));
    QStringList fields;
    for (auto *edit : dialog()->findChildren<QLineEdit *>())
        fields << edit->text();
    // The fields are label, latitude, longitude and zone. Only the zone is preset, to 5.5, while
    // the current place is a city.
    EXPECT_EQ(fields, (QStringList{"", "", "", "5.5"}));
    ASSERT_TRUE(clickText(dialog(), QStringLiteral("Cancel")));
    QCoro::waitFor(std::move(cancelled));
    EXPECT_EQ(form->place(), Place::cityPlace("Delhi"));
    EXPECT_EQ(picker->combo()->currentText(), QStringLiteral("Delhi"));
    waitUntil([&] { return !dialog(); });

    auto chosen = picker->choose(other);
    HudDialog *coords = dialog();
    ASSERT_TRUE(coords);
    const auto edits = coords->findChildren<QLineEdit *>();
    ASSERT_EQ(edits.size(), 4);
    edits[0]->setText(QStringLiteral(" Home "));
    edits[1]->setText(QStringLiteral("90.01"));
    edits[2]->setText(QStringLiteral("-180"));
    edits[3]->setText(QStringLiteral("14"));
    // 90.01 is out of range, so the dialog stays open with its error. The boundary value 90 is
    // then accepted.
    ASSERT_TRUE(clickText(coords, QStringLiteral("Use this place")));
    EXPECT_FALSE(coords->isFinished());
    EXPECT_TRUE(visibleTexts(coords).contains(
        QStringLiteral("Enter a valid latitude, longitude and time zone")));
    edits[1]->setText(QStringLiteral("90"));
    ASSERT_TRUE(clickText(coords, QStringLiteral("Use this place")));
    QCoro::waitFor(std::move(chosen));
    EXPECT_EQ(form->place(), Place::coordinates(90, -180, 14, QStringLiteral("Home")));
    EXPECT_EQ(picker->texts().last(), QStringLiteral("Home (90.00, -180.00)"));
    waitUntil([&] { return !dialog(); });

    // reopened on a coordinate place, the fields start from it in their shortest form
    auto again = picker->choose(int(picker->values().size()) - 1);
    ASSERT_TRUE(dialog());
    fields.clear();
    for (auto *edit : dialog()->findChildren<QLineEdit *>())
        fields << edit->text();
    // Stored numbers come back without trailing zeros: 90, not 90.00.
    EXPECT_EQ(fields, (QStringList{"Home", "90", "-180", "14"}));
    dialog()->reject();
    QCoro::waitFor(std::move(again));
}

TEST_F(Form, DatePickerTakesTypedDatesWithinItsRange)
{
    // The clock is pinned so the expected upper bound is fixed: 01-03-2027 is one year after the
    // pinned 2026-03-01.
    TestEnvironment::pinClock(QDateTime(QDate(2026, 3, 1), QTime(6, 0), Qt::UTC));
    auto *form = open(std::nullopt);
    const char *range = "Choose a date from 01-01-1900 to 01-03-2027.";
    const char *shape = "Enter the date as DD-MM-YYYY, for example 05-01-1990.";
    const std::pair<const char *, const char *> cases[] = {
        {"31-12-1899", range},
        {"01-01-1900", nullptr},
        {"01-03-2027", nullptr},
        {"02-03-2027", range},
        {"31-02-2024", "There is no such day. Enter the date as DD-MM-YYYY."},
        {"1990-01-01", shape},
        {"5 Jan 1990", shape},
    };
    // Each case opens a new picker. A refused entry leaves the picker open with its error and is
    // then rejected, while an accepted entry updates the form's date.
    for (const auto &[typed, error] : cases) {
        auto choosing = form->chooseDate();
        auto *picker = window.findChild<DatePickerDialog *>();
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->calendarShown()); // typed entry first
        picker->entry()->setText(QString::fromUtf8(typed));
        ASSERT_TRUE(clickText(picker, QStringLiteral("OK")));
        if (error) {
            EXPECT_EQ(picker->errorText(), QString::fromUtf8(error)) << typed;
            // the calendar then opens on the date the form shows, not a leftover month
            if (form->date()) {
                picker->modeButton()->click();
                EXPECT_EQ(picker->calendar()->selectedDate(), *form->date()) << typed;
                EXPECT_EQ(picker->calendar()->monthShown(), form->date()->month()) << typed;
            }
            picker->reject();
        }
        QCoro::waitFor(std::move(choosing));
        if (!error) {
            EXPECT_EQ(form->date(), QDate::fromString(QString::fromUtf8(typed), "dd-MM-yyyy"))
                << typed;
        }
        waitUntil([&] { return !window.findChild<DatePickerDialog *>(); });
    }
    // 01-03-2027 was the last accepted entry, and the refused cases after it did not change it.
    EXPECT_EQ(form->date(), QDate(2027, 3, 1)); // refused and cancelled choices changed nothing
}

TEST_F(Form, CalendarIsOneClickAwayAndStartsAtTheChosenDate)
{
    auto *form = open(std::nullopt);
    auto choosing = form->chooseDate();
    auto *picker = window.findChild<DatePickerDialog *>();
    ASSERT_TRUE(picker);
    // With no date chosen yet, the entry starts at 01-01-1990.
    EXPECT_EQ(picker->entry()->text(), QStringLiteral("01-01-1990")); // no date yet
    picker->modeButton()->click();
    ASSERT_TRUE(picker->calendarShown());
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
    picker->calendar()->setSelectedDate(QDate(1985, 6, 15));
    ASSERT_TRUE(clickText(picker, QStringLiteral("OK")));
    QCoro::waitFor(std::move(choosing));
    EXPECT_EQ(form->date(), QDate(1985, 6, 15));
}

TEST_F(Form, TimePickerUsesATwentyFourHourClock)
{
    auto *form = open(Person{"p", "R", "1990-01-01", "18:30", Place::cityPlace("Delhi")});
    auto choosing = form->chooseTime();
    auto *picker = window.findChild<TimePickerDialog *>();
    ASSERT_TRUE(picker);
    // The hours start from the stored 18:30 and top out at 23, and minutes are shown with two
    // digits (5 as 05).
    EXPECT_EQ(picker->hours()->text(), QStringLiteral("18"));
    EXPECT_EQ(picker->hours()->maximum(), 23);
    picker->hours()->setValue(7);
    picker->minutes()->setValue(5);
    EXPECT_EQ(picker->minutes()->text(), QStringLiteral("05"));
    ASSERT_TRUE(clickText(picker, QStringLiteral("OK")));
    QCoro::waitFor(std::move(choosing));
    EXPECT_EQ(form->timeButton()->text(), QStringLiteral("Time of birth: 07:05"));

    waitUntil([&] { return !window.findChild<TimePickerDialog *>(); });
    // Cancelling the second picker must leave the time chosen in the first.
    auto cancelled = form->chooseTime();
    ASSERT_TRUE(clickText(window.findChild<TimePickerDialog *>(), QStringLiteral("Cancel")));
    QCoro::waitFor(std::move(cancelled));
    EXPECT_EQ(form->time().text(), QStringLiteral("07:05"));
}

TEST_F(Form, EditPersonPushesTheFormAndReturnsWhatWasSaved)
{
    Navigator navigator(&window);
    auto *root = new QWidget;
    // editPerson pushes the form above this root and pops it when it finishes, so the depth
    // returns to 0 after both save and back.
    navigator.setRoot(root);
    navigator.resize(window.size());
    navigator.show();

    const Person stored{"p9", "Ravi", "1988-07-15", "06:45", Place::cityPlace("Pune")};
    auto editing = editPerson(people, root, stored, QStringLiteral("New chart"));
    auto *form = qobject_cast<PersonForm *>(navigator.top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(visibleTexts(form).contains(QStringLiteral("New chart")));
    form->nameEdit()->setText(QStringLiteral("Ravi Kumar "));
    ASSERT_TRUE(clickText(form, QStringLiteral("Save")));
    const auto saved = QCoro::waitFor(std::move(editing));
    ASSERT_TRUE(saved);
    // The trailing space is trimmed, and only the name differs from the stored person.
    EXPECT_EQ(*saved, stored.copyWith(QStringLiteral("Ravi Kumar")));
    EXPECT_EQ(navigator.depth(), 0);

    auto leaving = editPerson(people, root);
    form = qobject_cast<PersonForm *>(navigator.top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(visibleTexts(form).contains(QStringLiteral("Birth details")));
    // The first QToolButton in the form acts as back; leaving without saving yields an empty
    // result.
    click(form->findChild<QToolButton *>());
    EXPECT_FALSE(QCoro::waitFor(std::move(leaving)));
    EXPECT_EQ(navigator.depth(), 0);
}

// Only the first two places carry coordinates and a zone, and only they are expected among the
// matches.
constexpr const char *kPlacesAnswer = R"({"places": [
    {"id": "1278974", "name": "Almora", "label": "Almora, Uttarakhand, India",
     "lat": 29.5971, "lon": 79.6591, "zone": "Asia/Kolkata"},
    {"id": "2522258", "name": "Almoradí", "label": "Almoradí, Valencia, Spain",
     "lat": 38.1088, "lon": -0.792, "zone": "Europe/Madrid"},
    {"id": "9", "label": "No coordinates"}]})";

TEST_F(Form, SearchOffersTheEnginesMatchesAndKeepsTheChosenPlaceWhole)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/places", 200, kPlacesAnswer);
    Api api(server.baseUrl());
    AstroService service(api, *prefs);
    // Routes the shared city search to the service, so the picker's queries reach the fake server.
    cities().setSearch(&window, [&service](QString typed) { return service.places(typed); });
    auto *form = open(Person{"p", "Asha", "1990-01-05", "07:05", Place::cityPlace("Delhi")});
    PlacePicker *picker = form->placePicker();

    // typing waits for a pause, then asks once for the whole word
    picker->searchField()->setFocus();
    QTest::keyClicks(picker->searchField(), QStringLiteral("Almora"));
    // Nothing is requested while keys are still arriving. One request with the whole word and the
    // language follows a pause.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(waitUntil([&] { return !picker->matches().isEmpty(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().param("q"), "Almora");
    EXPECT_EQ(server.requests().front().param("lang"), "en");
    EXPECT_EQ(picker->matches(),
              (QStringList{"Almora, Uttarakhand, India", "Almoradí, Valencia, Spain"}));
    EXPECT_TRUE(picker->completer()->popup()->isVisible());

    // Choosing a match sets an atlas place with the engine's id, label, coordinates and zone. The
    // combo shows the label with the id as its data, and the search field is then cleared.
    picker->chooseMatch(0);
    const Place almora = Place::atlasPlace("1278974", "Almora, Uttarakhand, India", 29.5971,
                                           79.6591, "Asia/Kolkata");
    EXPECT_EQ(form->place(), almora);
    EXPECT_EQ(picker->combo()->currentText(), almora.label);
    EXPECT_EQ(picker->combo()->currentData().toString(), "1278974");
    ASSERT_TRUE(waitUntil([&] { return picker->searchField()->text().isEmpty(); }));
    const auto saved = saveOf(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->place, almora);

    // with the engine gone, a search looks through the places already seen and the city list
    server.setReachable(false);
    QCoro::waitFor(picker->search(QStringLiteral("alm")));
    EXPECT_EQ(picker->matches(),
              (QStringList{"Almora, Uttarakhand, India", "Almoradí, Valencia, Spain"}));
    QCoro::waitFor(picker->search(QStringLiteral("Pu")));
    EXPECT_EQ(picker->matches(), QStringList{"Pune"});
    picker->chooseMatch(0);
    EXPECT_EQ(form->place(), Place::cityPlace("Pune"));
}

TEST_F(Form, OfflineSearchFindsThePlacesOfPeopleKeptHere)
{
    auto *form = open(std::nullopt);
    cities().remember(
        Place::atlasPlace("1262180", "Nagaur, Rajasthan, India", 27.2, 73.73, "Asia/Kolkata"));
    PlacePicker *picker = form->placePicker();
    // Matching starts at word beginnings across the remembered label and the city list. A match
    // may not start in the middle of a word, and blank input finds nothing.
    const std::pair<const char *, QStringList> cases[] = {
        {"naga", {"Nagaur, Rajasthan, India"}},          // a place used before
        {"raj", {"Nagaur, Rajasthan, India"}},           // its state
        {"nag", {"Nagaur, Rajasthan, India", "Nagpur"}}, // and the city list
        {"ur, r", {}},                                   // only whole words begin a match
        {"  ", {}},
    };
    for (const auto &[typed, expected] : cases) {
        QCoro::waitFor(picker->search(QString::fromUtf8(typed)));
        EXPECT_EQ(picker->matches(), expected) << typed;
    }
}

TEST(LoadCities, TakesTheServersListAndKeepsTheOldOneOtherwise)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    FakeServer server;
    Api api(server.baseUrl());
    AstroService service(api, *prefs);
    // Only a non-empty array under cities replaces the list, each element as text (7 becomes "7").
    // An empty array, a missing key or a non-array keeps the previous list, so the later cases
    // expect the first case's list.
    const std::pair<const char *, QStringList> cases[] = {
        {R"({"cities": ["Indore", 7, "Goa"]})", {"Indore", "7", "Goa"}},
        {R"({"cities": []})", {"Indore", "7", "Goa"}},
        {R"({"other": 1})", {"Indore", "7", "Goa"}},
        {R"({"cities": "Pune"})", {"Indore", "7", "Goa"}},
    };
    for (const auto &[answer, expected] : cases) {
        server.on("GET", "/api/v1/astro/meta", 200, answer);
        QCoro::waitFor(loadCities(service));
        EXPECT_EQ(cities().names(), expected) << answer;
    }
    // a failed call leaves the current list
    cities().setNames(CityList::builtIn());
    server.setReachable(false);
    // Waits for the service cache to be idle before and after the failing call, so that no earlier
    // answer or leftover work overlaps the check or outlives the test.
    QCoro::waitFor(service.cache().whenIdle());
    QCoro::waitFor(loadCities(service));
    EXPECT_EQ(cities().names(), CityList::builtIn());
    QCoro::waitFor(service.cache().whenIdle());
}

} // namespace
