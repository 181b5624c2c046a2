#include "i18n/i18n.h"
#include "screens/muhurta_screen.h"
#include "screens/screen_support.h"
#include "store/person.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/city_list.h"
#include "ui/common.h"
#include "ui/coords_dialog.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"
#include "ui/view.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace testing_widgets;

namespace {

class MuhurtaBlocks : public testing::Test
{
protected:
    MuhurtaBlocks()
    {
        Theme::ensureHudTheme();
        QFile catalog(catalogPath());
        if (catalog.open(QIODevice::ReadOnly))
            loadCatalog(catalog.readAll());
    }
};

Json withRows(int count)
{
    Json answer = screenFixture("muhurta.json");
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(answer["rows"][std::size_t(i) % answer["rows"].size()]);
    answer["rows"] = rows;
    return answer;
}

// Day cards on screen (a replaced body lingers hidden until deleted).
int dayCards(const QWidget *page)
{
    int shown = 0;
    for (const auto *card : page->findChildren<HudPanel *>(QStringLiteral("muhurtaDay")))
        shown += card->isVisible() ? 1 : 0;
    return shown;
}

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

TEST_F(MuhurtaBlocks, FirstTenRowsThenShowAll)
{
    struct Case
    {
        int rows;
        bool showAll;
        int cards;
        const char *button;
    };
    const Case cases[] = {
        {10, false, 10, nullptr},
        {11, false, 10, "Show all (11)"},
        {11, true, 11, nullptr},
        {0, false, 0, nullptr},
    };
    for (const auto &c : cases) {
        const Json answer = withRows(c.rows);
        MuhurtaInputs inputs{.start = QStringLiteral("2026-12-15"),
                             .city = QStringLiteral("Delhi"),
                             .showAll = c.showAll};
        bool asked = false;
        MuhurtaHooks hooks{.showAll = [&asked] { asked = true; }};
        std::unique_ptr<QWidget> body(buildMuhurtaBody(JsonView(answer), inputs, hooks));
        EXPECT_EQ(body->findChildren<HudPanel *>(QStringLiteral("muhurtaDay")).size(), c.cards)
            << c.rows;
        EXPECT_EQ(labelText(body.get(), "muhurtaHeading"),
                  QStringLiteral("Best days first · %1 days").arg(c.rows));
        auto *more = body->findChild<QPushButton *>(QStringLiteral("showAll"));
        if (!c.button) {
            EXPECT_FALSE(more) << c.rows;
            continue;
        }
        ASSERT_TRUE(more);
        EXPECT_EQ(more->text(), QString::fromLatin1(c.button));
        more->click();
        EXPECT_TRUE(asked);
    }
}

TEST_F(MuhurtaBlocks, AbhijitLeadsTheGoodHoursOnlyAsAPair)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"(["12:25"])", "Good hours: Amrit 07:13–08:37"},
        {R"(["12:25", "13:10"])", "Good hours: Abhijit 12:25–13:10 · Amrit 07:13–08:37"},
        {R"(["12:25", "13:10", "13:30"])", "Good hours: Amrit 07:13–08:37"},
        {R"("12:25–13:10")", "Good hours: Amrit 07:13–08:37"},
    };
    for (const auto &[abhijit, shown] : cases) {
        Json row = Json::parse(R"({"date": "2025-01-27", "vara": "Monday", "score": 98,
            "band": "Excellent", "color": "emerald",
            "good_windows": [{"name": "Amrit", "from": "07:13", "to": "08:37"}],
            "avoid": [{"name": "Rahu Kaal", "from": "08:37", "to": "10:00"},
                      {"name": "Gulika", "from": "14:11", "to": "15:35"}]})");
        row["abhijit"] = Json::parse(abhijit);
        std::unique_ptr<QWidget> card(buildMuhurtaDay(JsonView(row)));
        EXPECT_EQ(labelText(card.get(), "goodHours"), QString::fromUtf8(shown)) << abhijit;
        EXPECT_EQ(labelText(card.get(), "avoidHours"),
                  QStringLiteral("Avoid: Rahu Kaal 08:37–10:00 · Gulika 14:11–15:35"));
    }
}

