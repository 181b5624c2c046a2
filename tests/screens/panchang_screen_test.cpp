#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/muhurta_screen.h"
#include "screens/panchang_calendar.h"
#include "screens/panchang_day.h"
#include "screens/panchang_screen.h"
#include "screens/panchang_timeline.h"
#include "screens/screen_support.h"
#include "store/person.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/navigator.h"
#include "ui/city_list.h"
#include "ui/common.h"
#include "ui/coords_dialog.h"
#include "ui/dates.h"
#include "ui/highlight_row.h"
#include "ui/hud.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"
#include "ui/view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

class PanchangBlocks : public testing::Test
{
protected:
    PanchangBlocks()
    {
        Theme::ensureHudTheme();
        QFile catalog(catalogPath());
        if (catalog.open(QIODevice::ReadOnly))
            loadCatalog(catalog.readAll());
    }
};

QStringList textsOf(const QWidget *widget)
{
    // visibleTexts skips widgets never shown; builders' widgets are checked before showing.
    QStringList texts;
    for (const auto *label : widget->findChildren<QLabel *>())
        texts << label->text();
    for (const auto *tag : widget->findChildren<Tag *>())
        texts << tag->text();
    for (const auto *glow : widget->findChildren<GlowLabel *>())
        texts << glow->text();
    return texts;
}

// The first widget the column lays out.
QWidget *firstBlock(QWidget *column)
{
    return column->layout()->itemAt(0)->widget();
}

// One notch of an ordinary mouse wheel, upwards, over the page.
void wheelUp(CardsPage *page)
{
    const QPointF at(50, 50);
    QWheelEvent event(at, page->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page->viewport(), &event);
}

} // namespace

TEST_F(PanchangBlocks, SpanOfListsTextAndNull)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"(["12:10", "12:51"])", "12:10 – 12:51"}, {R"(["12:10"])", "12:10"}, {R"([])", ""},
        {R"("after sunset")", "after sunset"},      {R"(null)", "—"},          {R"(42)", "42"},
    };
    for (const auto &[json, shown] : cases) {
        const Json value = Json::parse(json);
        EXPECT_EQ(panchangSpan(JsonView(value)), QString::fromUtf8(shown)) << json;
    }
    // An absent period reads as null.
    const Json day = Json::object();
    EXPECT_EQ(panchangSpan(JsonView(day)["rahu_kaal"]), QStringLiteral("—"));
}

TEST_F(PanchangBlocks, BandWordsOfThisScreen)
{
    const std::pair<const char *, QRgb> cases[] = {
        {"green", Theme::kMint},  {"amber", Theme::kAmber},  {"orange", Theme::kOrange},
        {"red", Theme::kRose},    {"emerald", Theme::kGold}, {"lime", Theme::kGold},
        {"yellow", Theme::kGold}, {"Green", Theme::kGold},   {"", Theme::kGold},
    };
    for (const auto &[word, rgb] : cases)
        EXPECT_EQ(panchangBand(QString::fromLatin1(word)).rgba(), rgb) << word;
}

TEST_F(PanchangBlocks, DayStartsWithRightNowOnlyWhenTheAnswerHasIt)
{
    Json answer = screenFixture("panchang_day.json");
    ASSERT_TRUE(answer["p"]["muhurta"].is_object());
    {
        std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(answer), {}));
        EXPECT_EQ(firstBlock(day.get())->objectName(), QStringLiteral("rightNow"));
        EXPECT_TRUE(textsOf(day.get()).contains(QStringLiteral("Next good windows")));
    }
    answer["p"]["muhurta_next"] = Json::array();
    {
        std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(answer), {}));
        EXPECT_FALSE(textsOf(day.get()).contains(QStringLiteral("Next good windows")));
    }
    for (const bool absent : {false, true}) {
        Json without = answer;
        if (absent)
            without["p"].erase("muhurta");
        else
            without["p"]["muhurta"] = nullptr; // the engine's answer off today
        std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(without), {}));
        EXPECT_TRUE(qobject_cast<Cols *>(firstBlock(day.get())));
        EXPECT_FALSE(day->findChild<QWidget *>(QStringLiteral("rightNow")));
    }
}

// Where the Sun neither rises nor sets, the stand-in 06:00 and 18:00 come with the engine's
// word, first on the page: in English through the catalog, in Hindi as sent.
TEST_F(PanchangBlocks, PolarNoteComesFirst)
{
    Json answer = screenFixture("panchang_day.json");
    ASSERT_FALSE(answer["p"].contains("note"));
    {
        std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(answer), {}));
        EXPECT_FALSE(day->findChild<Notice *>(QStringLiteral("dayNote")));
    }
    const char *notes[] = {
        "The Sun does not rise or set on this day here; 06:00 and 18:00 stand in.",
        "इस दिन सूर्य उदय या अस्त नहीं होता; 06:00 और 18:00 मान लिए गए हैं।"};
    for (const char *note : notes) {
        answer["p"]["note"] = note;
        answer["p"]["sunrise"] = "06:00";
        std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(answer), {}));
        auto *notice = qobject_cast<Notice *>(firstBlock(day.get()));
        ASSERT_TRUE(notice) << note;
        EXPECT_EQ(notice->objectName(), QStringLiteral("dayNote"));
        EXPECT_EQ(notice->text(), QString::fromUtf8(note));
        EXPECT_TRUE(day->findChild<QWidget *>(QStringLiteral("rightNow")));
    }
}

