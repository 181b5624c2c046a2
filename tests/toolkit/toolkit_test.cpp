#include "support/widgets.h"
#include "toolkit/elided_label.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/hud_menu.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace testing_widgets;

namespace {

// What the caller saw when it resumed, kept outside the screen, which may be gone by then.
struct Resumption
{
    bool resumed = false;
    int answer = -1;
    bool overlayGone = false;
};

// A screen that asks through a dialog and keeps the answers in a member of its own.
class AskingScreen : public QWidget
{
public:
    QCoro::Task<> ask(Resumption &seen)
    {
        QPointer self(this);
        dialog = new HudDialog(this, QStringLiteral("Delete this chart?"));
        QPointer<HudDialog> watch(dialog);
        auto running = dialog->run();
        const int answer = co_await running;
        seen = {true, answer, watch.isNull()};
        if (!self)
            co_return;
        answers.push_back(answer); // the caller touches its screen after the result
    }

    QPointer<HudDialog> dialog;
    std::vector<int> answers;
};

} // namespace

TEST(ModalOverlay, CallerGoesOnOnlyOnceTheOverlayIsGone)
{
    AskingScreen screen;
    screen.resize(400, 300);
    screen.show();
    Resumption seen;
    auto asking = screen.ask(seen);
    ASSERT_TRUE(screen.dialog);
    screen.dialog->accept();
    EXPECT_FALSE(seen.resumed); // not from inside accept()
    ASSERT_TRUE(waitUntil([&] { return seen.resumed; }));
    EXPECT_EQ(seen.answer, HudDialog::Accepted);
    EXPECT_TRUE(seen.overlayGone);
    EXPECT_EQ(screen.answers, std::vector<int>{HudDialog::Accepted});
}

TEST(ModalOverlay, ClosingTheScreenMidQuestionCancelsWithoutTouchingIt)
{
    auto *screen = new AskingScreen;
    screen->resize(400, 300);
    screen->show();
    Resumption seen;
    auto asking = screen->ask(seen);
    // The dialog goes with its window; under AddressSanitizer a caller resumed inside that
    // destruction writes to the destroyed screen.
    delete screen;
    ASSERT_TRUE(waitUntil([&] { return seen.resumed; }));
    EXPECT_EQ(seen.answer, ModalOverlay::kCancelled);
}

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

namespace {
// How wide the ink of a label's text is on screen, in pixels.
int inkWidth(QWidget *window, const QLabel *label)
{
    const QImage image =
        window->grab(QRect(label->mapTo(window, QPoint()), label->size())).toImage();
    const QColor background = image.pixelColor(0, 0);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                90) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return last < first ? 0 : last - first + 1;
}
} // namespace

// Server messages (some echo what the user typed) and names show as the characters they
// are: "<b>x</b>" is eight characters on screen, not a bold x.
TEST(ServerTexts, ShowAsWrittenNeverAsMarkup)
{
    const QString markup = QStringLiteral("<b>x</b>");
    QWidget host;
    host.resize(800, 600);
    auto *title = new ElidedLabel(&host);
    title->setGeometry(10, 10, 400, 40);
    title->setFullText(markup);
    auto *bar = new MessageBar(&host);
    host.show();
    bar->showPersistent(markup);
    QCoreApplication::processEvents();
    renderToPng(&host, QStringLiteral("startup_message_bar_plain_text"));
    auto check = [&](const QLabel *label) {
        SCOPED_TRACE(label->metaObject()->className());
        const int written = label->fontMetrics().horizontalAdvance(markup);
        EXPECT_GT(inkWidth(&host, label), written * 3 / 4);
    };
    check(title);
    check(bar->findChild<QLabel *>());

    bar->dismiss();
    auto *dialog = new HudDialog(&host, markup);
    dialog->open();
    QCoreApplication::processEvents();
    const QLabel *dialogTitle = nullptr;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text() == markup)
            dialogTitle = label;
    ASSERT_TRUE(dialogTitle);
    check(dialogTitle);
}

// A menu opened from a button at the window's right and bottom edges stays over the window.
TEST(HudMenuPlacement, StaysInsideItsWindowAtTheEdges)
{
    QWidget window;
    window.resize(400, 300);
    window.move(100, 100);
    auto *button = new QPushButton(QStringLiteral("Language"), &window);
    button->setGeometry(320, 260, 80, 40);
    window.show();
    auto *menu = new HudMenu(button);
    for (const char *item : {"English", "हिन्दी", "a rather long entry for the menu's width"})
        menu->addAction(QString::fromUtf8(item));
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(testing_widgets::waitUntil([menu] { return menu->isVisible(); }));
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(area.contains(menu->geometry()))
        << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width() << "x"
        << menu->height();
    menu->close();
}
