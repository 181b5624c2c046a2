#include "home_shell.h"
#include "screens/kundli_screen.h"
#include "screens/kundli_view.h"
#include "screens/person_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"
#include "ui/avatar.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/format.h"
#include "ui/hud.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace testing_widgets;

// Renders the Kundli tab, a chart page and the chart alone from the engine's real answer into
// build/screenshots/, for looking at; the checks make sure the pictures show what they claim.
namespace {

Json fixture()
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return Json::parse(file.readAll().toStdString());
}

// Renders the window once its layouts have settled; the picture must not be blank.
QImage shoot(QWidget *window, const QString &name)
{
    EXPECT_TRUE(pictureSettles(window)) << name.toStdString();
    const QImage image(renderToPng(window, name));
    EXPECT_GT(inkShare(image), 0.05) << name.toStdString();
    return image;
}

TEST(Screenshots, KundliTabAndChartPage)
{
    FakeServer server;
    const Json answer = fixture();
    server.on("POST", "/api/v1/astro/kundli", 200, answer.dump());
    {
        ServerUrl url(server.baseUrl());
        TestApp app;
        People &people = app.context().people();
        QCoro::waitFor(people.load()); // after the start-up load, which would replace the list
        QCoro::waitFor(
            people.put({"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")}));
        QCoro::waitFor(
            people.put({"k2", "क्षमा शर्मा", "1985-11-20", "18:40", Place::cityPlace("Varanasi")}));
        QCoro::waitFor(people.put(
            {"u3", "", "2001-12-31", "12:00", Place::coordinates(12.97, 77.59, 5.5, "Home")}));
        app.shell()->selectTab(1);
        auto *screen = qobject_cast<KundliScreen *>(app.shell()->tabScreen(1));
        ASSERT_TRUE(screen);
        for (const auto &[size, name] : {std::pair{QSize(1280, 720), "kundli_tab"},
                                         std::pair{QSize(600, 900), "kundli_tab_narrow"}}) {
            app.resize(size);
            const QImage tab = shoot(app.window(), QString::fromLatin1(name));
            ASSERT_EQ(screen->rows().size(), 3u);
            for (const TapRow *row : screen->rows()) // every saved person shows as a row
                EXPECT_TRUE(hasInk(tab, QRect(row->mapTo(app.window(), QPoint()), row->size())))
                    << name << ": " << row->title().toStdString();
        }
        app.resize(QSize(1280, 720));

        screen->openPerson(QStringLiteral("a1"));
        auto *page = qobject_cast<PersonScreen *>(app.app()->navigator()->top());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil(
            [page] { return page->readingView()->state() == ReadingView::State::Ready; }));
        shoot(app.window(), QStringLiteral("kundli_person_wide"));
        auto *scroll = page->findChild<CardsPage *>();
        ASSERT_TRUE(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(app.window(), QStringLiteral("kundli_person_wide_bottom"));
        scroll->verticalScrollBar()->setValue(0);

        // The whole page, top to bottom, for a look below the fold.
        app.resize(QSize(1280, 2300));
        shoot(app.window(), QStringLiteral("kundli_person_wide_full"));

        app.resize(QSize(600, 900));
        shoot(app.window(), QStringLiteral("kundli_person_narrow"));
        app.resize(QSize(600, 3000));
        shoot(app.window(), QStringLiteral("kundli_person_narrow_full"));
    }
}

TEST(Screenshots, ChartAloneAtThreeSizes)
{
    Theme::ensureHudTheme();
    const Json answer = fixture();
    const JsonView k = JsonView(answer)["k"];
    QStringList signs;
    for (const auto &sign : k.list("rashi_short"))
        signs << sign.text();
    for (const int side : {200, 400, 800}) {
        HudBackground frame;
        auto *chart =
            new Chart(Chart::parse(k["by_sign"]), signs, Chart::signIndex(k["lagna_i"]), {3},
                      QStringLiteral("Asha Verma"), QStringLiteral("05-01-1990\n07:05 · Delhi"));
        frame.setChild(chart);
        frame.resize(side + 24, side + 24);
        frame.layout()->setContentsMargins(12, 12, 12, 12);
        frame.show();
        ASSERT_TRUE(pictureSettles(&frame));
        EXPECT_EQ(chart->width(), side);
        const QString path = renderToPng(&frame, QStringLiteral("chart_%1").arg(side));
        EXPECT_GT(inkShare(QImage(path)), 0.05) << side;
    }
}

} // namespace
