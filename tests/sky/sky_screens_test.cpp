// The Horoscope and World sky tabs on the engine's real answers (fixtures captured from
// rader-engine for Delhi, 2026-12-15) and on hand-made edge cases.
#include "home_shell.h"
#include "i18n/i18n.h"
#include "screens/horoscope_screen.h"
#include "screens/medini_screen.h"
#include "screens/screen_support.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/segmented_button.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/star_rating.h"
#include "ui/tint_tile.h"
#include "ui/view.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

Json fixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/sky/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Json::parse(file.readAll().toStdString());
}

const Person kAsha{"p1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

// The sign names of the cards, top to bottom.
QStringList cardSigns(const QWidget *content)
{
    QStringList out;
    for (const auto *panel : content->findChildren<HudPanel *>()) {
        if (!panel->objectName().endsWith(QLatin1String("ignCard")))
            continue;
        out << panel->findChildren<QLabel *>().front()->text();
    }
    return out;
}

// Every label's text, shown or not (for blocks built outside a window).
QStringList allTexts(const QWidget *root)
{
    QStringList out;
    for (const auto *label : root->findChildren<QLabel *>())
        out << label->text();
    return out;
}

class SkyTest : public testing::Test
{
protected:
    SkyTest() { QCoro::waitFor(_app->context().people().load()); }
    // Scripted before the app starts, so no request can come before its answer.
    static bool script(FakeServer &server)
    {
        server.on("GET", "/api/v1/astro/horoscope", 200, fixture("horoscope_daily.json").dump());
        server.on("GET", "/api/v1/astro/medini", 200, fixture("medini_day.json").dump());
        server.on("GET", "/api/v1/astro/medini/year", 200, fixture("medini_year.json").dump());
        return true;
    }
    ~SkyTest() override { awaitTask(setLang(QStringLiteral("en"))); }

    template <class Screen> Screen *tab(int index)
    {
        _app->shell()->selectTab(index);
        auto *screen = _app->shell()->findChild<Screen *>();
        EXPECT_TRUE(screen);
        return screen;
    }
    HoroscopeScreen *horoscope() { return tab<HoroscopeScreen>(3); }
    MediniScreen *medini() { return tab<MediniScreen>(4); }
    std::string lastParam(const char *path, const char *name)
    {
        std::string value;
        for (const auto &r : _server.requests())
            if (r.path == path)
                value = r.param(name);
        return value;
    }

    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    bool _scripted = script(_server);
    std::unique_ptr<TestApp> _app = std::make_unique<TestApp>();
};

TEST(HoroscopeStars, FillTheWholePartOfTheRatingUpToFive)
{
    Json answer = {{"r",
                    {{"moon_sign", "Meena"},
                     {"signs",
                      {{{"sign_i", 0}, {"sign", "A"}, {"stars", 3}},
                       {{"sign_i", 1}, {"sign", "B"}, {"stars", 3.5}},
                       {{"sign_i", 2}, {"sign", "C"}},
                       {{"sign_i", 3}, {"sign", "D"}, {"stars", 7}},
                       {{"sign_i", 4}, {"sign", "E"}, {"stars", "4"}}}}}}};
    std::unique_ptr<QWidget> built(
        HoroscopeScreen::buildForecast(JsonView(answer), QStringLiteral("daily"), std::nullopt));
    QList<int> filled;
    for (const auto *stars : built->findChildren<StarRating *>())
        filled << stars->filled();
    EXPECT_EQ(filled, (QList<int>{3, 3, 0, 5, 0}));
}

TEST_F(SkyTest, WithoutPeopleNoSignIsMarkedAndTheServersOrderStays)
{
    auto *screen = horoscope();
    ASSERT_TRUE(readingShown(screen->readingView()));
    const QWidget *content = screen->readingView()->content();
    EXPECT_FALSE(tagTexts(content).contains(QStringLiteral("Your sign")));
    const auto signs = cardSigns(content);
    ASSERT_EQ(signs.size(), 12);
    EXPECT_EQ(signs.front(), QStringLiteral("Mesha (Aries)"));
    EXPECT_EQ(signs.back(), QStringLiteral("Meena (Pisces)"));
    EXPECT_EQ(_server.count("POST", "/api/v1/astro/kundli"), 0);
}

TEST_F(SkyTest, FirstPersonsMoonSignComesFirstMarkedAndIsLookedUpOnce)
{
    _server.on("POST", "/api/v1/astro/kundli", 200, R"({"k": {"moon_sign_i": 5.7}})");
    QCoro::waitFor(_app->context().people().put(kAsha));
    auto *screen = horoscope();
    ASSERT_TRUE(waitUntil([&] { return screen->moonSignIndex() == 5; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    const QWidget *content = screen->readingView()->content();
    const auto signs = cardSigns(content);
    ASSERT_EQ(signs.size(), 12);
    // Kanya first; the others in the server's order.
    EXPECT_EQ(signs.mid(0, 3),
              (QStringList{QStringLiteral("Kanya (Virgo)"), QStringLiteral("Mesha (Aries)"),
                           QStringLiteral("Vrishabha (Taurus)")}));
    EXPECT_EQ(tagTexts(content).count(QStringLiteral("Your sign")), 1);
    screen->setPeriod(QStringLiteral("weekly"));
    screen->setPeriod(QStringLiteral("daily"));
    QTest::qWait(50);
    EXPECT_EQ(_server.count("POST", "/api/v1/astro/kundli"), 1);
}

TEST_F(SkyTest, AFailedLookupMarksNothing)
{
    _server.on("POST", "/api/v1/astro/kundli", 500, R"({"detail": "down"})");
    QCoro::waitFor(_app->context().people().put(kAsha));
    auto *screen = horoscope();
    ASSERT_TRUE(waitUntil([&] { return _server.count("POST", "/api/v1/astro/kundli") == 1; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    QTest::qWait(50);
    EXPECT_FALSE(screen->moonSignIndex());
    EXPECT_EQ(cardSigns(screen->readingView()->content()).front(), QStringLiteral("Mesha (Aries)"));
}

// "Your sign" belongs to the first saved person: it goes when nobody is saved, and when the
// lookup for a new first person fails it does not stay from the one before.
TEST_F(SkyTest, YourSignGoesWithTheFirstPerson)
{
    _server.on("POST", "/api/v1/astro/kundli", 200, R"({"k": {"moon_sign_i": 5}})");
    People &people = _app->context().people();
    QCoro::waitFor(people.put(kAsha));
    auto *screen = horoscope();
    auto marked = [&] {
        return readingShown(screen->readingView()) &&
               tagTexts(screen->readingView()->content()).contains(QStringLiteral("Your sign"));
    };
    ASSERT_TRUE(waitUntil([&] { return screen->moonSignIndex() == 5 && marked(); }));

    QCoro::waitFor(people.remove(kAsha.id));
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_FALSE(screen->moonSignIndex());
    EXPECT_FALSE(marked());
    EXPECT_EQ(cardSigns(screen->readingView()->content()).front(), QStringLiteral("Mesha (Aries)"));

    // Saved again: looked up again and marked.
    QCoro::waitFor(people.put(kAsha));
    ASSERT_TRUE(waitUntil([&] { return screen->moonSignIndex() == 5 && marked(); }));

    // Her birth time corrected, and the lookup fails: her old sign is not shown as hers.
    _server.on("POST", "/api/v1/astro/kundli", 500, R"({"detail": "down"})");
    Person corrected = kAsha;
    corrected.tob = QStringLiteral("19:05");
    const int lookups = _server.count("POST", "/api/v1/astro/kundli");
    QCoro::waitFor(people.put(corrected));
    ASSERT_TRUE(
        waitUntil([&] { return _server.count("POST", "/api/v1/astro/kundli") == lookups + 1; }));
    QTest::qWait(50);
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_FALSE(screen->moonSignIndex());
    EXPECT_FALSE(marked());
}

TEST_F(SkyTest, OnlyTodayShowsTheMoonLine)
{
    auto *screen = horoscope();
    ASSERT_TRUE(readingShown(screen->readingView()));
    auto moonLine = [&] {
        auto *line =
            screen->readingView()->content()->findChild<QLabel *>(QStringLiteral("moonToday"));
        return line ? line->text() : QString();
    };
    EXPECT_EQ(moonLine(), QStringLiteral("Moon today in Kumbha (Aquarius)"));
    _server.on("GET", "/api/v1/astro/horoscope", 200, fixture("horoscope_weekly.json").dump());
    screen->periodControl()->segment(1)->click();
    EXPECT_EQ(screen->period(), QStringLiteral("weekly"));
    ASSERT_TRUE(
        waitUntil([&] { return lastParam("/api/v1/astro/horoscope", "period") == "weekly"; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_TRUE(moonLine().isEmpty());
}

TEST_F(SkyTest, OnlyASwitchToOrFromHindiReloadsTheForecast)
{
    auto *screen = horoscope();
    ASSERT_TRUE(readingShown(screen->readingView()));
    auto loads = [&] { return _server.count("GET", "/api/v1/astro/horoscope"); };
    EXPECT_EQ(loads(), 1);
    awaitTask(setLang(QStringLiteral("ta")));
    QTest::qWait(100);
    EXPECT_EQ(loads(), 1); // Tamil and English both ask the engine in English
    _server.on("GET", "/api/v1/astro/horoscope", 200, fixture("horoscope_daily_hi.json").dump());
    awaitTask(setLang(QStringLiteral("hi")));
    ASSERT_TRUE(waitUntil([&] { return loads() == 2; }));
    EXPECT_EQ(lastParam("/api/v1/astro/horoscope", "lang"), "hi");
    awaitTask(setLang(QStringLiteral("mr")));
    ASSERT_TRUE(waitUntil([&] { return loads() == 3; }));
    EXPECT_EQ(lastParam("/api/v1/astro/horoscope", "lang"), "en");
}

TEST(MediniColours, ScoreEdgesAndTendencyWordOrder)
{
    const auto &c = Theme::colors();
    struct ScoreCase
    {
        std::optional<double> score;
        QColor colour;
    };
    for (const auto &[score, colour] :
         {ScoreCase{7, c.good}, ScoreCase{6.9, c.accent}, ScoreCase{5, c.accent},
          ScoreCase{4, c.caution}, ScoreCase{3.9, c.danger}, ScoreCase{std::nullopt, c.danger}})
        EXPECT_EQ(MediniScreen::scoreColor(score), colour) << score.value_or(-1);
    EXPECT_EQ(c.good.rgba(), 0xFF2BF0A0u);
    EXPECT_EQ(c.accent.rgba(), 0xFFFBBF24u);
    EXPECT_EQ(c.caution.rgba(), 0xFFFFB23Fu);
    EXPECT_EQ(c.danger.rgba(), 0xFFFF4D6Du);

    struct TendencyCase
    {
        const char *text;
        QColor colour;
    };
    for (const auto &[text, colour] :
         {TendencyCase{"Mixed but GOOD", c.good}, TendencyCase{"Calm, favourable", c.good},
          TendencyCase{"Strong", c.good}, TendencyCase{"Steady", c.accent},
          TendencyCase{"Neutral", c.accent}, TendencyCase{"Moderate", c.accent},
          TendencyCase{"Heightened", c.caution}, TendencyCase{"", c.caution}})
        EXPECT_EQ(MediniScreen::tendencyColor(QString::fromLatin1(text)), colour) << text;
}

TEST(MediniDay, MissingOrOutOfRangeScoresAndEmptyLists)
{
    struct Case
    {
        Json snap;
        QString shown;
        double fraction;
    };
    for (const auto &c :
         {Case{Json::object(), "0", 0}, Case{{{"score", 12}}, "12", 1},
          Case{{{"score", -2.5}}, "-2.5", 0}, Case{{{"score", 6.5}}, "6.5", 0.65}}) {
        const Json answer = {{"snap", c.snap}};
        std::unique_ptr<QWidget> built(MediniScreen::buildDay(JsonView(answer)));
        const auto *score = built->findChild<GlowLabel *>(QStringLiteral("score"));
        ASSERT_TRUE(score);
        EXPECT_EQ(score->text(), c.shown);
        EXPECT_DOUBLE_EQ(built->findChildren<ProgressRow *>().front()->fraction(), c.fraction);
        EXPECT_TRUE(allTexts(built.get()).contains(QStringLiteral("No close conjunctions today.")));
    }
    // Past the ephemeris's end the engine names no ingress, only the day it looked up to.
    const Json late = {
        {"transits",
         {{{"planet", "Saturn"}, {"sign", "Mesha (Aries)"}, {"next_none_before", "2399-12-30"}}}}};
    std::unique_ptr<QWidget> lateDay(MediniScreen::buildDay(JsonView(late)));
    EXPECT_TRUE(allTexts(lateDay.get()).contains(QStringLiteral("Next: none before 30-12-2399")));
    const Json year = {{"chart", {{"year", 2030}}}};
    std::unique_ptr<QWidget> built(MediniScreen::buildYear(JsonView(year)));
    EXPECT_TRUE(allTexts(built.get()).contains(QStringLiteral("No eclipse this year.")));
}

TEST_F(SkyTest, DayViewShowsTheEnginesSky)
{
    auto *screen = medini();
    ASSERT_TRUE(readingShown(screen->readingView()));
    const Json answer = fixture("medini_day.json");
    const QWidget *content = screen->readingView()->content();
    EXPECT_EQ(content->findChildren<TintTile *>().size(), answer["snap"]["domains"].size());
    const auto tiles = content->findChildren<TintTile *>();
    for (std::size_t i = 0; i < std::size_t(tiles.size()); ++i)
        EXPECT_EQ(tiles[int(i)]->color(),
                  MediniScreen::tendencyColor(QString::fromStdString(
                      answer["snap"]["domains"][i]["tendency"].get<std::string>())));
    const auto texts = visibleTexts(content);
    EXPECT_TRUE(texts.contains(QStringLiteral("COSMIC WEATHER")));
    for (const auto &p : answer["transits"])
        EXPECT_TRUE(texts.contains(
            QStringLiteral("Next: ") +
            QString::fromStdString(p["next"]["sign"].get<std::string>()) + QStringLiteral(" · ") +
            fmtDob(QString::fromStdString(p["next"]["date"].get<std::string>()))));
    EXPECT_TRUE(texts.contains(QStringLiteral("Next: Karka (Cancer) · 25-01-2027")));
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "d"), isoDay().toStdString());
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "city"), "Delhi");
}

// Dates read DD-MM-YYYY as on every other screen, never as the engine writes them.
TEST_F(SkyTest, DayAndYearShowDatesDayFirst)
{
    const QRegularExpression iso(QStringLiteral(R"(\d{4}-\d{2}-\d{2})"));
    auto *screen = medini();
    ASSERT_TRUE(readingShown(screen->readingView()));
    for (const QString &text : visibleTexts(screen))
        EXPECT_FALSE(text.contains(iso)) << text.toStdString();
    screen->setView(QStringLiteral("year"));
    ASSERT_TRUE(waitUntil([&] {
        return screen->readingView()->reloadKey().startsWith(QString::number(screen->year()));
    }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    const QStringList texts = visibleTexts(screen);
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(iso)) << text.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("14-04-2026 09:32 · Lagna: Mithuna (Gemini)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("17-02-2026 · Annular Solar eclipse")));
}

// "Today" on both tabs is the date at the user's place, not India's: at 20:00 UTC a user in
// London still has the 1st while India has the 2nd. Both tabs ask about the place's city, and
// the forecast's key carries the city and its day, so a move or a new day asks again.
TEST_F(SkyTest, TodayIsTheDateAtTheUsersPlace)
{
    TestEnvironment::pinClock(QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC));
    QCoro::waitFor(_app->context().people().setPanchangPlace(
        Place::atlasPlace(QStringLiteral("London"), QStringLiteral("London, GB"), 51.51, -0.13,
                          QStringLiteral("Europe/London"))));
    auto *forecast = horoscope();
    ASSERT_TRUE(readingShown(forecast->readingView()));
    EXPECT_EQ(lastParam("/api/v1/astro/horoscope", "city"), "London");
    EXPECT_TRUE(forecast->readingView()->reloadKey().endsWith(u"|London|2026-03-01"))
        << forecast->readingView()->reloadKey().toStdString();
    auto *sky = medini();
    ASSERT_TRUE(readingShown(sky->readingView()));
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "d"), "2026-03-01");
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "city"), "London");
    EXPECT_FALSE(sky->findChild<QPushButton *>(QStringLiteral("todayButton")));

    // Moved to Pune, the same moment is already the 2nd.
    QCoro::waitFor(_app->context().people().setPanchangPlace(Place::cityPlace("Pune")));
    ASSERT_TRUE(waitUntil([&] { return lastParam("/api/v1/astro/medini", "d") == "2026-03-02"; }));
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "city"), "Pune");
    forecast = horoscope();
    ASSERT_TRUE(waitUntil([&] { return lastParam("/api/v1/astro/horoscope", "city") == "Pune"; }));
    EXPECT_TRUE(forecast->readingView()->reloadKey().endsWith(u"|Pune|2026-03-02"))
        << forecast->readingView()->reloadKey().toStdString();
}

TEST_F(SkyTest, CoordinatePlaceAsksForDelhiUntilACityIsChosen)
{
    QCoro::waitFor(_app->context().people().setPanchangPlace(
        Place::coordinates(19.07, 72.88, 5.5, QStringLiteral("My flat"))));
    auto *screen = medini();
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "city"), "Delhi");
    screen->chooseCity(QStringLiteral("Mumbai"));
    ASSERT_TRUE(waitUntil([&] { return lastParam("/api/v1/astro/medini", "city") == "Mumbai"; }));
    // A later Panchang place does not move a city chosen here.
    QCoro::waitFor(_app->context().people().setPanchangPlace(Place::cityPlace("Pune")));
    QTest::qWait(50);
    EXPECT_EQ(screen->city(), QStringLiteral("Mumbai"));
}