// The Avoid and Good-hours lines place a time after midnight the way the window line does:
// a next-morning Varjyam never reads as one of the card's own morning.
TEST_F(MuhurtaBlocks, HoursAfterMidnightSayWhichNightTheyBelongTo)
{
    const Json row = Json::parse(R"({"date": "2026-12-28", "vara": "Monday", "score": 62,
        "band": "Good", "color": "lime",
        "windows": [{"from": "01:49", "to": "07:17", "after_midnight": true, "next_day": true}],
        "good_windows": [{"name": "Amrit", "from": "07:17", "to": "08:33"},
                         {"name": "Labh", "from": "23:40", "to": "00:50", "next_day": true}],
        "avoid": [{"name": "Rahu Kaal", "from": "08:33", "to": "09:50"},
                  {"name": "Varjyam", "from": "23:57", "to": "01:24", "next_day": true},
                  {"name": "Varjyam", "from": "00:17", "to": "01:49",
                   "after_midnight": true, "next_day": true}]})");
    std::unique_ptr<QWidget> card(buildMuhurtaDay(JsonView(row)));
    EXPECT_EQ(labelText(card.get(), "muhurtaWindow"),
              QStringLiteral("Muhurta night of 28/29 01:49 – 07:17"));
    EXPECT_EQ(labelText(card.get(), "goodHours"),
              QStringLiteral("Good hours: Amrit 07:17–08:33 · Labh 23:40–00:50 (next day)"));
    EXPECT_EQ(labelText(card.get(), "avoidHours"),
              QStringLiteral("Avoid: Rahu Kaal 08:33–09:50 · Varjyam 23:57–01:24 (next day) · "
                             "Varjyam night of 28/29 00:17–01:49"));
}

TEST_F(MuhurtaBlocks, DayCardTitleScoreAndColours)
{
    Json row = screenFixture("muhurta.json")["rows"][0];
    row["vara"] = "Funday";
    row["date"] = "soon";
    row["color"] = "emerald";
    row.erase("good_windows");
    row.erase("abhijit");
    row["reasons"] = Json::array({"Favourable nakshatra"});
    row["cautions"] = Json::array();
    std::unique_ptr<QWidget> card(buildMuhurtaDay(JsonView(row)));
    const auto *title = card->findChildren<QLabel *>().first();
    EXPECT_EQ(title->text(), QStringLiteral("Funday, soon"));
    EXPECT_EQ(labelText(card.get(), "goodHours"), QStringLiteral("Good hours: "));
    auto *panel = qobject_cast<HudPanel *>(card.get());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->look().tint.rgba(), Theme::kMint);
    const auto tags = card->findChildren<Tag *>();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0]->color().rgba(), Theme::kMint); // the band
    EXPECT_EQ(tags[1]->color().rgba(), Theme::kMint); // a reason in the day's favour

    row["vara"] = "Thursday";
    row["date"] = "2025-01-09";
    std::unique_ptr<QWidget> dated(buildMuhurtaDay(JsonView(row)));
    EXPECT_EQ(dated->findChildren<QLabel *>().first()->text(), QStringLiteral("Thu, 09-01-2025"));
    EXPECT_EQ(labelText(dated.get(), "ruledOut"), QStringLiteral("<none>")); // nothing rules it out

    // a day ruled out says why, in the danger colour; a reason against the day reads as a
    // caution and one for it in the good colour, so the three never look alike
    row["reasons"] = Json::array(
        {"Favourable nakshatra", "Unfavourable weekday", "Kharmas (the Sun in Dhanu or Meena)"});
    row["cautions"] = Json::array({"Unfavourable weekday"});
    row["excluded_by"] = Json::array({"Kharmas (the Sun in Dhanu or Meena)"});
    std::unique_ptr<QWidget> stopped(buildMuhurtaDay(JsonView(row)));
    EXPECT_EQ(labelText(stopped.get(), "ruledOut"),
              QStringLiteral("Ruled out by: Kharmas (the Sun in Dhanu or Meena)"));
    const auto stoppedTags = stopped->findChildren<Tag *>();
    ASSERT_EQ(stoppedTags.size(), 4);
    EXPECT_EQ(stoppedTags[1]->color().rgba(), Theme::kMint);
    EXPECT_EQ(stoppedTags[2]->color().rgba(), Theme::kAmber);
    EXPECT_EQ(stoppedTags[3]->color().rgba(), Theme::kRose);
}