// The almanac day runs from sunrise to sunrise; the panel names the one it judges.
TEST_F(PanchangBlocks, RightNowNamesTheAlmanacDayItJudges)
{
    Json muhurta = Json::parse(R"({"band": "amber", "verdict": "Good", "at": "00:24",
        "until": "01:10", "until_ts": 4102444800, "day": "2024-02-29", "factors": []})");
    {
        std::unique_ptr<QWidget> panel(buildRightNow(JsonView(muhurta), JsonView()));
        auto *day = panel->findChild<QLabel *>(QStringLiteral("verdictDay"));
        ASSERT_TRUE(day);
        EXPECT_EQ(day->text(),
                  QStringLiteral("Almanac day of Thu, 29-02-2024, from sunrise to sunrise"));
    }
    muhurta.erase("day"); // a copy saved before the engine named the day
    std::unique_ptr<QWidget> panel(buildRightNow(JsonView(muhurta), JsonView()));
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("verdictDay")));
}

TEST_F(PanchangBlocks, DayRowsAndOptionalParts)
{
    Json answer = screenFixture("panchang_day.json");
    answer["p"]["abhijit"] = Json::array({"12:10"});
    answer["p"]["pradosh"] = "after sunset";
    answer["p"]["festivals"] = Json::array({"Gita Jayanti", "Mokshada Ekadashi"});
    std::unique_ptr<QWidget> full(buildPanchangDay(JsonView(answer), {}));
    const QStringList texts = textsOf(full.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("12:10")));
    EXPECT_TRUE(texts.contains(QStringLiteral("after sunset")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Gita Jayanti, Mokshada Ekadashi")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Varjyam")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Running Nakshatra")));
    EXPECT_TRUE(full->findChild<QWidget *>(QStringLiteral("panchangCalendar")));

    answer["p"]["varjyam"] = nullptr;
    answer["p"].erase("nak_now");
    answer.erase("cal");
    std::unique_ptr<QWidget> lean(buildPanchangDay(JsonView(answer), {}));
    const QStringList leanTexts = textsOf(lean.get());
    EXPECT_FALSE(leanTexts.contains(QStringLiteral("Varjyam")));
    EXPECT_FALSE(leanTexts.contains(QStringLiteral("Running Nakshatra")));
    EXPECT_TRUE(leanTexts.contains(QStringLiteral("Gulika Kaal"))); // still last of its card
    EXPECT_FALSE(lean->findChild<QWidget *>(QStringLiteral("panchangCalendar")));
}

// A limb that ends within minutes of sunrise is amber with the reason below; the others stay
// as they are.
TEST_F(PanchangBlocks, LimbsOnTheSunriseBoundaryAreAmber)
{
    Json answer = screenFixture("panchang_day.json");
    answer["p"]["near_boundary"] = Json::parse(R"([{"limb": "tithi", "minutes": 1.2}])");
    std::unique_ptr<QWidget> day(buildPanchangDay(JsonView(answer), {}));
    const auto marked = day->findChildren<QWidget *>(QStringLiteral("nearBoundary"));
    ASSERT_EQ(marked.size(), 1);
    bool tithiAmber = false;
    for (const auto *label : marked.front()->findChildren<QLabel *>())
        tithiAmber |= label->text() == JsonView(answer)["p"].text("tithi") &&
                      label->palette().color(QPalette::WindowText) == Theme::colors().caution;
    EXPECT_TRUE(tithiAmber);
    EXPECT_TRUE(textsOf(day.get()).contains(QStringLiteral(
        "Amber limbs change within 2 minutes of sunrise: almanacs with another sunrise rule or "
        "ayanamsa may name the day by the limb before or after.")));

    answer["p"]["near_boundary"] = Json::array();
    std::unique_ptr<QWidget> plain(buildPanchangDay(JsonView(answer), {}));
    EXPECT_TRUE(plain->findChildren<QWidget *>(QStringLiteral("nearBoundary")).isEmpty());
}