TEST_F(SkyTest, ACityOutsideTheListIsUsedAndShownAsTheHint)
{
    QCoro::waitFor(_app->context().people().setPanchangPlace(Place::cityPlace("Shimoga")));
    auto *screen = medini();
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_EQ(lastParam("/api/v1/astro/medini", "city"), "Shimoga");
    auto *combo = screen->findChild<QComboBox *>(QStringLiteral("cityCombo"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->placeholderText(), QStringLiteral("Shimoga"));
}

TEST_F(SkyTest, BarStepsDaysAndYearsAndOffersTodayOnlyAwayFromToday)
{
    auto *screen = medini();
    ASSERT_TRUE(readingShown(screen->readingView()));
    auto todayButton = [&] {
        return screen->findChild<QPushButton *>(QStringLiteral("todayButton"));
    };
    EXPECT_FALSE(todayButton());
    screen->setDate(shiftDay(isoDay(), 1));
    ASSERT_TRUE(waitUntil([&] { return todayButton() && todayButton()->isVisible(); }));
    todayButton()->click();
    EXPECT_EQ(screen->date(), isoDay());

    screen->setView(QStringLiteral("year"));
    const int year = screen->year();
    ASSERT_TRUE(waitUntil(
        [&] { return lastParam("/api/v1/astro/medini/year", "year") == std::to_string(year); }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    QStringList titles;
    for (const auto *card : screen->readingView()->content()->findChildren<SectionCard *>())
        titles << card->title();
    EXPECT_TRUE(
        titles.join(QLatin1Char('|')).contains(QStringLiteral("Jupiter"), Qt::CaseInsensitive))
        << titles.join(QLatin1Char('|')).toStdString();
    screen->setView(QStringLiteral("about"));
    EXPECT_FALSE(screen->readingView());
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("cityCombo")) &&
                 screen->findChild<QComboBox *>(QStringLiteral("cityCombo"))->isVisible());
}

// World sky's day and year in English, Hindi and Tamil at both sizes, the day scrolled to the
// transits' dates; every date on them reads day first.
TEST_F(SkyTest, WorldSkyScreenshotsInThreeLanguages)
{
    const QRegularExpression iso(QStringLiteral(R"(\d{4}-\d{2}-\d{2})"));
    for (const char *lang : {"en", "hi", "ta"}) {
        awaitTask(setLang(QString::fromLatin1(lang)));
        auto *world = medini();
        for (const char *view : {"day", "year"}) {
            world->setView(QString::fromLatin1(view));
            ASSERT_TRUE(waitUntil([&] {
                return world->readingView() && shownReady(world->readingView()) &&
                       (QLatin1String(view) == QLatin1String("day") ||
                        world->readingView()->reloadKey().startsWith(
                            QString::number(world->year())));
            }));
            for (const QString &text : visibleTexts(world))
                EXPECT_FALSE(text.contains(iso)) << lang << " " << text.toStdString();
            for (const auto &[size, suffix] :
                 {std::pair{QSize(1280, 720), "1280x720"}, std::pair{QSize(600, 900), "600x900"}}) {
                _app->resize(size);
                QTest::qWait(100);
                auto *page = world->findChild<QScrollArea *>();
                ASSERT_TRUE(page);
                page->verticalScrollBar()->setValue(QLatin1String(view) == QLatin1String("day")
                                                        ? page->verticalScrollBar()->maximum()
                                                        : 0);
                pictureSettles(_app->window());
                const QImage image(
                    renderToPng(_app->window(), QStringLiteral("world_sky_%1_%2_%3")
                                                    .arg(QLatin1String(view), QLatin1String(lang),
                                                         QLatin1String(suffix))));
                EXPECT_GT(inkShare(image), 0.05) << view << lang << suffix;
            }
        }
    }
}

TEST_F(SkyTest, Screenshots)
{
    auto shoot = [&](const QString &name) {
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
            _app->resize(size);
            QTest::qWait(100);
            pictureSettles(_app->window());
            const QImage image(renderToPng(_app->window(), name + QString::fromLatin1(suffix)));
            EXPECT_GT(inkShare(image), 0.05) << name.toStdString() << suffix;
        }
    };
    auto *sky = horoscope();
    for (const char *period : {"daily", "weekly", "monthly", "yearly"}) {
        _server.on("GET", "/api/v1/astro/horoscope", 200,
                   fixture((std::string("horoscope_") + period + ".json").c_str()).dump());
        sky->setPeriod(QString::fromLatin1(period));
        ASSERT_TRUE(readingShown(sky->readingView()));
        shoot(QStringLiteral("horoscope_") + QString::fromLatin1(period));
    }
    auto *world = medini();
    ASSERT_TRUE(readingShown(world->readingView()));
    shoot(QStringLiteral("medini_day"));
    // The whole reading at the page's width, to see the blocks below the first screen.
    _app->resize(QSize(1280, 720));
    QTest::qWait(100);
    EXPECT_GT(inkShare(QImage(
                  renderToPng(world->readingView()->content(), QStringLiteral("medini_day_full")))),
              0.05);
    world->setView(QStringLiteral("year"));
    ASSERT_TRUE(waitUntil([&] {
        return world->readingView()->reloadKey().startsWith(QString::number(world->year()));
    }));
    ASSERT_TRUE(readingShown(world->readingView()));
    shoot(QStringLiteral("medini_year"));
    _app->resize(QSize(1280, 720));
    QTest::qWait(100);
    EXPECT_GT(inkShare(QImage(renderToPng(world->readingView()->content(),
                                          QStringLiteral("medini_year_full")))),
              0.05);
    world->setView(QStringLiteral("about"));
    shoot(QStringLiteral("medini_about"));

    // In Hindi: the translated About texts, and the forecast the engine wrote in Hindi.
    _server.on("GET", "/api/v1/astro/horoscope", 200, fixture("horoscope_daily_hi.json").dump());
    awaitTask(setLang(QStringLiteral("hi")));
    shoot(QStringLiteral("medini_about_hi"));
    sky = horoscope();
    sky->setPeriod(QStringLiteral("daily"));
    ASSERT_TRUE(waitUntil([&] { return lastParam("/api/v1/astro/horoscope", "lang") == "hi"; }));
    ASSERT_TRUE(readingShown(sky->readingView()));
    shoot(QStringLiteral("horoscope_daily_hi"));
    settleReadings(_app->window());
}

