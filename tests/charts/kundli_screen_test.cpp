#include "api/astro_service.h"
#include "home_shell.h"
#include "i18n/i18n.h"
#include "screens/kundli_screen.h"
#include "screens/kundli_view.h"
#include "screens/person_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/navigator.h"
#include "ui/avatar.h"
#include "ui/chart.h"
#include "ui/city_list.h"
#include "ui/common.h"
#include "ui/coords_dialog.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

std::string fixtureText()
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

constexpr const char *kKundliPath = "/api/v1/astro/kundli";

// The app against a fake server that answers every chart with the engine's Kundli.
class ChartsApp : public testing::Test
{
protected:
    ChartsApp()
    {
        _server.on("POST", kKundliPath, 200, fixtureText());
        _app = std::make_unique<TestApp>();
        // The start-up load reads the store on the worker; one more load queued behind it
        // returns only once the list the tests add to can no longer be replaced.
        QCoro::waitFor(people().load());
    }
    ~ChartsApp() override { _app.reset(); }

    People &people() const { return _app->context().people(); }
    Navigator *navigator() const { return _app->app()->navigator(); }
    KundliScreen *tab() const { return qobject_cast<KundliScreen *>(_app->shell()->tabScreen(1)); }
    void store(const Person &person) const { QCoro::waitFor(people().put(person)); }
    PersonScreen *open(const QString &id) const
    {
        tab()->openPerson(id);
        auto *screen = qobject_cast<PersonScreen *>(navigator()->top());
        EXPECT_TRUE(screen);
        return screen;
    }
    // The open dialog; finished ones may linger until their deferred deletion.
    HudDialog *openDialog() const
    {
        for (auto *dialog : _app->window()->findChildren<HudDialog *>())
            if (!dialog->isFinished())
                return dialog;
        return nullptr;
    }
    static bool ready(PersonScreen *screen)
    {
        return waitUntil(
            [screen] { return screen->readingView()->state() == ReadingView::State::Ready; });
    }

    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app;
};

