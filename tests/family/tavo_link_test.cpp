#include "family/tavo_hookup.h"
#include "family/tavo_instance.h"
#include "family/tavo_link.h"
#include "family_support.h"
#include "screens/person_screen.h"
#include "store/person.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

TEST(TavoLinkText, ReadsActionAndParameters)
{
    const auto link = parseTavoLink(QStringLiteral(
        "derizadoz://kundli?name=%20Asha%20Rao&dob=1990-05-17&tob=7:05&dob=2000-01-01"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->action, "kundli");
    EXPECT_EQ(link->params.value("name"), " Asha Rao");
    EXPECT_EQ(link->params.value("dob"), "1990-05-17"); // the first of repeated parameters
    EXPECT_EQ(parseTavoLink(QStringLiteral("DERIZADOZ:Panchang"))->action, "panchang");
    EXPECT_FALSE(parseTavoLink(QStringLiteral("https://example.org/kundli")));
    EXPECT_FALSE(parseTavoLink(QStringLiteral("--verbose")));
    EXPECT_EQ(tavoLinkArgument({"--flag", "derizadoz://milan", "derizadoz://panchang"}),
              "derizadoz://milan");
    EXPECT_EQ(tavoLinkArgument({"--flag"}), "");
}

// The whole app, its tabs and its page stack, and links handed to it.
class LinkHandling : public FamilyTest
{
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        _app = std::make_unique<TestApp>();
        _app->shell()->selectTab(4);
    }
    void TearDown() override
    {
        _app.reset();
        FamilyTest::TearDown();
    }
    void handle(const QString &url)
    {
        auto link = parseTavoLink(url);
        ASSERT_TRUE(link) << url.toStdString();
        awaitTask(handleTavoLink(
            _app->context(), [this](int tab) { _app->shell()->selectTab(tab); }, *link));
    }
    const std::vector<Person> &people() const { return _app->context().people().list(); }
    PersonScreen *openChart() const
    {
        return qobject_cast<PersonScreen *>(_app->app()->navigator()->top());
    }

    std::unique_ptr<TestApp> _app;
};

TEST_F(LinkHandling, KundliLinkAddsThePersonOnceAndOpensTheChart)
{
    const QString link =
        QStringLiteral("derizadoz://kundli?dob=1990-05-17&tob=7:05&name=%20Asha%20");
    handle(link);
    ASSERT_EQ(people().size(), 1u);
    const Person added = people().front();
    EXPECT_EQ(added.name, "Asha");
    EXPECT_EQ(added.dob, "1990-05-17");
    EXPECT_EQ(added.tob, "7:05");
    EXPECT_EQ(added.place, Place::cityPlace(_app->context().people().panchangPlace().city));
    EXPECT_EQ(_app->shell()->selectedTab(), 1);
    ASSERT_TRUE(openChart());
    EXPECT_EQ(openChart()->id(), added.id);

    _app->app()->navigator()->pop();
    _app->shell()->selectTab(0);
    handle(link);
    EXPECT_EQ(people().size(), 1u); // found, not added again
    EXPECT_EQ(_app->shell()->selectedTab(), 1);
    ASSERT_TRUE(openChart());
    EXPECT_EQ(openChart()->id(), added.id);
}

struct KundliCase
{
    const char *name;
    const char *query;
    QString tob;
    Place place;
};

class KundliLink : public LinkHandling, public testing::WithParamInterface<KundliCase>
{
};

