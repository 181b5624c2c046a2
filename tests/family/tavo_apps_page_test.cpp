#include "family/tavo_apps_page.h"
#include "family_support.h"
#include "i18n/i18n.h"
#include "screens/screen_support.h"
#include "store/person.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/tap_row.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// The app with its apps page open and loaded.
class AppsPage : public FamilyTest
{
protected:
    void open(QSize size = QSize(1280, 720))
    {
        if (!_app)
            _app = std::make_unique<TestApp>(size);
        _page = new TavoAppsPage(_app->context());
        _app->app()->navigator()->open(_page);
        ASSERT_TRUE(waitUntil([&] { return !_page->isLoading() && !_page->isChecking(); }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        _app.reset();
        tavoUpdateCount().set(0);
        tavoProfileOf() = [] { return TavoProfile(); };
        FamilyTest::TearDown();
    }
    QStringList texts() const { return _app->visibleTexts(); }
    QPushButton *connectButton() const
    {
        return _page->findChild<QPushButton *>(QStringLiteral("tavoConnect"));
    }

    std::unique_ptr<TestApp> _app;
    TavoAppsPage *_page = nullptr;
};

TEST_F(AppsPage, ShowsEveryOtherAppAndNeverThisOne)
{
    open();
    const auto tiles = _page->findChildren<TapRow *>();
    ASSERT_EQ(tiles.size(), 15);
    for (const TapRow *tile : tiles)
        EXPECT_NE(tile->objectName(), "tavoApp_astro");
    EXPECT_EQ(tiles.front()->title(), builtInTavoApps().at(1).name);
    EXPECT_EQ(tiles.front()->subtitle(), builtInTavoApps().at(1).about);
    EXPECT_TRUE(texts().contains("This app"));
    EXPECT_TRUE(texts().contains("Up to date"));
    EXPECT_TRUE(texts().contains("All your TAVO apps are up to date."));
}

TEST_F(AppsPage, WithoutDetailsNothingCanBeShared)
{
    open();
    EXPECT_TRUE(texts().contains("Nothing to share yet — fill in your details in this app first."));
    ASSERT_TRUE(connectButton());
    EXPECT_FALSE(connectButton()->isEnabled());
}

TEST_F(AppsPage, OwnDetailsOverTheProfileUnlessBlank)
{
    ASSERT_TRUE(awaitTask(shareTavoProfile({{"name", "Old"}, {"mobile", "98100"}})) > 0);
    _app = std::make_unique<TestApp>();
    People &people = _app->context().people();
    awaitTask(people.put(
        Person{people.newId(), "Ravi", "1991-01-01", "12:00", Place::cityPlace("Delhi")}));
    // The hook-up, once the people are in, offers the first person's details.
    ASSERT_TRUE(waitUntil([] { return tavoProfileOf()().value("name") == "Ravi"; }));
    tavoProfileOf() = [] {
        return TavoProfile{{"name", "Asha"}, {"mobile", "   "}, {"dob", "1990-05-17"}};
    };
    open();
    EXPECT_EQ(_page->details().value("name"), "Asha");
    EXPECT_EQ(_page->details().value("mobile"), "98100"); // spaces never replace a value
    EXPECT_TRUE(texts().contains("Name: Asha"));
    EXPECT_TRUE(texts().contains("Mobile: 98100"));
    // Shown day first like every other date; shared as the apps store it.
    EXPECT_TRUE(texts().contains("Date of birth: 17-05-1990"));
    EXPECT_EQ(_page->details().value("dob"), "1990-05-17");
    ASSERT_TRUE(connectButton()->isEnabled());

    click(connectButton());
    ASSERT_TRUE(waitUntil([&] {
        return texts().contains("Connected — your other TAVO apps now have these details.");
    }));
    EXPECT_EQ(loadTavoProfile().value("name"), "Asha");
    EXPECT_EQ(loadTavoProfile().value("dob"), "1990-05-17");
    EXPECT_EQ(loadTavoProfile().value("_by"), "astro");
}

TEST_F(AppsPage, CheckAgainShowsProgressUntilTheCheckEnds)
{
    FakeServer server;
    server.on("GET", "/static/tavo-apps.json", 200, registryWith({"astro", "vastu", "gita"}));
    ServerUrl url(server.baseUrl());
    open();
    server.delay("GET", "/static/tavo-apps.json", std::chrono::milliseconds(400));
    const int before = server.count("GET", "/static/tavo-apps.json");
    auto *again = _page->findChild<QToolButton *>(QStringLiteral("tavoCheckAgain"));
    ASSERT_TRUE(again);
    click(again);
    ASSERT_TRUE(_page->isChecking());
    QCoreApplication::processEvents();
    EXPECT_FALSE(_page->findChild<QToolButton *>(QStringLiteral("tavoCheckAgain")));
    EXPECT_TRUE(_page->findChild<QWidget *>(QStringLiteral("tavoChecking")));
    ASSERT_TRUE(waitUntil([&] { return !_page->isChecking(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(_page->findChild<QToolButton *>(QStringLiteral("tavoCheckAgain")));
    EXPECT_FALSE(_page->findChild<QWidget *>(QStringLiteral("tavoChecking")));
    EXPECT_EQ(server.count("GET", "/static/tavo-apps.json"), before + 1); // forced
    // The fetched registry redraws the tiles.
    EXPECT_EQ(_page->findChildren<TapRow *>().size(), 2);
}

TEST_F(AppsPage, AnAppThatCannotBeOpenedSaysSo)
{
    setTavoUrlOpener([](const QUrl &) { return false; });
    open();
    click(_page->findChildren<TapRow *>().front());
    EXPECT_TRUE(waitUntil([&] { return texts().contains("Could not open it."); }));
    setTavoUrlOpener({});
}

TEST_F(AppsPage, ButtonBadgesTheUpdateCount)
{
    _app = std::make_unique<TestApp>();
    auto *button = _app->shell()->findChild<TavoAppsButton *>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    TavoBadgeButton *apps = button->appsButton();
    EXPECT_FALSE(apps->badgeShown());
    EXPECT_EQ(apps->toolTip(), "TAVO apps");
    tavoUpdateCount().set(2);
    EXPECT_TRUE(apps->badgeShown());
    EXPECT_EQ(apps->toolTip(), "TAVO apps · Update available");
    tavoUpdateCount().set(0);
    EXPECT_FALSE(apps->badgeShown());

    click(apps);
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<TavoAppsPage *>(_app->app()->navigator()->top()) != nullptr; }));
}

TEST(TavoBuildDate, IsTheBuildsDayInIndia)
{
    EXPECT_EQ(tavoBuildDate(0), "01-01-2026");
    EXPECT_EQ(tavoBuildDate(429567), "26-10-2026");
    EXPECT_EQ(tavoBuildDate(1110), "02-01-2026"); // 18:30 UTC is already the next day in India
    EXPECT_EQ(tavoBuildDate(1109), "01-01-2026");
}

// The page and the badged button as people see them, for review in build/screenshots.
TEST_F(AppsPage, RenderPageAndBadge)
{
    for (const QSize size : {QSize(1280, 720), QSize(600, 900)}) {
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        _app = std::make_unique<TestApp>(size);
        People &people = _app->context().people();
        awaitTask(people.put(
            Person{people.newId(), "Asha Rao", "1990-05-17", "07:05", Place::cityPlace("Pune")}));
        ASSERT_TRUE(waitUntil([] { return tavoProfileOf()().value("name") == "Asha Rao"; }));
        open(size);
        const QImage page(renderToPng(_app->window(), QStringLiteral("family_apps_page_") + tag));
        ASSERT_EQ(page.size(), size);
        const QRect tile(_page->findChildren<TapRow *>().front()->mapTo(_app->window(), QPoint()),
                         _page->findChildren<TapRow *>().front()->size());
        EXPECT_TRUE(hasInk(page, tile));
        EXPECT_TRUE(connectButton()->isEnabled());

        _app->app()->navigator()->pop();
        tavoUpdateCount().set(1);
        QCoreApplication::processEvents();
        auto *apps = _app->shell()->findChild<TavoAppsButton *>()->appsButton();
        const QImage shell(renderToPng(_app->window(), QStringLiteral("family_badge_") + tag));
        const QRect badge(apps->mapTo(_app->window(), QPoint(apps->width() - 18, 2)),
                          QSize(16, 16));
        // The badge is drawn in the danger colour over the bar.
        const QColor centre = shell.pixelColor(badge.center());
        EXPECT_GT(centre.red(), centre.blue() + 40) << tag.toStdString();
        tavoUpdateCount().set(0);
        _app.reset();
    }
}

TEST_F(AppsPage, RenderPageInHindi)
{
    _app = std::make_unique<TestApp>(QSize(600, 900));
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    open();
    EXPECT_EQ(_page->bar()->title(), "TAVO ऐप्स");
    EXPECT_TRUE(texts().contains("यह ऐप"));
    const QImage page(renderToPng(_app->window(), QStringLiteral("family_apps_page_hi_600x900")));
    EXPECT_EQ(page.size(), QSize(600, 900));
}

} // namespace