TEST_F(PanchangBlocks, FactorKindsAndBandsOfTheSlot)
{
    const Json slot = Json::parse(R"({
        "from": "18:31", "to": "19:40", "band": "emerald", "current": true, "phase": "night",
        "verdict": "Very good", "lord": "Jupiter",
        "factors": [{"kind": "chog", "val": "Amrit", "good": true},
                    {"kind": "moon_walk", "val": "Waxing", "good": "true"}]})");
    std::unique_ptr<QWidget> detail(buildSlotDetail(JsonView(slot), [] {}));
    const QStringList texts = textsOf(detail.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("18:31 – 19:40")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Choghadiya")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Amrit  ✓")));
    EXPECT_TRUE(texts.contains(QStringLiteral("moon_walk"))); // unknown kind shown raw
    EXPECT_TRUE(texts.contains(QStringLiteral("Waxing  ✗"))); // "true" as text is not good
    const auto *verdict = detail->findChild<GlowLabel *>();
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->style().color.rgba(), Theme::kGold); // "emerald" is gold here

    // An hour of a real day lists its hora once, among the factors, with its lord.
    const Json hour = screenFixture("panchang_day.json")["p"]["muhurta_slots"][0];
    std::unique_ptr<QWidget> sheet(buildSlotDetail(JsonView(hour), [] {}));
    const QStringList sheetTexts = textsOf(sheet.get());
    EXPECT_EQ(sheetTexts.count(QStringLiteral("Hora")), 1) << sheetTexts.join(u'|').toStdString();

    const Json day = Json::array({slot});
    std::optional<Json> opened;
    std::unique_ptr<QWidget> timeline(
        buildTimeline(JsonView(day), [&opened](const Json &s) { opened = s; }));
    auto *block = timeline->findChild<SlotBlock *>();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->bandColor().rgba(), Theme::kGold);
    EXPECT_TRUE(block->isCurrent());
    QTest::mouseClick(block, Qt::LeftButton);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["lord"], "Jupiter");
}

TEST_F(PanchangBlocks, RightNowTagsAndCurrentRows)
{
    const Json muhurta = Json::parse(R"({"band": "lime", "verdict": "Good",
        "factors": [{"kind": "kaal", "val": "Rahu Kaal", "good": false},
                    {"kind": "hora", "val": "Venus", "good": true}]})");
    std::unique_ptr<QWidget> panel(buildRightNow(JsonView(muhurta), JsonView()));
    const auto tags = panel->findChildren<Tag *>();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0]->text(), QStringLiteral("Rahu Kaal / Yamaganda: Rahu Kaal"));
    EXPECT_EQ(tags[0]->color().rgba(), Theme::kRose);
    EXPECT_EQ(tags[1]->color().rgba(), Theme::kMint);
    auto *look = qobject_cast<HudPanel *>(panel.get());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->look().tint.rgba(), Theme::kGold);

    const Json chog = Json::parse(R"([
        {"name": "Amrit", "from": "06:00", "to": "07:30", "current": true, "good": true},
        {"name": "Kaal", "from": "07:30", "to": "09:00", "current": 1, "good": false}])");
    std::unique_ptr<QWidget> rows(buildChoghadiya(JsonView(chog)));
    const auto list = rows->findChildren<HighlightRow *>();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0]->isCurrent());
    EXPECT_EQ(list[0]->labelColor().rgba(), Theme::kMint);
    EXPECT_FALSE(list[1]->isCurrent()); // 1 is not true
    EXPECT_EQ(list[1]->labelColor().rgba(), Theme::kRose);
    EXPECT_EQ(list[0]->findChildren<Tag *>().size(), 1);
    EXPECT_TRUE(list[1]->findChildren<Tag *>().isEmpty());

    const Json horas = Json::parse(R"([{"phase": "night", "lord": "Moon", "from": "1", "to": "2"},
                                       {"phase": "day", "lord": "Sun", "from": "3", "to": "4"}])");
    std::unique_ptr<QWidget> hora(buildHora(JsonView(horas)));
    const QStringList texts = textsOf(hora.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("☾\u00A0\u00A0Moon")));
    EXPECT_TRUE(texts.contains(QStringLiteral("☀\u00A0\u00A0Sun")));
}

// The calendar ------------------------------------------------------------------------------

namespace {
Json january2025(int lead)
{
    Json cal = {{"year", 2025}, {"month", 1}, {"month_name", "January"}, {"lead", lead}};
    Json days = Json::array();
    for (int d = 1; d <= 31; ++d)
        days.push_back({{"day", d},
                        {"sel", d == 15},
                        {"today", d == 15},
                        {"moon", "♋"},
                        {"tnum", d % 15 + 1},
                        {"festivals", Json::array()}});
    cal["days"] = days;
    return cal;
}
} // namespace

