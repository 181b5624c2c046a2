/*
 * Builds widget pages inside a full-size window, renders each to PNG at two sizes and checks the
 * picture. The pages are a catalogue of blocks, a reading built from a fixed JSON sample and the
 * birth-details form with its dialogs. Gallery::shoot builds fresh content for each size, lets an
 * optional hook act on the shown window, then hands the saved file to check. check reloads the PNG
 * and tests the page's darkness, ink under each shown label and that no field label covers its
 * example value. FormGallery reuses render and check but gives each size its own test environment
 * and People store, and deletes leftover dialogs before the window goes. The fixture constructor
 * sets the theme and English texts before each test.
 */
#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "screens/screen_support.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "ui/city_list.h"
#include "ui/coords_dialog.h"
#include "ui/dates.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"
#include "ui/view.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_widgets;

// Renders every block, a sample reading and the birth-details form to build/screenshots/
// in the dark theme, for people to look at. The checks catch what a user would notice at
// once: a light or blank page, a text that is not painted, a field label on top of the
// field's example value; the finer looking is done by eye.
namespace {

// Every shot is taken at both sizes, and the size becomes part of the file name, e.g.
// "blocks_1280x720" and "blocks_600x900".
const QSize kWide(1280, 720);
const QSize kTall(600, 900);

// Weighted sum of the colour's channels, each in 0..1, so the result is also in 0..1; green weighs
// most and blue least.
double luminance(const QColor &c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Samples every fourth pixel in each direction, so a 1280x720 picture averages 320 × 180 = 57,600
// samples. An image with no pixels gives 0 instead of dividing by zero.
double meanLuminance(const QImage &image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            sum += luminance(image.pixelColor(x, y));
            ++n;
        }
    return n ? sum / n : 0;
}

// The texts to look for: those of the open dialog when there is one (the page under it is
// dimmed), otherwise every label of the window that is not scrolled or clipped away.
QList<QLabel *> shownLabels(QWidget *window)
{
    // A visible HudDialog replaces the window as the place to search; if several are visible, the
    // last one found wins.
    QWidget *top = window;
    for (auto *dialog : window->findChildren<HudDialog *>())
        if (dialog->isVisible())
            top = dialog;
    // Keeps visible, non-blank labels whose visible region's bounding box is the whole label. A
    // label partly scrolled out or clipped is left out, because check looks for ink over its full
    // rectangle.
    QList<QLabel *> labels;
    for (auto *label : top->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().trimmed().isEmpty() &&
            label->visibleRegion().boundingRect() == label->rect())
            labels << label;
    return labels;
}

// Where an empty line edit draws its example value, in the window's coordinates.
QRect placeholderRect(QWidget *window, const QLineEdit &edit)
{
    // The cursor of the empty text sits where the example value starts.
    const QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The width is that of the placeholder text in the edit's own font; the height comes from the
    // cursor rectangle.
    const int width = edit.fontMetrics().horizontalAdvance(edit.placeholderText());
    // Mapped into window coordinates so it can be compared with the frame's label rectangle, which
    // check maps the same way.
    return QRect(edit.mapTo(window, cursor.topLeft()), QSize(width, cursor.height()));
}

// A coroutine that finishes at once with the given value, so a ReadingView loader can hand over
// fixed data without a server.
QCoro::Task<Reading> ready(Reading value)
{
    co_return value;
}

// Raw JSON read by buildSample through JsonView: a fractional score (72.456), four periods with
// four bands and five tags.
const char *kSample = R"({
  "date": "2026-03-01", "city": "Ujjain",
  "tithi": {"name": "Shukla Dwitiya", "ends": "21:14"},
  "nakshatra": {"name": "Rohini", "ends": "11:02"},
  "yoga": "Siddhi", "karana": "Kaulava", "vara": "Ravivara",
  "sunrise": "06:41", "sunset": "18:22",
  "scores": [{"name": "Day quality", "score": 72.456}, {"name": "Travel", "score": 41},
             {"name": "New work", "score": 33.5}],
  "periods": [{"name": "Abhijit", "time": "12:08 – 12:55", "band": "green"},
              {"name": "Rahu kaal", "time": "16:54 – 18:22", "band": "red"},
              {"name": "Yamaganda", "time": "12:31 – 13:59", "band": "amber"},
              {"name": "Gulika", "time": "15:26 – 16:54", "band": "orange"}],
  "tags": ["Ravi yoga", "Amrit siddhi", "Dwipushkar", "Good for travel", "Avoid lending"],
  "notes": ["The Moon is exalted in Rohini, a calm and fertile day for starting things that should grow.",
            "Rahu kaal falls in the late afternoon; finish signing and payments before it begins."]
})";