TEST_F(MuhurtaBlocks, TheCardShowsTheWindowOnlyWhenTheDayHasOne)
{
    // the card of Thursday 28 January 2027
    const std::pair<const char *, const char *> cases[] = {
        {R"([{"from": "20:52", "to": "06:59", "after_midnight": false, "next_day": true}])",
         "Muhurta 20:52 – 06:59 (next day)"},
        {R"([{"from": "07:19", "to": "08:37", "after_midnight": false, "next_day": false},
             {"from": "09:54", "to": "11:10", "after_midnight": false, "next_day": false}])",
         "Muhurta 07:19 – 08:37 · 09:54 – 11:10"},
        // after midnight: the night that closes the 28th, not the 28th itself
        {R"([{"from": "00:33", "to": "07:15", "after_midnight": true, "next_day": true}])",
         "Muhurta night of 28/29 00:33 – 07:15"},
        {R"([{"from": "13:01", "to": "19:07", "next_day": "true"}])", "Muhurta 13:01 – 19:07"},
        // an edge a limb's change sets, a minute from Rahu Kaal
        {R"([{"from": "07:19", "to": "08:36", "near_boundary": 1.0},
             {"from": "09:54", "to": "11:10"}])",
         "Muhurta ≈ 07:19 – 08:36 · 09:54 – 11:10"},
        {R"([{"from": "13:01"}])", nullptr},
        {R"([])", nullptr},
        {R"("13:01 – 19:07")", nullptr},
        {"null", nullptr},
    };
    for (const auto &[windows, shown] : cases) {
        Json row = screenFixture("muhurta.json")["rows"][0];
        row["date"] = "2027-01-28";
        row["all_day"] = false;
        row["windows"] = Json::parse(windows);
        std::unique_ptr<QWidget> card(buildMuhurtaDay(JsonView(row)));
        EXPECT_EQ(labelText(card.get(), "muhurtaWindow"),
                  shown ? QString::fromUtf8(shown) : QStringLiteral("<none>"))
            << windows;
    }
    // a day whose rules hold from sunrise to sunrise says "all day", not "07:15 – 07:16"
    Json whole = screenFixture("muhurta.json")["rows"][0];
    whole["all_day"] = true;
    whole["windows"] = Json::parse(R"([{"from": "07:15", "to": "08:32", "next_day": false}])");
    std::unique_ptr<QWidget> allDay(buildMuhurtaDay(JsonView(whole)));
    EXPECT_EQ(labelText(allDay.get(), "muhurtaWindow"),
              QStringLiteral("Muhurta all day, outside the hours to avoid"));
    // the captured finder answer carries a window on every day that passes, and none on a day
    // ruled out
    const Json answer = screenFixture("muhurta.json");
    int windows = 0;
    for (const JsonView row : JsonView(answer).list("rows")) {
        EXPECT_EQ(muhurtaWindow(row).isEmpty(), !row.list("excluded_by").empty())
            << row.text("date").toStdString();
        windows += muhurtaWindow(row).isEmpty() ? 0 : 1;
    }
    EXPECT_GT(windows, 0);
}