TEST_F(PanchangBlocks, CalendarStepsMonthsAndSelectsDays)
{
    struct Case
    {
        int year;
        int month;
        const char *tooltip;
        const char *selected;
    };
    const Case cases[] = {
        {2025, 1, "Previous month", "2024-12-01"},
        {2024, 12, "Next month", "2025-01-01"},
        {2025, 6, "Next month", "2025-07-01"},
    };
    for (const auto &c : cases) {
        Json cal = january2025(3);
        cal["year"] = c.year;
        cal["month"] = c.month;
        QString chosen;
        std::unique_ptr<QWidget> card(
            buildPanchangCalendar(JsonView(cal), [&chosen](const QString &d) { chosen = d; }));
        QToolButton *arrow = nullptr;
        for (auto *button : card->findChildren<QToolButton *>())
            if (button->toolTip() == QString::fromLatin1(c.tooltip))
                arrow = button;
        ASSERT_TRUE(arrow) << c.tooltip;
        arrow->click();
        EXPECT_EQ(chosen, QString::fromLatin1(c.selected)) << c.year << "-" << c.month;
    }

    QString chosen;
    const Json cal = january2025(3);
    std::unique_ptr<QWidget> card(
        buildPanchangCalendar(JsonView(cal), [&chosen](const QString &d) { chosen = d; }));
    auto cells = card->findChildren<CalendarDayCell *>();
    ASSERT_EQ(cells.size(), 31);
    card->resize(700, 900);
    card->show();
    QTest::mouseClick(cells[6], Qt::LeftButton);
    EXPECT_EQ(chosen, QStringLiteral("2025-01-07"));
}

TEST_F(PanchangBlocks, CalendarLeadPlacesTheFirstDay)
{
    const std::pair<Json, int> cases[] = {
        {Json(6), 6}, {Json(0), 0}, {Json(2.7), 2}, {Json(), 0}, {Json("3"), 0},
    };
    for (const auto &[lead, column] : cases) {
        Json cal = january2025(0);
        if (lead.is_null())
            cal.erase("lead");
        else
            cal["lead"] = lead;
        std::unique_ptr<QWidget> card(buildPanchangCalendar(JsonView(cal), [](const QString &) {}));
        auto *grid = card->findChild<MonthGrid *>();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->position(0), QPoint(column, 0)) << lead.dump();
        // Six empty cells and 31 days make six rows.
        if (column == 6) {
            EXPECT_EQ(grid->position(30), QPoint(1, 5));
        }
    }
}