const Person kAsha{"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

TEST(AvatarLetter, TakesTheWholeFirstLetter)
{
    const std::pair<const char *, const char *> cases[] = {
        {"asha", "A"},
        {"", "✦"},
        {"   ", "✦"},
        {"क्षमा", "क्ष"}, // a conjunct: three code points, one letter
        {"श्री राम", "श्री"},
        {"e\u0301lodie", "E\u0301"},      // a combining accent stays with its letter
        {"\U0001D4D0lpha", "\U0001D4D0"}, // outside the basic plane
    };
    for (const auto &[name, letter] : cases)
        EXPECT_EQ(avatarLetter(QString::fromUtf8(name)), QString::fromUtf8(letter)) << name;
}

TEST_F(ChartsApp, TabListsPeopleOrInvitesToAddOne)
{
    auto *screen = tab();
    ASSERT_TRUE(screen);
    _app->shell()->selectTab(1);
    const QString invite = QStringLiteral(
        "Add your birth details to see your Kundli — your chart, planets, dasha and remedies.");
    const QString privacy = QStringLiteral(
        "Your birth details stay on this device; they are sent only to calculate the chart.");
    QStringList texts = _app->visibleTexts();
    EXPECT_TRUE(texts.contains(invite));
    EXPECT_TRUE(texts.contains(QStringLiteral("Add")));
    EXPECT_TRUE(texts.contains(privacy));
    EXPECT_TRUE(screen->rows().empty());

    store(kAsha);
    store({"b2", "", "2001-12-31", "23:59", Place::coordinates(12.97, 77.59, 5.5, "Home")});
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_EQ(screen->rows()[0]->title(), QStringLiteral("Asha Verma"));
    EXPECT_EQ(screen->rows()[0]->subtitle(), QStringLiteral("05-01-1990 · 07:05 · Delhi"));
    EXPECT_EQ(screen->rows()[0]->findChild<Avatar *>()->letter(), QStringLiteral("A"));
    EXPECT_EQ(screen->rows()[1]->title(), QStringLiteral("Unnamed"));
    EXPECT_EQ(screen->rows()[1]->subtitle(), QStringLiteral("31-12-2001 · 23:59 · Home"));
    EXPECT_EQ(screen->rows()[1]->findChild<Avatar *>()->letter(), QStringLiteral("✦"));
    texts = _app->visibleTexts();
    EXPECT_FALSE(texts.contains(invite));
    EXPECT_TRUE(texts.contains(privacy));

    // A tap opens that person's chart page.
    click(screen->rows()[1]);
    auto *page = qobject_cast<PersonScreen *>(navigator()->top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->id(), QStringLiteral("b2"));
    EXPECT_EQ(page->bar()->title(), QStringLiteral("Kundli"));
    EXPECT_TRUE(ready(page));
}

TEST_F(ChartsApp, TabSpeaksTheInterfaceLanguage)
{
    store({"b2", "", "2001-12-31", "23:59", Place::cityPlace("Pune")});
    _app->shell()->selectTab(1);
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    const QStringList texts = _app->visibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("जोड़ें"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Add")));
    ASSERT_EQ(tab()->rows().size(), 1u);
    EXPECT_EQ(tab()->rows()[0]->title(), QStringLiteral("बिना नाम"));
    QCoro::waitFor(setLang(QStringLiteral("en")));
    EXPECT_EQ(tab()->rows()[0]->title(), QStringLiteral("Unnamed"));
}

TEST_F(ChartsApp, AddOpensTheNewChartFormAndStoresWhatItSaves)
{
    auto adding = tab()->add();
    auto *form = qobject_cast<PersonForm *>(navigator()->top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(visibleTexts(form).contains(QStringLiteral("New chart")));
    form->nameEdit()->setText(QStringLiteral("Ravi"));
    form->setDate(QDate(1988, 7, 15));
    form->save();
    QCoro::waitFor(std::move(adding));
    ASSERT_EQ(people().list().size(), 1u);
    EXPECT_EQ(people().list()[0].name, QStringLiteral("Ravi"));
    ASSERT_EQ(tab()->rows().size(), 1u);

    // Leaving the form without saving changes nothing.
    auto leaving = tab()->add();
    form = qobject_cast<PersonForm *>(navigator()->top());
    ASSERT_TRUE(form);
    form->leave();
    QCoro::waitFor(std::move(leaving));
    EXPECT_EQ(people().list().size(), 1u);
}

TEST_F(ChartsApp, PersonPageShowsTheChartAndFollowsEdits)
{
    store(kAsha);
    auto *screen = open(kAsha.id);
    ASSERT_TRUE(ready(screen));
    EXPECT_EQ(screen->bar()->title(), QStringLiteral("Asha Verma"));
    EXPECT_EQ(screen->readingView()->reloadKey(), kAsha.key() + QStringLiteral("en"));
    EXPECT_EQ(_server.count("POST", kKundliPath), 1);
    EXPECT_EQ(screen->editButton()->toolTip(), QStringLiteral("Edit"));
    EXPECT_EQ(screen->deleteButton()->toolTip(), QStringLiteral("Delete"));
    const auto request = Json::parse(_server.lastRequest(kKundliPath).body);
    EXPECT_EQ(request.value("dob", ""), "1990-01-05");

    // A new name alone keeps the reading: no request, the chart shows the new name.
    store(kAsha.copyWith(QStringLiteral("Asha V.")));
    EXPECT_EQ(screen->bar()->title(), QStringLiteral("Asha V."));
    ASSERT_TRUE(ready(screen));
    auto *view = qobject_cast<KundliView *>(screen->readingView()->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chart()->title(), QStringLiteral("Asha V."));
    EXPECT_EQ(_server.count("POST", kKundliPath), 1);

    // A new birth time is a new reading.
    Person moved = kAsha;
    moved.tob = QStringLiteral("08:30");
    store(moved);
    ASSERT_TRUE(ready(screen));
    EXPECT_EQ(_server.count("POST", kKundliPath), 2);

    // Removed while open: an empty page, no title bar.
    QCoro::waitFor(people().remove(kAsha.id));
    EXPECT_FALSE(screen->bar()->isVisible());
    EXPECT_TRUE(visibleTexts(screen).isEmpty());
}

TEST_F(ChartsApp, SameBirthDataSharesOneSavedReading)
{
    store(kAsha);
    store({"twin", "Twin", kAsha.dob, kAsha.tob, kAsha.place});
    auto *first = open(kAsha.id);
    ASSERT_TRUE(ready(first));
    EXPECT_FALSE(first->readingView()->isOffline());
    QCoro::waitFor(_app->context().service().cache().whenIdle());

    _server.setReachable(false);
    auto *second = open(QStringLiteral("twin"));
    ASSERT_TRUE(ready(second));
    EXPECT_TRUE(second->readingView()->isOffline());
    auto *view = qobject_cast<KundliView *>(second->readingView()->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chart()->title(), QStringLiteral("Twin"));
}

TEST_F(ChartsApp, DeleteAsksAndOnlyAYesRemoves)
{
    store(kAsha);
    auto *screen = open(kAsha.id);
    ASSERT_TRUE(ready(screen));
    QPointer<PersonScreen> alive(screen);
    const int depth = navigator()->depth();

    // Each way of not confirming keeps the person and the page.
    const std::function<void(HudDialog *)> noAnswers[] = {
        [](HudDialog *dialog) { ASSERT_TRUE(clickText(dialog, QStringLiteral("Cancel"))); },
        [](HudDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](HudDialog *dialog) { delete dialog; },
    };
    for (const auto &answer : noAnswers) {
        auto deleting = screen->confirmDelete();
        auto *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), QStringLiteral("Delete this chart?"));
        EXPECT_TRUE(visibleTexts(dialog).contains(
            QStringLiteral("Only the saved birth details are removed from this device.")));
        answer(dialog);
        QCoro::waitFor(std::move(deleting));
        EXPECT_FALSE(openDialog());
        ASSERT_TRUE(alive);
        EXPECT_EQ(navigator()->depth(), depth);
        EXPECT_TRUE(people().byId(kAsha.id));
    }

    // "Delete": the page is gone before the person is.
    int depthAtRemoval = -1;
    QObject::connect(&people(), &People::changed, &people(),
                     [&] { depthAtRemoval = navigator()->depth(); });
    auto deleting = screen->confirmDelete();
    auto *dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(clickText(dialog, QStringLiteral("Delete")));
    QCoro::waitFor(std::move(deleting));
    EXPECT_EQ(depthAtRemoval, depth - 1);
    EXPECT_FALSE(people().byId(kAsha.id));
    EXPECT_TRUE(tab()->rows().empty());
}

} // namespace