// A limb changing within minutes of sunrise, or a window edge beside another boundary, is told
// on the card in amber; a card with neither says nothing of it.
TEST_F(MuhurtaBlocks, BoundariesWithinMinutesAreToldOnTheCard)
{
    Json row = screenFixture("muhurta.json")["rows"][0];
    row["windows"] = Json::parse(R"([{"from": "07:19", "to": "08:36"}])");
    row["near_boundary"] = Json::array();
    std::unique_ptr<QWidget> plain(buildMuhurtaDay(JsonView(row)));
    EXPECT_EQ(labelText(plain.get(), "nearBoundary"), QStringLiteral("<none>"));

    row["near_boundary"] = Json::parse(R"([{"limb": "tithi", "minutes": 1.4}])");
    row["windows"][0]["near_boundary"] = 1.0;
    std::unique_ptr<QWidget> near(buildMuhurtaDay(JsonView(row)));
    const QString note = labelText(near.get(), "nearBoundary");
    EXPECT_TRUE(note.startsWith(QStringLiteral("A limb of this day changes within 2 minutes")));
    EXPECT_TRUE(note.contains(QStringLiteral("≈ An edge of this window")));
    auto *label = near->findChild<QLabel *>(QStringLiteral("nearBoundary"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::colors().caution);
}

// When no day of the span passes, the heading says so instead of "Best days first".
TEST_F(MuhurtaBlocks, TheHeadingSaysWhenEveryDayIsRuledOut)
{
    Json answer = screenFixture("muhurta.json");
    const MuhurtaInputs inputs{.activity = QStringLiteral("general"),
                               .start = QStringLiteral("2026-12-15"),
                               .city = QStringLiteral("Delhi")};
    std::unique_ptr<QWidget> mixed(buildMuhurtaBody(JsonView(answer), inputs, {}));
    EXPECT_TRUE(labelText(mixed.get(), "muhurtaHeading").startsWith(u"Best days first"));
    EXPECT_EQ(labelText(mixed.get(), "muhurtaZone"), QStringLiteral("Times in IST"));
    for (auto &row : answer["rows"])
        row["excluded_by"] = Json::array({"Bhadra (Vishti karana)"});
    std::unique_ptr<QWidget> closed(buildMuhurtaBody(JsonView(answer), inputs, {}));
    EXPECT_EQ(labelText(closed.get(), "muhurtaHeading"),
              QStringLiteral("No good day: all %1 days are ruled out").arg(answer["rows"].size()));
}

TEST_F(MuhurtaBlocks, ChipsInServerOrderAndTheNote)
{
    const Json answer = screenFixture("muhurta.json");
    const std::pair<const char *, int> cases[] = {{"general", 0}, {"travel", 4}, {"picnic", -1}};
    for (const auto &[activity, checked] : cases) {
        MuhurtaInputs inputs{.activity = QString::fromLatin1(activity),
                             .start = QStringLiteral("2026-12-15"),
                             .city = QStringLiteral("Delhi")};
        QString chosen;
        MuhurtaHooks hooks{.setActivity = [&chosen](const QString &key) { chosen = key; }};
        std::unique_ptr<QWidget> body(buildMuhurtaBody(JsonView(answer), inputs, hooks));
        const auto chips = body->findChildren<ChoiceChip *>();
        ASSERT_EQ(chips.size(), 8);
        EXPECT_EQ(chips[0]->text(), QStringLiteral("✨ General"));
        EXPECT_EQ(chips[3]->property("activityKey").toString(), QStringLiteral("griha_pravesh"));
        for (int i = 0; i < chips.size(); ++i)
            EXPECT_EQ(chips[i]->isChecked(), i == checked) << activity << i;
        const auto *note = body->findChild<QLabel *>(QStringLiteral("activityNote"));
        EXPECT_EQ(note != nullptr, checked >= 0) << activity;
        chips[1]->click();
        EXPECT_EQ(chosen, QStringLiteral("marriage"));
    }
    const Json empty = Json::object();
    std::unique_ptr<QWidget> body(buildMuhurtaBody(JsonView(empty), {}, {}));
    EXPECT_TRUE(body->findChildren<ChoiceChip *>().isEmpty());
    EXPECT_EQ(labelText(body.get(), "muhurtaHeading"), QStringLiteral("Best days first · 0 days"));
}

TEST_F(MuhurtaBlocks, CityFromThePanchangPlace)
{
    const Place coordinates = Place::coordinates(12.97, 77.59, 5.5, QStringLiteral("Home"));
    EXPECT_EQ(muhurtaCity(coordinates, std::nullopt), QStringLiteral("Delhi"));
    EXPECT_EQ(muhurtaCity(Place::cityPlace(QStringLiteral("Pune")), std::nullopt),
              QStringLiteral("Pune"));
    EXPECT_EQ(muhurtaCity(coordinates, QStringLiteral("Ujjain")), QStringLiteral("Ujjain"));
    Place latOnly = Place::cityPlace(QStringLiteral("Indore"));
    latOnly.lat = 22.7;
    EXPECT_EQ(muhurtaCity(latOnly, std::nullopt), QStringLiteral("Indore"));
}

TEST(MuhurtaPage, InputsReachTheRequestAndShowAllStays)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/muhurta", 200, withRows(12).dump());
    ServerUrl url(server.baseUrl());
    TestApp app(QSize(1280, 900));
    TestEnvironment::pinClock(QDateTime(QDate(2026, 12, 15), QTime(6, 0), Qt::UTC));
    QCoro::waitFor(app.context().people().setPanchangPlace(
        Place::coordinates(19.07, 72.88, 5.5, QStringLiteral("Home"))));

    auto *page = new MuhurtaScreen(app.context());
    app.app()->navigator()->open(page);
    const auto ready = [page] {
        return waitUntil([page] { return shownReady(page->readingView()); });
    };
    // The start-up update check asks the same server for the family registry meanwhile.
    const auto lastMuhurta = [&server] {
        const auto all = server.requests();
        const auto found = std::find_if(all.rbegin(), all.rend(), [](const FakeRequest &r) {
            return r.path == "/api/v1/astro/muhurta";
        });
        return found == all.rend() ? FakeRequest() : *found;
    };
    ASSERT_TRUE(ready());
    FakeRequest request = lastMuhurta();
    EXPECT_EQ(request.param("activity"), "general");
    EXPECT_EQ(request.param("start"), "2026-12-15");
    EXPECT_EQ(request.param("days"), "30");
    EXPECT_EQ(request.param("city"), "Delhi");
    EXPECT_EQ(dayCards(page), 10);

    ASSERT_TRUE(clickText(page, QStringLiteral("Show all (12)")));
    ASSERT_TRUE(ready());
    EXPECT_EQ(dayCards(page), 12);

    page->findChild<SegmentedButton *>()->segment(0)->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(lastMuhurta().param("days"), "7");
    auto *city = page->findChild<QComboBox *>(QStringLiteral("cityCombo"));
    ASSERT_TRUE(city);
    EXPECT_EQ(city->currentText(), QStringLiteral("Delhi"));
    emit city->activated(int(cities().names().indexOf(QStringLiteral("Ujjain"))));
    ASSERT_TRUE(ready());
    request = lastMuhurta();
    EXPECT_EQ(request.param("city"), "Ujjain");
    EXPECT_EQ(request.param("days"), "7");
    EXPECT_FALSE(request.hasParam("lang"));
    EXPECT_EQ(dayCards(page), 12);
    EXPECT_FALSE(findByText(page, QStringLiteral("Show all (12)")));
    settleReadings(app.window());
    QCoro::waitFor(app.context().service().cache().whenIdle());
}