TEST_F(PanchangBlocks, CalendarCellsMarksAndFestivals)
{
    Json cal = january2025(3);
    cal["days"][0].erase("moon");
    cal["days"][0].erase("tnum");
    cal["days"][1]["sel"] = "true"; // a flag counts only when exactly true
    cal["days"][13]["festivals"] = Json::array({"Makar Sankranti", "Pongal"});
    cal["days"][28]["festivals"] = Json::array({"Mauni Amavasya"});
    std::unique_ptr<QWidget> card(buildPanchangCalendar(JsonView(cal), [](const QString &) {}));
    const auto cells = card->findChildren<CalendarDayCell *>();
    ASSERT_EQ(cells.size(), 31);
    EXPECT_EQ(cells[0]->marks(), QStringLiteral(" "));
    EXPECT_EQ(cells[2]->marks(), QStringLiteral("♋ 4"));
    EXPECT_FALSE(cells[1]->isSelected());
    EXPECT_TRUE(cells[14]->isSelected() && cells[14]->isToday());
    EXPECT_TRUE(cells[13]->hasFestival());
    EXPECT_FALSE(cells[12]->hasFestival());
    const auto *line = card->findChild<QLabel *>(QStringLiteral("calendarFestivals"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(),
              QStringLiteral("14: Makar Sankranti  ·  14: Pongal  ·  29: Mauni Amavasya"));

    // Today and selected: the gold fill and the thicker gold border, painted.
    const auto paint = [](CalendarDayCell *cell) {
        cell->resize(63, 70);
        QImage image(cell->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        cell->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage marked = paint(cells[14]);
    const QImage plain = paint(cells[12]);
    const QColor border = marked.pixelColor(31, 0);
    EXPECT_GT(border.alpha(), 200);
    EXPECT_GT(border.red(), 200);
    EXPECT_LT(plain.pixelColor(31, 0).red(), 100); // the faint outline, not gold
    const QColor fill = marked.pixelColor(4, 35);
    EXPECT_GT(fill.red(), fill.blue()); // a gold wash, not the navy surface
    const QColor surface = plain.pixelColor(4, 35);
    EXPECT_GT(surface.blue(), surface.red());

    cal["days"][13]["festivals"] = Json::array();
    cal["days"][28].erase("festivals");
    std::unique_ptr<QWidget> quiet(buildPanchangCalendar(JsonView(cal), [](const QString &) {}));
    EXPECT_FALSE(quiet->findChild<QLabel *>(QStringLiteral("calendarFestivals")));
    for (const auto *cell : quiet->findChildren<CalendarDayCell *>())
        EXPECT_FALSE(cell->hasFestival());
}

// The screen against a fake server ---------------------------------------------------------

namespace {

class PanchangTab : public testing::Test
{
protected:
    PanchangTab()
    {
        server.on("GET", "/api/v1/astro/panchang", 200, screenFixture("panchang_day.json").dump());
        server.on("GET", "/api/v1/astro/muhurta", 200, screenFixture("muhurta.json").dump());
    }

    // A Panchang page of its own over the shell, made once the clock reads 2024-03-01 17:30
    // in India, or the given moment (the app's start-up resets the clock).
    PanchangScreen *open(const QDateTime &now = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC))
    {
        url = std::make_unique<ServerUrl>(server.baseUrl());
        app = std::make_unique<TestApp>(QSize(1280, 900));
        TestEnvironment::pinClock(now);
        auto *screen = new PanchangScreen(app->context());
        app->app()->navigator()->open(screen);
        waitUntil([screen] { return shownReady(screen->readingView()); });
        return screen;
    }

    ~PanchangTab() override
    {
        // Saved copies still being written would outlive the store they write to.
        if (!app)
            return;
        settleReadings(app->window());
        QCoro::waitFor(app->context().service().cache().whenIdle());
    }

    // Whether a day was asked for (the shell's own tab asks for the computer's today).
    bool asked(const std::string &day, const std::string &city = "Delhi") const
    {
        for (const auto &request : server.requests())
            if (request.path == "/api/v1/astro/panchang" && request.param("d") == day &&
                request.param("city") == city)
                return true;
        return false;
    }

    FakeServer server;
    std::unique_ptr<ServerUrl> url;
    std::unique_ptr<TestApp> app;
};

} // namespace

TEST_F(PanchangTab, DateBarStepsAndOffersTodayOnlyOffToday)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->date(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(screen->dateButton()->text(), QStringLiteral("Fri, 01-03-2024"));
    EXPECT_FALSE(screen->todayButton()->isVisible());
    EXPECT_TRUE(asked("2024-03-01"));

    QToolButton *previous = nullptr;
    for (auto *button : screen->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Previous day"))
            previous = button;
    ASSERT_TRUE(previous);
    previous->click();
    EXPECT_EQ(screen->date(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(screen->dateButton()->text(), QStringLiteral("Thu, 29-02-2024"));
    EXPECT_TRUE(screen->todayButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return asked("2024-02-29"); }));

    screen->shift(3);
    EXPECT_EQ(screen->dateButton()->text(), QStringLiteral("Sun, 03-03-2024"));
    screen->todayButton()->click();
    EXPECT_EQ(screen->date(), QStringLiteral("2024-03-01"));
    EXPECT_FALSE(screen->todayButton()->isVisible());

    // A calendar day goes through the same road.
    waitUntil([screen] { return shownReady(screen->readingView()); });
    auto cells = screen->findChildren<CalendarDayCell *>();
    ASSERT_FALSE(cells.isEmpty());
    QTest::mouseClick(cells[4], Qt::LeftButton);
    EXPECT_EQ(screen->date(), QStringLiteral("2026-12-05")); // the fixture's month
}

TEST_F(PanchangTab, ChangingThePlacePersistsAndReloads)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    const int loads = screen->readingView()->loadCount();
    QCoro::waitFor(screen->placePicker()->choose(
        int(screen->placePicker()->values().indexOf(QStringLiteral("Mumbai")))));
    EXPECT_EQ(app->context().people().panchangPlace().city, QStringLiteral("Mumbai"));
    EXPECT_EQ(screen->placePicker()->combo()->currentText(), QStringLiteral("Mumbai"));
    ASSERT_TRUE(waitUntil([&] { return asked("2024-03-01", "Mumbai"); }));
    EXPECT_EQ(screen->readingView()->loadCount(), loads + 1);
    EXPECT_EQ(screen->readingView()->reloadKey(), QStringLiteral("2024-03-01|Mumbai"));
    std::optional<QString> stored;
    ASSERT_TRUE(waitUntil([&] {
        stored = QCoro::waitFor(app->prefs().getString(People::kPanchangPlaceKey));
        return stored.has_value();
    }));
    EXPECT_EQ(People::parsePlace(*stored).city, QStringLiteral("Mumbai"));
}

TEST_F(PanchangTab, RefreshByKeyAndWheelAndOfflineCopy)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    QCoro::waitFor(app->context().service().cache().whenIdle());
    const int loads = screen->readingView()->loadCount();

    screen->window()->activateWindow();
    QTest::keyClick(screen->window(), Qt::Key_F5);
    EXPECT_EQ(screen->readingView()->loadCount(), loads + 1);

    auto *scroll = screen->findChild<CardsPage *>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(0);
    wheelUp(scroll);
    wheelUp(scroll);
    EXPECT_EQ(screen->readingView()->loadCount(), loads + 1); // two notches are a scroll
    wheelUp(scroll);
    EXPECT_EQ(screen->readingView()->loadCount(), loads + 2);

    waitUntil([screen] { return shownReady(screen->readingView()); });
    QCoro::waitFor(app->context().service().cache().whenIdle());
    server.setReachable(false);
    screen->refresh();
    ASSERT_TRUE(waitUntil([screen] { return shownReady(screen->readingView()); }));
    EXPECT_TRUE(screen->readingView()->isOffline());
    EXPECT_TRUE(app->visibleTexts().contains(
        QStringLiteral("No internet — showing the copy saved on this device.")));
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("panchangDay")));
}

