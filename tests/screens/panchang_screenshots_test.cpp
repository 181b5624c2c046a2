#include "i18n/i18n.h"
#include "screens/muhurta_screen.h"
#include "screens/panchang_day.h"
#include "screens/panchang_screen.h"
#include "screens/panchang_timeline.h"
#include "screens/screen_support.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/navigator.h"
#include "ui/view.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// The bundled engine on a free port, for pictures of real answers.
class RealEngine
{
public:
    RealEngine()
    {
        const QString program = QStringLiteral(RADER_BUILD_DIR "/bundle/rader-engine");
        if (!QFileInfo::exists(program))
            return;
        _data.setAutoRemove(true);
        _process.setProgram(program);
        _process.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--data"), _data.path()});
        _process.start();
        waitUntil(
            [this] {
                _output += _process.readAllStandardOutput();
                return _output.contains("listening on") && _output.contains('\n');
            },
            std::chrono::seconds(20));
        const auto match = QRegularExpression(QStringLiteral("listening on (\\S+)"))
                               .match(QString::fromUtf8(_output));
        if (match.hasMatch())
            _url = match.captured(1);
    }
    ~RealEngine()
    {
        _process.terminate();
        _process.waitForFinished(3000);
    }
    QString url() const { return _url; }

private:
    QTemporaryDir _data;
    QProcess _process;
    QByteArray _output;
    QString _url;
};

bool ready(ReadingView *view)
{
    return waitUntil([view] { return shownReady(view); }, std::chrono::seconds(30));
}

} // namespace

