#include "i18n/i18n.h"
#include "store/session.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/nav_strip.h"

#include <QApplication>
#include <QCoroTask>
#include <QFontMetrics>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {
QStringList barLabels(const NavStrip *strip)
{
    QStringList labels;
    for (const auto *button : strip->buttons())
        labels << button->text();
    return labels;
}

QStringList menuTexts(QToolButton *button)
{
    QStringList texts;
    for (const QAction *action : button->menu()->actions())
        texts << action->text();
    return texts;
}
} // namespace

struct WidthCase
{
    int width;
    bool rail;
    QString title;
    int labelsShown;
};

class ShellWidth : public testing::TestWithParam<WidthCase>
{
};

TEST_P(ShellWidth, ChoosesRailOrBarAndTitleByWidth)
{
    const auto &c = GetParam();
    TestApp app(QSize(c.width, 720));
    app.shell()->selectTab(2);
    HomeShell *shell = app.shell();
    ASSERT_EQ(shell->width(), c.width);
    EXPECT_EQ(shell->isWide(), c.rail);
    EXPECT_EQ(shell->rail()->isVisible(), c.rail);
    EXPECT_EQ(shell->bar()->isVisible(), !c.rail);
    EXPECT_EQ(shell->titleText(), c.title);
    const NavStrip *strip = c.rail ? shell->rail() : shell->bar();
    EXPECT_EQ(barLabels(strip).filter(QRegularExpression(".+")).size(), c.labelsShown);
    EXPECT_EQ(strip->buttons().at(2)->text(), "Matching"); // the selected label always shows
}

INSTANTIATE_TEST_SUITE_P(Edges, ShellWidth,
                         testing::Values(WidthCase{900, true, "Rader · Matching", 6},
                                         WidthCase{899, false, "Rader", 6},
                                         WidthCase{520, false, "Rader", 6},
                                         WidthCase{519, false, "Rader", 1}));

TEST(Shell, TabsKeepTheirScreensWhenSwitching)
{
    TestApp app;
    QWidget *kundli = app.shell()->tabScreen(1);
    ASSERT_TRUE(clickText(app.shell()->rail(), "Kundli"));
    EXPECT_EQ(app.shell()->selectedTab(), 1);
    EXPECT_TRUE(kundli->isVisible());
    ASSERT_TRUE(clickText(app.shell()->rail(), "Panchang"));
    EXPECT_EQ(app.shell()->tabScreen(1), kundli);
    EXPECT_FALSE(kundli->isVisible());
}

TEST(Shell, LanguageChangeRelabelsAtOnceKeepsTheTabAndIsRemembered)
{
    TestApp app;
    app.shell()->selectTab(4);
    QMenu *menu = app.shell()->languageButton()->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 19); // the languages, a separator and Settings
    QAction *hindi = menu->actions().at(1);
    EXPECT_EQ(hindi->text(), "हिंदी");
    hindi->trigger();
    waitUntil([&] { return appLang() == "hi"; });

    EXPECT_EQ(app.shell()->selectedTab(), 4);
    EXPECT_EQ(app.shell()->languageButton()->text(), "हिं");
    EXPECT_EQ(app.shell()->titleText(), t("Rader") + " · " + t("World sky"));
    EXPECT_NE(t("World sky"), "World sky");
    EXPECT_TRUE(app.visibleTexts().contains(t("Panchang")));
    EXPECT_FALSE(app.visibleTexts().contains("Panchang"));
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().at(1)->icon().isNull());
    app.prefs().flush();
    EXPECT_EQ(QCoro::waitFor(app.prefs().getString("app_lang")), QString("hi"));
}

// Every language's tab names show whole in the rail and in the bar (wrapped or a little
// smaller, never cut), at the narrowest width that still shows every bar label.
TEST(Shell, EveryLanguagesTabNamesShowWhole)
{
    for (const auto &[width, rail] : {std::pair(1280, true), std::pair(520, false)}) {
        TestApp app(QSize(width, 720));
        for (const Language &language : languages()) {
            SCOPED_TRACE((language.code + (rail ? " rail" : " bar")).toStdString());
            QCoro::waitFor(setLang(language.code));
            QApplication::processEvents();
            const NavStrip *strip = rail ? app.shell()->rail() : app.shell()->bar();
            for (const NavButton *button : strip->buttons()) {
                const auto fitted = button->fittedLabel();
                const QString drawn = fitted.lines.join(QLatin1Char(' '));
                EXPECT_EQ(drawn, button->label().simplified());
                EXPECT_LE(fitted.lines.size(), 2);
                // The lines stay inside the button, under the icon.
                const QFontMetrics metrics(fitted.font);
                for (const QString &line : fitted.lines)
                    EXPECT_LE(metrics.horizontalAdvance(line), button->width() - 4)
                        << line.toStdString();
                EXPECT_LE(button->sizeHint().height(), button->height() + 1);
            }
        }
        QCoro::waitFor(setLang(QStringLiteral("en")));
    }
}

struct BalanceCase
{
    double balance;
    QString shown;
};

class AccountRow : public testing::TestWithParam<BalanceCase>
{
};

TEST_P(AccountRow, ShowsNameAndWholeRupees)
{
    TestApp app;
    app.context().session().setAccount("Asha", GetParam().balance);
    const QStringList texts = menuTexts(app.shell()->accountButton());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Asha · ₹" + GetParam().shown);
    EXPECT_FALSE(app.shell()->accountButton()->menu()->actions().at(0)->isEnabled());
    EXPECT_EQ(texts[1], "Sign out");
}

INSTANTIATE_TEST_SUITE_P(Balances, AccountRow,
                         testing::Values(BalanceCase{99.5, "100"}, BalanceCase{0, "0"},
                                         BalanceCase{250.4, "250"}));

TEST(Shell, SignOutReturnsTheMenuToItsSignedOutForm)
{
    TestApp app;
    EXPECT_EQ(menuTexts(app.shell()->accountButton()), QStringList{"Sign in"});
    app.context().session().setAccount("Asha", 10);
    app.shell()->accountButton()->menu()->actions().at(1)->trigger();
    waitUntil([&] { return !app.context().session().isSignedIn(); });
    EXPECT_EQ(menuTexts(app.shell()->accountButton()), QStringList{"Sign in"});
}