// "Right now" is true only until its period ends: the tab asks again then, when the app comes
// back to the foreground, and never in a loop over a copy whose verdict has run out.
TEST_F(PanchangTab, RightNowReloadsWhenItsVerdictEnds)
{
    const QDateTime pinned(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    auto answerUntil = [&](qint64 until) {
        Json day = screenFixture("panchang_day.json");
        day["p"]["muhurta"]["at"] = "17:30";
        day["p"]["muhurta"]["until"] = "17:35";
        day["p"]["muhurta"]["until_ts"] = until;
        server.on("GET", "/api/v1/astro/panchang", 200, day.dump());
    };
    const qint64 end = pinned.toSecsSinceEpoch() + 5 * 60;
    answerUntil(end);
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    ReadingView *view = screen->readingView();
    const int loads = view->loadCount();
    EXPECT_TRUE(app->visibleTexts().contains(QStringLiteral("As of 17:30, holds until 17:35")));
    ASSERT_TRUE(screen->verdictTimer()->isActive());
    EXPECT_NEAR(screen->verdictTimer()->remainingTime(), (5 * 60 + 1) * 1000, 5000);
    EXPECT_FALSE(screen->reloadIfVerdictEnded()); // a second early
    TestEnvironment::pinClock(pinned.addSecs(5 * 60 - 1));
    EXPECT_FALSE(screen->reloadIfVerdictEnded());
    EXPECT_EQ(view->loadCount(), loads);

    // back in the foreground after the end: a new request
    TestEnvironment::pinClock(pinned.addSecs(5 * 60));
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(view->loadCount(), loads + 1);
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));
    // the same answer again, as a saved copy would be: it says it has run out and is not
    // asked for again and again
    EXPECT_FALSE(screen->reloadIfVerdictEnded());
    EXPECT_EQ(view->loadCount(), loads + 1);
    EXPECT_TRUE(
        app->visibleTexts().contains(QStringLiteral("Judged for 17:30; it held until 17:35.")));

    // the timer: the next verdict ends a second after the clock, so it fires on its own
    answerUntil(end + 1);
    screen->refresh();
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));
    const int before = view->loadCount();
    TestEnvironment::pinClock(pinned.addSecs(5 * 60 + 1));
    EXPECT_TRUE(waitUntil([&] { return view->loadCount() == before + 1; }));
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));

    // another day has no verdict to watch
    screen->shift(1);
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));
    EXPECT_FALSE(screen->reloadIfVerdictEnded());
}