// Adds the blocks to a CardsPage in order: stat cards, the "Today in" section, the scores and
// periods columns, the yogas tags, the notes and the disclaimer. Each value is read with text() or
// list() from `day`.
QWidget *buildSample(const JsonView &day)
{
    auto *page = new CardsPage;
    auto *stats = page->add(new Cols(200, 12));
    stats->add(new StatCard(QStringLiteral("Tithi"), day["tithi"].text("name"), Icon::Moon));
    stats->add(
        new StatCard(QStringLiteral("Nakshatra"), day["nakshatra"].text("name"), Icon::Stars));
    stats->add(new StatCard(QStringLiteral("Sunrise"), day.text("sunrise"), Icon::Sun));

    auto *today =
        page->add(new SectionCard(QStringLiteral("Today in ") + day.text("city"), Icon::Sun));
    today->add(new KV(QStringLiteral("Tithi"),
                      day["tithi"].text("name") + " · till " + day["tithi"].text("ends")));
    today->add(new KV(QStringLiteral("Nakshatra"), day["nakshatra"].text("name")));
    today->add(new KV(QStringLiteral("Yoga"), day.text("yoga"), Theme::bandColor("green")));
    today->add(new KV(QStringLiteral("Karana"), day.text("karana")));
    today->add(new KV(QStringLiteral("Sunrise / sunset"),
                      day.text("sunrise") + " / " + day.text("sunset")));

    auto *cols = page->add(new Cols(340, 14));
    auto *scores = cols->add(new SectionCard(QStringLiteral("Scores"), Icon::Stars));
    for (const auto &score : day.list("scores"))
        scores->add(new ScoreBar(score["score"], 100, score.text("name")));
    auto *periods = cols->add(new SectionCard(QStringLiteral("Good and bad periods"), Icon::Clock));
    for (const auto &p : day.list("periods"))
        periods->add(new KV(p.text("name"), p.text("time"), Theme::bandColor(p.text("band"))));
    // A fixed fraction, not taken from the reading.
    periods->add(new ProgressRow(0.62));

    auto *yogas = page->add(new SectionCard(QStringLiteral("Special yogas"), Icon::Grid));
    auto *row = yogas->add(new FlowRow);
    // Tags take band names by index modulo 5, so a sixth tag would take "green" again; the five
    // sample tags use each name once.
    const char *bands[] = {"green", "lime", "amber", "orange", "rose"};
    int i = 0;
    for (const auto &tag : day.list("tags"))
        row->add(new Tag(tag.text(), Theme::bandColor(QString::fromLatin1(bands[i++ % 5]))));
    auto *notes = page->add(new SectionCard(QStringLiteral("Notes"), Icon::Info));
    notes->add(new Paras(day.list("notes")));
    page->add(new Disclaimer(QStringLiteral("Something went wrong.")));
    return page;
}