// The week's and month's forecast and the World sky as a reader sees them, in English and in
// Tamil at 1280×720 and 600×900: the cards are there, the sign cards of a row end level, rows
// of blocks use the width (three columns of signs, two of cards) when wide and one column
// when narrow, nothing overlaps and no wrapped text is cut.
TEST_F(SkyTest, PicturesUseTheWidthInEnglishAndTamil)
{
    const QString shots = QStringLiteral("/work/shots/readings2");
    QDir().mkpath(shots);
    auto check = [&](const QString &name, const QWidget *content) {
        for (const auto &[size, wide] :
             {std::pair{QSize(1280, 720), true}, std::pair{QSize(600, 900), false}}) {
            _app->resize(size);
            ASSERT_TRUE(pictureSettles(_app->window()));
            for (const QString &fault : layoutFaults(content))
                ADD_FAILURE() << name.toStdString() << " " << size.width() << ": "
                              << fault.toStdString();
            for (const auto *cols : content->findChildren<Cols *>()) {
                if (!cols->isVisibleTo(content) || shownBlocks(cols).size() < 2)
                    continue;
                EXPECT_EQ(cols->columnCount() >= 2, wide)
                    << name.toStdString() << " " << size.width();
                const auto blocks = shownBlocks(cols);
                if (std::all_of(blocks.begin(), blocks.end(), [](const QWidget *b) {
                        return b->objectName().endsWith(QLatin1String("ignCard"));
                    })) {
                    EXPECT_EQ(cols->columnCount(), wide ? 3 : 1) << name.toStdString();
                    EXPECT_TRUE(rowsEndLevel(cols)) << name.toStdString() << size.width();
                }
            }
            const QString file =
                QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height());
            QImage(renderToPng(_app->window(), file)).save(shots + u'/' + file + ".png");
            QImage(renderToPng(const_cast<QWidget *>(content), file + "_full"))
                .save(shots + u'/' + file + "_full.png");
        }
        _app->resize(QSize(1280, 720));
    };
    for (const char *lang : {"en", "ta"}) {
        awaitTask(setLang(QString::fromLatin1(lang)));
        auto *sky = horoscope();
        for (const char *period : {"weekly", "monthly"}) {
            const Json answer = fixture((std::string("horoscope_") + period + ".json").c_str());
            _server.on("GET", "/api/v1/astro/horoscope", 200, answer.dump());
            sky->setPeriod(QString::fromLatin1(period));
            ASSERT_TRUE(waitUntil([&] {
                return lastParam("/api/v1/astro/horoscope", "period") == period &&
                       shownReady(sky->readingView());
            }));
            const auto signs = cardSigns(sky->readingView()->content());
            EXPECT_EQ(signs.size(), 12);
            EXPECT_TRUE(signs.contains(
                QString::fromStdString(answer["r"]["signs"][0]["sign"].get<std::string>())));
            check(QStringLiteral("horoscope_%1_%2").arg(QLatin1String(period), QLatin1String(lang)),
                  sky->readingView()->content());
        }
        auto *world = medini();
        world->setView(QStringLiteral("day"));
        ASSERT_TRUE(readingShown(world->readingView()));
        QStringList titles;
        for (const auto *card : world->readingView()->content()->findChildren<SectionCard *>())
            titles << card->title();
        for (const char *card : {"Planets today", "Moon & conjunctions", "World domains"})
            EXPECT_TRUE(titles.contains(t(QString::fromLatin1(card)), Qt::CaseInsensitive)) << card;
        check(QStringLiteral("world_sky_%1").arg(QLatin1String(lang)),
              world->readingView()->content());
    }
}

} // namespace