// Past midnight the almanac day is still yesterday's until sunrise: yesterday's page keeps
// its verdict live, and "Today" at 00:24 shows the panel with the day it judges, by the
// app's clock.
TEST_F(PanchangTab, RightNowLivesFromMidnightToSunrise)
{
    auto answer = [&](const char *at, const char *until, const QDateTime &untilUtc) {
        Json day = screenFixture("panchang_day.json");
        day["p"]["muhurta"]["at"] = at;
        day["p"]["muhurta"]["until"] = until;
        day["p"]["muhurta"]["until_ts"] = untilUtc.toSecsSinceEpoch();
        day["p"]["muhurta"]["day"] = "2024-02-29";
        server.on("GET", "/api/v1/astro/panchang", 200, day.dump());
    };
    // 23:50 in India on 29 February; the verdict holds until 00:10.
    const QDateTime lateEvening(QDate(2024, 2, 29), QTime(18, 20), Qt::UTC);
    answer("23:50", "00:10", lateEvening.addSecs(20 * 60));
    PanchangScreen *screen = open(lateEvening);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->date(), QStringLiteral("2024-02-29"));
    ReadingView *view = screen->readingView();
    const int loads = view->loadCount();

    // 00:11 on 1 March: the date has turned, the almanac day has not; ask again.
    TestEnvironment::pinClock(lateEvening.addSecs(21 * 60));
    EXPECT_TRUE(screen->reloadIfVerdictEnded());
    EXPECT_EQ(view->loadCount(), loads + 1);
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));

    // "Today" at 00:24 asks for 1 March and shows the panel judged on 29 February.
    answer("00:24", "01:10", lateEvening.addSecs(80 * 60));
    TestEnvironment::pinClock(lateEvening.addSecs(34 * 60));
    screen->todayButton()->click();
    EXPECT_EQ(screen->date(), QStringLiteral("2024-03-01"));
    ASSERT_TRUE(waitUntil([&] { return asked("2024-03-01") && shownReady(view); }));
    auto *panel = view->content()->findChild<QWidget *>(QStringLiteral("rightNow"));
    ASSERT_TRUE(panel);
    const QStringList texts = visibleTexts(panel);
    EXPECT_TRUE(texts.contains(QStringLiteral("As of 00:24, holds until 01:10")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Almanac day of Thu, 29-02-2024, from sunrise to sunrise")));
    ASSERT_TRUE(screen->verdictTimer()->isActive());

    // Two days back, nothing is live any more.
    screen->shift(-2);
    ASSERT_TRUE(waitUntil([view] { return shownReady(view); }));
    TestEnvironment::pinClock(lateEvening.addSecs(2 * 3600));
    EXPECT_FALSE(screen->reloadIfVerdictEnded());
}

// The calendar stays where the reader is: "Next month" at the page's bottom and a click on a
// day leave the calendar (and its arrows) at the same place on screen, even though the new
// day has no "Right now" panel above it.
TEST_F(PanchangTab, CalendarStaysUnderThePointer)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    ReadingView *view = screen->readingView();
    auto *page = screen->findChild<CardsPage *>();
    ASSERT_TRUE(page);
    Json otherDay = screenFixture("panchang_day.json");
    otherDay["p"]["muhurta"] = nullptr;
    server.on("GET", "/api/v1/astro/panchang", 200, otherDay.dump());
    auto calendarTop = [&] {
        auto *calendar = view->content()->findChild<QWidget *>(QStringLiteral("panchangCalendar"));
        return calendar ? calendar->mapTo(page->viewport(), QPoint()).y() : -100000;
    };
    auto settle = [&] {
        EXPECT_TRUE(waitUntil([&] { return shownReady(view); }));
        pictureSettles(app->window());
    };

    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    settle();
    const int before = calendarTop();
    ASSERT_GT(before, -200);
    QToolButton *next = nullptr;
    for (auto *button : view->content()->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Next month"))
            next = button;
    ASSERT_TRUE(next);
    const int loads = view->loadCount();
    next->click();
    ASSERT_TRUE(waitUntil([&] { return view->loadCount() == loads + 1; }));
    settle();
    EXPECT_NEAR(calendarTop(), before, 2);
    next = nullptr;
    for (auto *button : view->content()->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Next month"))
            next = button;
    ASSERT_TRUE(next);
    const int arrow = next->mapTo(page->viewport(), QPoint()).y();
    EXPECT_GE(arrow, 0);
    EXPECT_LE(arrow + next->height(), page->viewport()->height());

    // A day of the month: the page does not go back to the top.
    auto cells = view->content()->findChildren<CalendarDayCell *>();
    ASSERT_GT(cells.size(), 20);
    QTest::mouseClick(cells[20], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->loadCount() == loads + 2; }));
    settle();
    EXPECT_NEAR(calendarTop(), before, 2);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);

    // Once the reader scrolls, the calendar is theirs again: a reload does not pull it back.
    page->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    screen->refresh();
    settle();
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

// Pictures of the calendar after "Next month" at the page's bottom, in English, Hindi and
// Tamil at both sizes: the calendar and its arrows are still on screen.
TEST_F(PanchangTab, CalendarScreenshotsInThreeLanguages)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    ReadingView *view = screen->readingView();
    auto *page = screen->findChild<CardsPage *>();
    ASSERT_TRUE(page);
    for (const char *lang : {"en", "hi", "ta"}) {
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), "1280x720"}, std::pair{QSize(600, 900), "600x900"}}) {
            app->resize(size);
            screen->go(QStringLiteral("2026-12-15")); // the fixture's month, so "Next month" loads
            ASSERT_TRUE(waitUntil([&] { return shownReady(view); }));
            pictureSettles(app->window());
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            pictureSettles(app->window());
            QToolButton *next = nullptr;
            for (auto *button : view->content()->findChildren<QToolButton *>())
                if (button->toolTip() == t(QStringLiteral("Next month")))
                    next = button;
            ASSERT_TRUE(next) << lang;
            const int loads = view->loadCount();
            next->click();
            ASSERT_TRUE(waitUntil([&] { return view->loadCount() > loads && shownReady(view); }));
            pictureSettles(app->window());
            next = nullptr;
            for (auto *button : view->content()->findChildren<QToolButton *>())
                if (button->toolTip() == t(QStringLiteral("Next month")))
                    next = button;
            ASSERT_TRUE(next) << lang;
            EXPECT_TRUE(page->viewport()->rect().contains(
                QRect(next->mapTo(page->viewport(), QPoint()), next->size())))
                << lang << " " << suffix;
            const QImage image(
                renderToPng(app->window(), QStringLiteral("calendar_next_month_%1_%2")
                                               .arg(QLatin1String(lang), QLatin1String(suffix))));
            EXPECT_GT(inkShare(image), 0.05) << lang << suffix;
        }
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

