#include "i18n/i18n.h"
#include "screens/screen_support.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/nav_strip.h"

#include <QCoroTask>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testing_widgets;

// Renders the shell as people see it (wide, narrow, Hindi) into build/screenshots for review;
// each picture must come out at the window's size with the HUD's dark page, its language
// button and its tab strip painted.
TEST(ShellScreens, RenderWideNarrowAndHindi)
{
    struct Shot
    {
        QString name;
        QSize size;
        QString lang;
        int tab = 1;
    };
    const Shot shots[] = {
        {"shell_wide", {1280, 720}, "en"},           {"shell_narrow", {600, 900}, "en"},
        {"shell_narrow_small", {480, 800}, "en"},    {"shell_hindi", {1280, 720}, "hi"},
        {"shell_placeholder", {1280, 720}, "en", 2}, // a tab without its own screen yet
        {"shell_tamil", {1280, 720}, "ta"},          {"shell_tamil_narrow", {600, 900}, "ta"},
    };
    for (const Shot &shot : shots) {
        TestApp app(shot.size);
        QCoro::waitFor(setLang(shot.lang));
        app.shell()->selectTab(shot.tab);
        QCoreApplication::processEvents();
        const QImage image(renderToPng(app.window(), shot.name));
        ASSERT_EQ(image.size(), shot.size) << shot.name.toStdString();
        const QColor corner = image.pixelColor(image.width() - 2, image.height() / 2);
        EXPECT_LT(corner.lightness(), 60) << shot.name.toStdString();
        // The language button and the tab strip in use are painted, not just the background.
        HomeShell *shell = app.shell();
        const QRect language(shell->languageButton()->mapTo(app.window(), QPoint()),
                             shell->languageButton()->size());
        EXPECT_TRUE(hasInk(image, language)) << shot.name.toStdString();
        const NavStrip *strip = shell->isWide() ? shell->rail() : shell->bar();
        EXPECT_TRUE(hasInk(image, QRect(strip->mapTo(app.window(), QPoint()), strip->size())))
            << shot.name.toStdString();
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}