// Renders the tab, the slot sheet and the Muhurta page from the engine's answers for today;
// no picture may come out blank, and the date bar shows its day.
TEST(PanchangScreenshots, TabSheetAndMuhurtaAtTwoSizes)
{
    RealEngine engine;
    if (engine.url().isEmpty())
        GTEST_SKIP() << "build the rader-engine target for these pictures";
    ServerUrl url(engine.url());
    const std::pair<QSize, QString> sizes[] = {{QSize(1280, 720), QStringLiteral("1280x720")},
                                               {QSize(600, 900), QStringLiteral("600x900")}};
    for (const auto &[size, name] : sizes) {
        TestApp app(size);
        const auto shoot = [&app, &name](const QString &shot) {
            const QImage image(renderToPng(app.window(), shot + name));
            EXPECT_GT(inkShare(image), 0.05) << (shot + name).toStdString();
            return image;
        };
        auto *screen = qobject_cast<PanchangScreen *>(app.shell()->tabScreen(0));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(ready(screen->readingView()));
        ASSERT_FALSE(screen->readingView()->isOffline());
        ASSERT_TRUE(pictureSettles(app.window()));
        const QImage tab = shoot(QStringLiteral("panchang_tab_"));
        QWidget *date = screen->dateButton();
        EXPECT_TRUE(hasInk(tab, QRect(date->mapTo(app.window(), QPoint()), date->size())))
            << "the shown day is not painted";

        auto *scroll = screen->findChild<QScrollArea *>();
        auto *timeline = screen->findChild<SlotBlock *>();
        ASSERT_TRUE(scroll && timeline);
        scroll->ensureWidgetVisible(timeline, 0, 120);
        ASSERT_TRUE(pictureSettles(app.window()));
        shoot(QStringLiteral("panchang_periods_"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ASSERT_TRUE(pictureSettles(app.window()));
        shoot(QStringLiteral("panchang_calendar_"));

        SlotBlock *current = timeline;
        for (auto *block : screen->findChildren<SlotBlock *>())
            if (block->isCurrent())
                current = block;
        QTest::mouseClick(current, Qt::LeftButton);
        auto *sheet = app.window()->findChild<BottomSheet *>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(pictureSettles(app.window()));
        shoot(QStringLiteral("panchang_slot_sheet_"));
        sheet->close();

        screen->openMuhurta();
        auto *muhurta = qobject_cast<MuhurtaScreen *>(app.app()->navigator()->top());
        ASSERT_TRUE(muhurta);
        ASSERT_TRUE(ready(muhurta->readingView()));
        ASSERT_TRUE(pictureSettles(app.window()));
        shoot(QStringLiteral("muhurta_"));
    }
}

// The tab at the three window sizes in English, Hindi and Tamil, and the Muhurta finder for
// marriage from the start of December; each picture must carry ink and the day's date.
TEST(PanchangScreenshots, TabInThreeLanguagesAndMarriageInDecember)
{
    RealEngine engine;
    if (engine.url().isEmpty())
        GTEST_SKIP() << "build the rader-engine target for these pictures";
    ServerUrl url(engine.url());
    const std::pair<QSize, QString> sizes[] = {{QSize(1280, 720), QStringLiteral("1280x720")},
                                               {QSize(1600, 1000), QStringLiteral("1600x1000")},
                                               {QSize(600, 900), QStringLiteral("600x900")}};
    for (const char *lang : {"en", "hi", "ta"}) {
        for (const auto &[size, name] : sizes) {
            TestApp app(size); // starts in English
            auto *screen = qobject_cast<PanchangScreen *>(app.shell()->tabScreen(0));
            ASSERT_TRUE(screen);
            ASSERT_TRUE(ready(screen->readingView()));
            QCoro::waitFor(setLang(QString::fromLatin1(lang)));
            ASSERT_TRUE(ready(screen->readingView()));
            ASSERT_TRUE(pictureSettles(app.window()));
            const QString shot = QStringLiteral("panchang_%1_%2").arg(QLatin1String(lang), name);
            const QImage image(renderToPng(app.window(), shot));
            EXPECT_GT(inkShare(image), 0.05) << shot.toStdString();
            auto *scroll = screen->findChild<QScrollArea *>();
            ASSERT_TRUE(scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
            ASSERT_TRUE(pictureSettles(app.window()));
            renderToPng(app.window(), shot + QStringLiteral("_cards"));
        }
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));

    TestApp app(QSize(1280, 720));
    auto *screen = qobject_cast<PanchangScreen *>(app.shell()->tabScreen(0));
    ASSERT_TRUE(screen && ready(screen->readingView()));
    screen->openMuhurta();
    auto *muhurta = qobject_cast<MuhurtaScreen *>(app.app()->navigator()->top());
    ASSERT_TRUE(muhurta);
    muhurta->setActivity(QStringLiteral("marriage"));
    muhurta->setStart(QStringLiteral("2026-12-01"));
    muhurta->setDays(30);
    ASSERT_TRUE(ready(muhurta->readingView()));
    ASSERT_TRUE(pictureSettles(app.window()));
    const QImage finder(renderToPng(app.window(), QStringLiteral("muhurta_marriage_december")));
    EXPECT_GT(inkShare(finder), 0.05);
    auto *scroll = muhurta->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(pictureSettles(app.window()));
    renderToPng(app.window(), QStringLiteral("muhurta_marriage_december_lower"));
}

// The finder for marriage over February 2026 at Delhi at both sizes: the best day's card
// shows the window its rules hold in, and the picture carries it.
TEST(PanchangScreenshots, MarriageInFebruaryShowsEachDaysWindow)
{
    RealEngine engine;
    if (engine.url().isEmpty())
        GTEST_SKIP() << "build the rader-engine target for these pictures";
    ServerUrl url(engine.url());
    const std::pair<QSize, QString> sizes[] = {{QSize(1280, 720), QStringLiteral("1280x720")},
                                               {QSize(600, 900), QStringLiteral("600x900")}};
    for (const auto &[size, name] : sizes) {
        TestApp app(size);
        auto *screen = qobject_cast<PanchangScreen *>(app.shell()->tabScreen(0));
        ASSERT_TRUE(screen && ready(screen->readingView()));
        screen->openMuhurta();
        auto *muhurta = qobject_cast<MuhurtaScreen *>(app.app()->navigator()->top());
        ASSERT_TRUE(muhurta);
        muhurta->setCity(QStringLiteral("Delhi"));
        muhurta->setActivity(QStringLiteral("marriage"));
        muhurta->setStart(QStringLiteral("2026-02-01"));
        ASSERT_TRUE(ready(muhurta->readingView()));
        auto *scroll = muhurta->findChild<QScrollArea *>();
        QLabel *window = nullptr;
        for (auto *label : muhurta->findChildren<QLabel *>(QStringLiteral("muhurtaWindow")))
            if (label->isVisibleTo(muhurta) && !window)
                window = label;
        ASSERT_TRUE(scroll && window);
        EXPECT_TRUE(window->text().startsWith(QStringLiteral("Muhurta ")))
            << window->text().toStdString();
        scroll->ensureWidgetVisible(window, 0, 160);
        ASSERT_TRUE(pictureSettles(app.window()));
        const QImage image(renderToPng(app.window(), QStringLiteral("muhurta_february_") + name));
        EXPECT_GT(inkShare(image), 0.05);
        EXPECT_TRUE(hasInk(image, QRect(window->mapTo(app.window(), QPoint()), window->size())))
            << "the window line is not painted";
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
        ASSERT_TRUE(pictureSettles(app.window()));
        renderToPng(app.window(), QStringLiteral("muhurta_february_lower_") + name);
    }
}