// One rule for every month grid: weeks start on Sunday in the date picker as in the Panchang
// calendar.
TEST_F(PanchangTab, DatePickerAndCalendarStartWeeksOnTheSameDay)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    auto *calendar = screen->findChild<QWidget *>(QStringLiteral("panchangCalendar"));
    ASSERT_TRUE(calendar);
    QString firstColumn;
    for (const auto *label : calendar->findChildren<QLabel *>())
        if (weekdayAbbreviations().contains(label->text())) {
            firstColumn = label->text();
            break;
        }
    auto choosing = screen->chooseDate();
    auto *picker = app->window()->findChild<DatePickerDialog *>();
    ASSERT_TRUE(picker);
    const QDate monday(2024, 3, 4);
    const QDate pickerFirst = monday.addDays(int(picker->calendar()->firstDayOfWeek()) - 1);
    EXPECT_EQ(weekdayAbbreviation(pickerFirst), firstColumn);
    EXPECT_EQ(firstColumn, QStringLiteral("Sun"));
    picker->reject();
    QCoro::waitFor(std::move(choosing));
}

// After a language change every value on screen is in the new language: the server's answer
// is asked for again in it, and the names the client labels go through the catalog.
TEST_F(PanchangTab, LanguageChangeLeavesNoValueOfTheOtherLanguage)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    ReadingView *view = screen->readingView();
    server.on("GET", "/api/v1/astro/panchang", 200, screenFixture("panchang_day_hi.json").dump());
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    const bool asked = waitUntil([&] {
        return server.lastRequest("/api/v1/astro/panchang").param("lang") == "hi" &&
               shownReady(view);
    });
    const QStringList texts = app->visibleTexts();
    QCoro::waitFor(setLang(QStringLiteral("en")));
    ASSERT_TRUE(asked);
    // English values of the day: limbs, choghadiya, hora lords, periods, signs and the month
    static const char *const kEnglish[] = {
        "Shukla", "Krishna", "Shashthi", "Dhanishta",  "Shatabhisha", "Harshana", "Kaulava",
        "Chal",   "Udveg",   "Amrit",    "Labh",       "Shubh",       "Rog",      "Kaal",
        "Sun",    "Moon",    "Mars",     "Mercury",    "Jupiter",     "Venus",    "Saturn",
        "Rahu",   "Varjyam", "Kumbha",   "Vrishchika", "December",    "Tuesday",  "upto"};
    for (const QString &text : texts)
        for (const char *word : kEnglish)
            EXPECT_FALSE(text.contains(
                QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)))))
                << word << " in " << text.toStdString();
}

// Notches count towards a refresh only while each comes within 0.9 s of the last, by the
// app's clock.
TEST_F(PanchangTab, WheelNotchesRefreshOnlyWithinTheirWindow)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    auto *scroll = screen->findChild<CardsPage *>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(0);
    const int loads = screen->readingView()->loadCount();
    QDateTime now = Clock::nowUtc();
    const auto after = [&](int ms) {
        now = now.addMSecs(ms);
        TestEnvironment::pinClock(now);
    };

    wheelUp(scroll);
    wheelUp(scroll);
    after(901); // too late: the third notch starts a new count
    wheelUp(scroll);
    EXPECT_EQ(screen->readingView()->loadCount(), loads);
    after(900); // each notch within the window of the one before
    wheelUp(scroll);
    after(900);
    wheelUp(scroll);
    EXPECT_EQ(screen->readingView()->loadCount(), loads + 1);
}

TEST_F(PanchangTab, SlotSheetAndMuhurtaPage)
{
    PanchangScreen *screen = open();
    ASSERT_TRUE(screen);
    auto blocks = screen->findChildren<SlotBlock *>();
    ASSERT_FALSE(blocks.isEmpty());
    QTest::mouseClick(blocks.first(), Qt::LeftButton);
    auto *sheet = app->window()->findChild<BottomSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(visibleTexts(sheet).contains(QStringLiteral("Hora")));
    QToolButton *close = nullptr;
    for (auto *button : sheet->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Close"))
            close = button;
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(sheet->isFinished());

    auto *entry = screen->findChild<QWidget *>(QStringLiteral("muhurtaEntry"));
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    auto *navigator = Navigator::of(screen);
    ASSERT_TRUE(navigator);
    auto *muhurta = qobject_cast<MuhurtaScreen *>(navigator->top());
    ASSERT_TRUE(muhurta);
    EXPECT_EQ(muhurta->inputs().city, QStringLiteral("Delhi"));
    muhurta->pageBar()->backButton()->click();
    EXPECT_EQ(navigator->top(), screen);
}