// One of each block kind, with inputs that test layout: a long stat label, a key and a value that
// both wrap, and buttons in a section header.
QWidget *buildAllBlocks()
{
    auto *page = new CardsPage;
    page->add(new OfflineNote);
    auto *cards = page->add(new Cols(220, 12));
    cards->add(new StatCard(QStringLiteral("Lagna"), QStringLiteral("Vrishabha"), Icon::Grid));
    cards->add(new StatCard(QStringLiteral("Moon sign"), QStringLiteral("Karka"), Icon::Moon));
    cards->add(new StatCard(QStringLiteral("Dasha"), QStringLiteral("Shukra–Rahu"), Icon::Stars));
    cards->add(new StatCard(QStringLiteral("A very long statistic label"), QStringLiteral("42"),
                            Icon::Heart));
    auto *section =
        page->add(new SectionCard(QStringLiteral("Key facts"), Icon::Info,
                                  makeButton(QStringLiteral("Details"), ButtonKind::Text)));
    section->add(new KV(QStringLiteral("Name"), QStringLiteral("Asha Rao")));
    section->add(new KV(QStringLiteral("Born"),
                        fmtDob(QStringLiteral("1990-01-05")) + QStringLiteral(" 07:05")));
    section->add(
        new KV(QStringLiteral("A key that wraps onto two lines"),
               QStringLiteral("A value long enough to wrap: the blocks keep the key column at "
                              "130 pixels and give the rest of the row to the value."),
               Theme::bandColor("lime")));
    auto *scores = page->add(new SectionCard(QStringLiteral("Score bars"), Icon::Stars));
    // Each score is parsed from a string, so ScoreBar gets a JSON number: whole, fractional, and
    // 150, above the maximum of 100 passed to every bar.
    for (const char *score : {"66", "65.9", "39.9", "150"}) {
        const Json value = Json::parse(score);
        scores->add(new ScoreBar(JsonView(value), 100, QStringLiteral("Score ") + score));
    }
    auto *bars = page->add(new SectionCard(QStringLiteral("Progress"), Icon::Sun));
    // The last row passes an empty band name to bandColor.
    for (const auto &[v, band] :
         {std::pair{0.15, "rose"}, {0.5, "amber"}, {0.8, "green"}, {1.0, ""}})
        bars->add(new ProgressRow(v, Theme::bandColor(QString::fromLatin1(band))));
    auto *tags = page->add(new SectionCard(QStringLiteral("Tags"), Icon::Grid));
    auto *row = tags->add(new FlowRow);
    // "other" is a name outside the band list used elsewhere in this file.
    for (const char *band : {"emerald", "lime", "amber", "orange", "rose", "other"})
        row->add(new Tag(QString::fromLatin1(band), Theme::bandColor(QString::fromLatin1(band))));
    auto *buttons = tags->add(new FlowRow);
    buttons->add(makeButton(QStringLiteral("Filled"), ButtonKind::Filled, Icon::Check));
    buttons->add(makeButton(QStringLiteral("Outlined"), ButtonKind::Outlined, Icon::Calendar));
    buttons->add(makeButton(QStringLiteral("Text"), ButtonKind::Text));
    page->add(new EmptyState(Icon::CloudOff, QStringLiteral("Nothing saved yet.")));
    page->add(new Disclaimer(QStringLiteral("Readings are for guidance only.")));
    return page;
}

class Gallery : public testing::Test
{
protected:
    // The catalogue is loaded only if the file opens; otherwise nothing is loaded and no error is
    // raised. The wait on setLang makes every shot use English texts.
    Gallery()
    {
        Theme::ensureHudTheme();
        QFile catalog(catalogPath());
        if (catalog.open(QIODevice::ReadOnly))
            loadCatalog(catalog.readAll());
        QCoro::waitFor(setLang(QStringLiteral("en")));
    }

    // A window with the HUD background under `content`, rendered at both sizes.
    void shoot(const QString &name, const std::function<QWidget *()> &content,
               const std::function<void(QWidget &)> &before = {})
    {
        // The window is local to each pass and takes the HudBackground and its content with it
        // when the pass ends, so content() must build new widgets each time.
        for (const QSize size : {kWide, kTall}) {
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new HudBackground(content()));
            window.resize(size);
            window.show();
            // The hook runs only once the window is visible; processEvents afterwards lets the
            // layout and painting it caused finish before the render.
            waitUntil([&] { return window.isVisible(); });
            if (before)
                before(window);
            QApplication::processEvents();
            check(&window, render(&window, name, size));
        }
    }

    // Returns the path renderToPng wrote, which check then reads back.
    static QString render(QWidget *window, const QString &name, QSize size)
    {
        return renderToPng(
            window, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
    }

    static void check(QWidget *window, const QString &path)
    {
        // Reading the saved file means the checks see exactly the picture that was written.
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        // Mean luminance on the 0..1 scale from meanLuminance.
        EXPECT_LT(meanLuminance(image), 0.2) << path.toStdString(); // a dark page, not grey
        const QList<QLabel *> labels = shownLabels(window);
        EXPECT_FALSE(labels.isEmpty()) << path.toStdString();
        for (const QLabel *label : labels)
            EXPECT_TRUE(hasInk(image, QRect(label->mapTo(window, QPoint()), label->size())))
                << path.toStdString() << ": \"" << label->text().toStdString() << "\" not painted";
        // Only visible frames with an empty QLineEdit that has an example value can show a
        // collision; every other frame is skipped.
        for (const FieldFrame *frame : window->findChildren<FieldFrame *>()) {
            const auto *edit = qobject_cast<QLineEdit *>(frame->control());
            if (!frame->isVisible() || !edit || !edit->text().isEmpty() ||
                edit->placeholderText().isEmpty())
                continue;
            // The frame's label rectangle, rounded outward to whole pixels and shifted into window
            // coordinates.
            const QRect label =
                frame->labelRect().toAlignedRect().translated(frame->mapTo(window, QPoint()));
            const QRect example = placeholderRect(window, *edit);
            EXPECT_FALSE(label.intersects(example))
                << path.toStdString() << ": \"" << frame->label().toStdString()
                << "\" covers its example value";
            // Both rectangles must also hold ink, so an undrawn label or example value cannot pass
            // the overlap test unnoticed.
            EXPECT_TRUE(hasInk(image, label)) << frame->label().toStdString();
            EXPECT_TRUE(hasInk(image, example)) << edit->placeholderText().toStdString();
        }
    }
};

