#include "support/widgets.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using namespace testing_widgets;

TEST(Navigator, PushedPageCoversTheRootAndHandsItsResultToTheCaller)
{
    Navigator navigator;
    auto *root = new QLabel("root");
    navigator.setRoot(root);
    navigator.resize(400, 300);
    navigator.show();

    auto *first = new QLabel("first");
    auto *second = new QLabel("second");
    std::optional<QVariant> firstResult;
    // The lambda must outlive its coroutine: it holds the captures.
    auto wait = [&]() -> QCoro::Task<> { firstResult = co_await navigator.push(first); };
    auto waiting = wait();
    navigator.open(second);
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top(), second);
    EXPECT_FALSE(root->isVisible());

    QPointer<QLabel> watch(second);
    navigator.pop(QVariant("ignored")); // the second page's result is not the first's
    EXPECT_FALSE(firstResult.has_value());
    EXPECT_EQ(navigator.top(), first);
    navigator.remove(first, QVariant(42));
    ASSERT_TRUE(firstResult.has_value());
    EXPECT_EQ(firstResult->toInt(), 42);
    EXPECT_EQ(navigator.depth(), 0);
    EXPECT_TRUE(root->isVisible());
    navigator.pop(); // popping the root does nothing
    EXPECT_TRUE(root->isVisible());
    waitUntil([&] { return !watch; });
    EXPECT_TRUE(watch.isNull()); // popped pages are deleted
}

TEST(Navigator, ClosingTheStackResolvesWaitingCallers)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->setRoot(new QLabel("root"));
    std::optional<QVariant> result;
    auto wait = [&]() -> QCoro::Task<> { result = co_await navigator->push(new QLabel("x")); };
    auto waiting = wait();
    navigator.reset();
    EXPECT_TRUE(result.has_value());
}

TEST(MessageBar, ShowsForItsDurationAndRunsItsAction)
{
    QWidget host;
    host.resize(800, 600);
    auto *child = new QLabel("deep", &host);
    auto *bar = new MessageBar(&host);
    host.show();
    EXPECT_EQ(MessageBar::of(child), bar);

    showMessage(child, "Saved", 50);
    EXPECT_EQ(bar->text(), "Saved");
    EXPECT_LT(bar->geometry().bottom(), host.height());
    EXPECT_TRUE(waitUntil([&] { return bar->text().isEmpty(); }));

    int taps = 0;
    bar->showPersistent("Low balance", "Add money", [&] { ++taps; });
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->text(), "Low balance");
    ASSERT_TRUE(clickText(&host, "Add money"));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(bar->text().isEmpty());
}
