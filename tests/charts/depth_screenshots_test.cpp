#include "i18n/i18n.h"
#include "screens/dasha_screen.h"
#include "screens/screen_support.h"
#include "screens/settings_screen.h"
#include "screens/strength_screen.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "ui/dates.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

using namespace testing_widgets;

// Renders the dasha tree, the planetary strengths and the settings page, wide and narrow, in
// English and Hindi, into build/screenshots/ for looking at, and checks what a reader sees.
namespace {

// Answers of the real engine, captured once with its clock at 2026-12-15 12:00 UTC: Asha's
// dasha tree (5 January 1990, 07:05, Delhi) with the running branch opened, and the strengths
// of Ravi (13 September 1981, 01:30, Delhi: the Shadbala textbook's example, where three
// planets fall short of their minimum) in English and in Hindi.
Json chartFixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/") +
               QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

// The colour a bar is painted with near its right end, where the gradient is at full colour.
QColor barEnd(const QImage &image, const ShadbalaBars *bars, int row, QWidget *window)
{
    const QRectF bar = bars->barRect(row);
    const QPoint at = bars->mapTo(window, QPointF(bar.right() - 3, bar.center().y()).toPoint());
    return image.pixelColor(at);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           40;
}

// Each planet's bar is painted mint when it meets its minimum and amber when it falls short,
// and the numbers beside the bars end inside the window.
void expectBarsAsPainted(const QImage &image, QWidget *window, const Json &strengths,
                         const QString &file)
{
    auto *bars = window->findChild<ShadbalaBars *>();
    ASSERT_TRUE(bars) << file.toStdString();
    const auto &planets = strengths["s"]["shadbala"]["planets"];
    ASSERT_EQ(bars->count(), int(planets.size()));
    for (int row = 0; row < bars->count(); ++row) {
        const bool strong = planets[std::size_t(row)]["ratio"].get<double>() >= 1.0;
        const QColor expected = strong ? Theme::colors().good : Theme::colors().caution;
        EXPECT_TRUE(near(barEnd(image, bars, row, window), expected))
            << file.toStdString() << " row " << row;
    }
    const QPoint right = bars->mapTo(window, QPoint(bars->width(), 0));
    EXPECT_LE(right.x(), window->width()) << file.toStdString();
    EXPECT_GT(bars->requiredX(), bars->barRect(0).left()) << file.toStdString();
}

const Person kAsha{"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};
const Person kRavi{"r1", "Ravi Mehta", "1981-09-13", "01:30", Place::cityPlace("Delhi")};

// The opened branch's antardashas each show their own start and end, as the engine gave them.
void expectRealAntardashaDates(QWidget *window, const Json &dasha)
{
    const QStringList texts = visibleTexts(window);
    for (const auto &maha : dasha["d"]["periods"]) {
        if (!maha.contains("periods"))
            continue;
        QStringList spans;
        for (const auto &antar : maha["periods"]) {
            const QString span = fmtDob(QString::fromStdString(antar["start"].get<std::string>())) +
                                 QStringLiteral(" → ") +
                                 fmtDob(QString::fromStdString(antar["end"].get<std::string>()));
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &text) {
                return text.startsWith(span);
            })) << span.toStdString();
            EXPECT_FALSE(spans.contains(span)) << span.toStdString();
            spans << span;
        }
    }
}

TEST(Screenshots, DashaStrengthAndSettings)
{
    FakeServer server;
    const Json tree = chartFixture("dasha.json");
    ASSERT_FALSE(tree.is_null());
    server.on("POST", "/api/v1/astro/dasha", 200, tree.dump());
    ServerUrl url(server.baseUrl());
    TestApp app;
    QCoro::waitFor(app.context().people().load());
    for (const char *lang : {"en", "hi"}) {
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        const Json strengths =
            chartFixture(std::string(lang) == "hi" ? "strength_hi.json" : "strength.json");
        ASSERT_FALSE(strengths.is_null());
        server.on("POST", "/api/v1/astro/strength", 200, strengths.dump());
        auto *dasha = new DashaScreen(app.context(), kAsha);
        app.app()->navigator()->open(dasha);
        ASSERT_TRUE(readingShown(dasha->readingView()));
        auto *strength = new StrengthScreen(app.context(), kRavi);
        auto *settings = new SettingsScreen(app.context());
        const std::pair<QWidget *, const char *> pages[] = {
            {dasha, "dasha"}, {strength, "strength"}, {settings, "settings"}};
        for (const auto &[page, name] : pages) {
            if (page != dasha)
                app.app()->navigator()->open(page);
            if (auto *report = qobject_cast<ReportPage *>(page)) {
                ASSERT_TRUE(readingShown(report->readingView()));
            }
            for (const auto &[size, suffix] :
                 {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
                app.resize(size);
                const QString file =
                    QStringLiteral("%1%2_%3").arg(name, suffix, QString::fromLatin1(lang));
                EXPECT_TRUE(pictureSettles(app.window())) << file.toStdString();
                const QImage image(renderToPng(app.window(), file));
                EXPECT_GT(inkShare(image), 0.05) << file.toStdString();
                if (page == dasha)
                    expectRealAntardashaDates(app.window(), tree);
                if (page == strength)
                    expectBarsAsPainted(image, app.window(), strengths, file);
            }
        }
        for (int i = 0; i < 3; ++i)
            app.app()->navigator()->pop();
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