TEST_F(Gallery, EveryBlock)
{
    shoot(QStringLiteral("blocks"), buildAllBlocks);
}

TEST_F(Gallery, SampleReadingPage)
{
    shoot(QStringLiteral("reading"), [] {
        return new ReadingView(
            [] {
                // The loader yields the parsed sample at once, so the view shows the built page
                // and no loading state.
                return ready(Reading{Json::parse(kSample), true});
            },
            buildSample);
    });
}

// The loader throws an ApiException with status 401, so the shot shows what ReadingView makes of a
// failed load; check still requires painted labels.
TEST_F(Gallery, ReadingErrorAndLoading)
{
    shoot(QStringLiteral("reading_error"), [] {
        return new ReadingView(
            []() -> QCoro::Task<Reading> {
                throw ApiException(401, QStringLiteral("Sign in again."));
            },
            buildSample);
    });
}

class FormGallery : public Gallery
{
protected:
    // Each size gets a fresh TestEnvironment, prefs and People store, so a save in one pass cannot
    // change the next. std::nullopt opens the form for a new person.
    void shootForm(const QString &name, std::optional<Person> person,
                   const std::function<void(PersonForm &)> &before = {})
    {
        for (const QSize size : {kWide, kTall}) {
            TestEnvironment env;
            auto prefs = env.makePrefs();
            People people(*prefs);
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *form = new PersonForm(people, person, QStringLiteral("New chart"));
            layout->addWidget(form);
            window.resize(size);
            window.show();
            waitUntil([&] { return window.isVisible(); });
            if (before)
                before(*form);
            QApplication::processEvents();
            check(&window, render(&window, name, size));
            // Dialogs opened by the hook are deleted before the window. findChild is asked again
            // after each delete until none is left.
            while (auto *dialog = window.findChild<HudDialog *>())
                delete dialog;
        }
    }
};

TEST_F(FormGallery, BirthDetailsForm)
{
    // save is called on a new, empty form, so the shot shows the form after saving empty input.
    shootForm(QStringLiteral("form_new"), std::nullopt, [](PersonForm &form) { form.save(); });
    // The time is stored unpadded as "7:5".
    shootForm(QStringLiteral("form_edit"),
              Person{"p1", "Asha Rao", "1990-01-05", "7:5", Place::cityPlace("Indore")});
}

TEST_F(FormGallery, Dialogs)
{
    const Person home{"p1", "Asha Rao", "1990-01-05", "07:05",
                      Place::coordinates(12.3456, 76.5432, 5.5, QStringLiteral("Home"))};
    shootForm(QStringLiteral("form_coords"), home, [](PersonForm &form) {
        // Picks the last of the picker's values: for a list of 3 the index is 2.
        form.placePicker()->choose(int(form.placePicker()->values().size()) - 1);
    });
    // A new place: empty number fields that show their example values.
    shootForm(QStringLiteral("form_coords_empty"), std::nullopt, [](PersonForm &form) {
        form.placePicker()->choose(int(form.placePicker()->values().size()) - 1);
    });
    // chooseDate opens the date dialog that the shot captures.
    shootForm(QStringLiteral("form_date"), home, [](PersonForm &form) { form.chooseDate(); });
    shootForm(QStringLiteral("form_calendar"), home, [](PersonForm &form) {
        form.chooseDate();
        // The open DatePickerDialog is found under the form's window and switched to its calendar.
        form.window()->findChild<DatePickerDialog *>()->showCalendar(true);
    });
    // chooseTime opens the time dialog for the shot.
    shootForm(QStringLiteral("form_time"), home, [](PersonForm &form) { form.chooseTime(); });
}

} // namespace