TEST_P(KundliLink, FallsBackToDefaults)
{
    handle(QStringLiteral("derizadoz://kundli?dob=1990-05-17&name=Asha&") +
           QString::fromLatin1(GetParam().query));
    ASSERT_EQ(people().size(), 1u);
    EXPECT_EQ(people().front().tob, GetParam().tob);
    const Place &expected = GetParam().place;
    EXPECT_EQ(people().front().place,
              expected.city.isEmpty() && !expected.isCoordinates()
                  ? Place::cityPlace(_app->context().people().panchangPlace().city)
                  : expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KundliLink,
    testing::Values(KundliCase{"DotTime", "tob=7.05", "12:00", {}},
                    KundliCase{"ShortMinutes", "tob=19:5", "12:00", {}},
                    KundliCase{"TwoDigitHour", "tob=19:45", "19:45", {}},
                    KundliCase{"LatWithoutLon", "tob=7:05&lat=12.97&city=Pune", "7:05",
                               Place::cityPlace("Pune")},
                    KundliCase{"LatWithoutLonOrCity", "lat=12.97", "12:00", {}},
                    KundliCase{"Coordinates", "lat=12.97&lon=77.59&tz=5.5&place=Bengaluru", "12:00",
                               Place::coordinates(12.97, 77.59, 5.5, "Bengaluru")},
                    KundliCase{"BadNumbers", "lat=north&lon=x&tz=IST", "12:00",
                               Place::coordinates(28.61, 77.21, 5.5, "")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkHandling, TabLinksOnlySwitchTabs)
{
    const std::pair<const char *, int> cases[] = {
        {"derizadoz://panchang", 0},
        {"derizadoz://milan", 2},
        {"derizadoz://horoscope", 3},
        {"derizadoz://medini", 4},
        {"derizadoz://consult", 5},
        {"derizadoz://kundli?dob=17-05-1990&name=Asha", 1}, // not a date: the tab only
        {"derizadoz://kundli?dob=1990-02-30", 1}};
    for (const auto &[url, tab] : cases) {
        _app->shell()->selectTab(tab == 4 ? 0 : 4);
        handle(QString::fromLatin1(url));
        EXPECT_EQ(_app->shell()->selectedTab(), tab) << url;
    }
    EXPECT_TRUE(people().empty());
    EXPECT_EQ(_app->app()->navigator()->depth(), 0); // nothing pushed
}

TEST_F(LinkHandling, UnknownActionsChangeNothing)
{
    handle(QStringLiteral("derizadoz://wallet?dob=1990-05-17"));
    handle(QStringLiteral("derizadoz:"));
    EXPECT_EQ(_app->shell()->selectedTab(), 4);
    EXPECT_TRUE(people().empty());
    EXPECT_EQ(_app->app()->navigator()->depth(), 0); // nothing pushed
}

TEST_F(LinkHandling, LinksArrivingWhileRunningReachTheHookedUpApp)
{
    // The hook-up ran after the people loaded; a link from a second start goes to _handle.
    deliverTavoLink(*parseTavoLink(QStringLiteral("derizadoz://kundli?dob=1990-05-17&name=Ravi")));
    ASSERT_TRUE(waitUntil([&] { return openChart() != nullptr; }));
    EXPECT_EQ(people().size(), 1u);
    EXPECT_EQ(people().front().name, "Ravi");
}

TEST(TavoInstanceSocket, HandsMessagesToTheRunningInstanceOnly)
{
    const QString name = QStringLiteral("rader-test-%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(TavoInstance::handOff(QStringLiteral("activate"), name)); // nobody runs yet

    // The running instance: its own thread keeps answering while this one blocks in handOff.
    QThread thread;
    auto *running = new TavoInstance;
    running->moveToThread(&thread);
    QStringList received;
    QObject::connect(
        running, &TavoInstance::received, running,
        [&](const QString &message) { received << message; }, Qt::DirectConnection);
    thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        running, [&] { listening = running->listen(name); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(listening);
    EXPECT_TRUE(TavoInstance::handOff(QStringLiteral("derizadoz://panchang"), name));
    EXPECT_TRUE(TavoInstance::handOff(QStringLiteral("activate"), name));
    QMetaObject::invokeMethod(
        running, [&] { delete running; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    EXPECT_EQ(received, (QStringList{"derizadoz://panchang", "activate"}));
}

} // namespace