// The server's full city list can come in after the page opened: the picker then offers it,
// and the search keeps its inputs.
TEST(MuhurtaPage, CityPickerTakesTheFullListWhenItArrives)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/muhurta", 200, withRows(3).dump());
    ServerUrl url(server.baseUrl());
    TestApp app(QSize(1280, 900));
    cities().setNames(CityList::builtIn());
    auto *page = new MuhurtaScreen(app.context());
    app.app()->navigator()->open(page);
    ASSERT_TRUE(waitUntil([page] { return shownReady(page->readingView()); }));
    const int loads = page->readingView()->loadCount();
    auto offered = [page] {
        auto *combo = page->findChild<QComboBox *>(QStringLiteral("cityCombo"));
        QStringList names;
        for (int i = 0; combo && i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    };
    ASSERT_FALSE(offered().contains(QStringLiteral("Tirunelveli")));

    QStringList full = CityList::builtIn();
    full << QStringLiteral("Tirunelveli");
    cities().setNames(full);
    EXPECT_TRUE(waitUntil([&] { return offered().contains(QStringLiteral("Tirunelveli")); }));
    EXPECT_EQ(page->readingView()->loadCount(), loads); // the same search, built again
    cities().setNames(CityList::builtIn());
    settleReadings(app.window());
    QCoro::waitFor(app.context().service().cache().whenIdle());
}

// The Muhurta page as a reader sees it, in English and Tamil at 1280×720 and 600×900: the
// cards say which night a time after midnight belongs to on their Avoid lines too, nothing
// overlaps and no wrapped line is cut.
TEST(MuhurtaPage, PicturesInEnglishAndTamil)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/muhurta", 200, screenFixture("muhurta.json").dump());
    ServerUrl url(server.baseUrl());
    TestApp app(QSize(1280, 720));
    TestEnvironment::pinClock(QDateTime(QDate(2026, 12, 15), QTime(6, 0), Qt::UTC));
    const QString shots = QStringLiteral("/work/shots/readings2");
    QDir().mkpath(shots);
    for (const char *lang : {"en", "ta"}) {
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        auto *page = new MuhurtaScreen(app.context());
        app.app()->navigator()->open(page);
        ASSERT_TRUE(waitUntil([page] { return shownReady(page->readingView()); }));
        // 18 December: Varjyam 04:04–05:40 falls in the night after it.
        const QString night = t(QStringLiteral("night of %1/%2")).arg(18).arg(19);
        QStringList avoid;
        for (const auto *label : page->findChildren<QLabel *>(QStringLiteral("avoidHours")))
            avoid << label->text();
        EXPECT_TRUE(avoid.join(u'\n').contains(night + QStringLiteral(" 04:04–05:40")))
            << lang << avoid.join(u'\n').toStdString();
        for (const auto &size : {QSize(1280, 720), QSize(600, 900)}) {
            app.resize(size);
            ASSERT_TRUE(pictureSettles(app.window()));
            for (const QString &fault : layoutFaults(page->readingView()->content()))
                ADD_FAILURE() << lang << " " << size.width() << ": " << fault.toStdString();
            const QString name = QStringLiteral("muhurta_%1_%2x%3")
                                     .arg(QLatin1String(lang))
                                     .arg(size.width())
                                     .arg(size.height());
            QImage(renderToPng(app.window(), name)).save(shots + u'/' + name + ".png");
        }
        app.resize(QSize(1280, 720));
        app.app()->navigator()->pop();
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
    settleReadings(app.window());
    QCoro::waitFor(app.context().service().cache().whenIdle());
}
