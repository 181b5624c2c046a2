#include "i18n/i18n.h"
#include "screens/kundli_view.h"
#include "screens/person_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/chart.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace testing_widgets;

// The Kundli page in each chart style, wide and narrow, in English and Hindi, rendered into
// build/screenshots/ for looking at; each picture shows every planet label, none over another
// or over a sign's name, and the chart whole in the window.
namespace {

Json kundliAnswer(bool hindi)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    Json answer = Json::parse(file.readAll().toStdString());
    if (hindi)
        answer["k"]["rashi_short"] = {"मेष",  "वृष",    "मिथुन", "कर्क", "सिंह", "कन्या",
                                      "तुला", "वृश्चिक", "धनु",   "मकर", "कुंभ",  "मीन"};
    return answer;
}

void expectLabelsShownApart(const Chart &chart, const QImage &image, QWidget *window,
                            const std::string &name)
{
    const auto labels = chart.labels();
    ASSERT_FALSE(labels.empty()) << name;
    const QPoint origin = chart.mapTo(window, QPoint());
    // The chart is whole in the window, not cut at its right edge.
    EXPECT_LE(origin.x() + chart.width(), window->width()) << name;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto &label = labels[i];
        const std::string what = name + " " + label.text.toStdString();
        EXPECT_TRUE(hasInk(image, label.box.translated(origin).toAlignedRect())) << what;
        EXPECT_LE(QFontMetricsF(label.font).horizontalAdvance(label.text), label.box.width() + 0.5)
            << what;
        for (int sign = 0; sign < 12; ++sign)
            EXPECT_FALSE(label.box.intersects(chart.signLabelRect(sign))) << what << " " << sign;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(label.box.intersects(labels[j].box))
                << what << " / " << labels[j].text.toStdString();
    }
    EXPECT_TRUE(hasInk(image, chart.titleRect().translated(origin).toAlignedRect())) << name;
}

TEST(ChartStyleScreenshots, KundliPageInEachStyleWideAndNarrowInEnglishAndHindi)
{
    FakeServer server;
    ServerUrl url(server.baseUrl());
    TestApp app;
    People &people = app.context().people();
    QCoro::waitFor(people.load());
    QCoro::waitFor(
        people.put({"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")}));
    for (const char *lang : {"en", "hi"}) {
        const bool hindi = QLatin1String(lang) == QLatin1String("hi");
        server.on("POST", "/api/v1/astro/kundli", 200, kundliAnswer(hindi).dump());
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        for (const char *style : {"south", "north", "east"}) {
            CalcProfile profile = app.context().service().profile();
            profile.chartStyle = QString::fromLatin1(style);
            QCoro::waitFor(app.context().service().setProfile(profile));
            auto *page = new PersonScreen(app.context(), QStringLiteral("a1"));
            app.app()->navigator()->open(page);
            ASSERT_TRUE(readingShown(page->readingView()));
            auto *view = page->findChild<KundliView *>();
            ASSERT_TRUE(view);
            Chart *chart = view->chart();
            EXPECT_EQ(chart->style(), chartStyleNamed(QString::fromLatin1(style)));
            for (const auto &[size, suffix] :
                 {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
                app.resize(size);
                const QString file =
                    QStringLiteral("chart_%1%2_%3")
                        .arg(QString::fromLatin1(style), QString::fromLatin1(suffix),
                             QString::fromLatin1(lang));
                ASSERT_TRUE(pictureSettles(app.window())) << file.toStdString();
                const QImage image(renderToPng(app.window(), file));
                expectLabelsShownApart(*chart, image, app.window(), file.toStdString());
            }
            // From the Moon, once, wide.
            if (QLatin1String(style) == QLatin1String("north")) {
                auto *panel = view->findChild<ChartWithMoon *>();
                ASSERT_TRUE(panel);
                app.resize(QSize(1280, 720));
                click(panel->firstHouseSwitch()->segment(1));
                ASSERT_TRUE(chart->fromMoon());
                const QString file = QStringLiteral("chart_north_moon_%1").arg(lang);
                ASSERT_TRUE(pictureSettles(app.window()));
                const QImage image(renderToPng(app.window(), file));
                expectLabelsShownApart(*chart, image, app.window(), file.toStdString());
            }
            app.app()->navigator()->pop();
        }
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
