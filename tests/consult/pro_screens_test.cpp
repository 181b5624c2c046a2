#include "consult/consult_support.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "screens/chat_screen.h"
#include "screens/login_screen.h"
#include "screens/person_screen.h"
#include "screens/pro_chat_screen.h"
#include "screens/pro_console_screen.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <httplib.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_widgets::clickText;
using testing_widgets::waitUntil;

namespace {

// ---- the seeker saved from a consultation ----

struct SeekerCase
{
    const char *seeker;
    const char *name, *tob, *placeKey;
};

class SeekerPerson : public testing::TestWithParam<SeekerCase>
{
};

TEST_P(SeekerPerson, TakesTheSharedDetailsWithTheirDefaults)
{
    const auto &c = GetParam();
    const Json seeker = Json::parse(c.seeker);
    const Person person = seekerPerson(JsonView(seeker), QStringLiteral("Asha Rao"),
                                       Place::cityPlace(QStringLiteral("Varanasi")));
    EXPECT_EQ(person.name, QString::fromUtf8(c.name));
    EXPECT_EQ(person.dob, "1990-05-17");
    EXPECT_EQ(person.tob, QString::fromUtf8(c.tob));
    EXPECT_EQ(person.place.key(), QString::fromUtf8(c.placeKey));
}

INSTANTIATE_TEST_SUITE_P(
    Shared, SeekerPerson,
    testing::Values(
        SeekerCase{R"({"name": "Ravi", "dob": "1990-05-17", "tob": "08:30", "city": "Pune"})",
                   "Ravi", "08:30", "Pune"},
        // No time: noon. A blank name: the customer's.
        SeekerCase{R"({"name": "  ", "dob": "1990-05-17", "city": "Pune"})", "Asha Rao", "12:00",
                   "Pune"},
        // Coordinates as numbers, no zone: India's.
        SeekerCase{R"({"name": "Ravi", "dob": "1990-05-17", "tob": "08:30", "lat": 18.52,
                      "lon": 73.86, "place": "Pune"})",
                   "Ravi", "08:30", "18.520,73.860,5.5"},
        // Nothing about the place: the Panchang city.
        SeekerCase{R"({"dob": "1990-05-17", "tob": "08:30"})", "Asha Rao", "08:30", "Varanasi"}));

TEST(SavedSeeker, FindsTheSamePersonAndKeepsSeekersApartByCity)
{
    TestApp app;
    People &people = app.context().people();
    const std::size_t before = people.list().size();
    const Json pune = Json::parse(R"({"name": "Ravi", "dob": "1990-05-17", "tob": "08:30",
                                      "city": "Pune"})");
    const Json delhi = Json::parse(R"({"name": "Ravi", "dob": "1990-05-17", "tob": "08:30",
                                       "city": "Delhi"})");
    const Place fallback = people.panchangPlace();
    const QString first = awaitTask(
        savedSeeker(people, seekerPerson(JsonView(pune), QStringLiteral("Asha"), fallback)));
    const QString again = awaitTask(
        savedSeeker(people, seekerPerson(JsonView(pune), QStringLiteral("Asha"), fallback)));
    const QString other = awaitTask(
        savedSeeker(people, seekerPerson(JsonView(delhi), QStringLiteral("Asha"), fallback)));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(people.list().size(), before + 2);
}

// ---- the astrologer's chat against a scripted server ----

const std::string kProPath = "/api/v1/astro/pro/consults/31";

struct ProChatApp
{
    explicit ProChatApp(FakeServer &server) : url(server.baseUrl()), app()
    {
        app.context().session().setAccount(QStringLiteral("Acharya Dev"), 0);
        chat = new ProChatScreen(app.context(), 31);
        app.context().navigator->open(chat);
        waitUntil([this] { return chat->isVisible(); });
    }
    ServerUrl url;
    TestApp app;
    QPointer<ProChatScreen> chat;
};

TEST(ProChat, TheHintToAskForDetailsComesOnlyWithTheFirstAnswer)
{
    FakeServer server;
    server.on("GET", kProPath, 200,
              R"({"consult": {"status": "active", "customer": "Asha", "minutes": 1, "cost": 10,
                  "earning": 7}, "messages": []})");
    server.delay("GET", kProPath, std::chrono::milliseconds(300));
    ProChatApp c(server);
    const QString hint =
        QString::fromUtf8("The seeker did not share birth details — ask for them in the chat.");
    EXPECT_FALSE(c.app.visibleTexts().contains(hint)); // still loading
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    const QStringList texts = c.app.visibleTexts();
    EXPECT_TRUE(texts.contains(hint));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("1 min · ₹10 · You earn ₹7")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("The seeker has not written yet — greet them.")));
}

struct SummaryCase
{
    const char *consult;
    const char *stars; // null: no rating line
};

class ProSummary : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(ProSummary, ShowsTheSeekersRatingAndNeverAsksForOne)
{
    FakeServer server;
    server.on("GET", kProPath, 200,
              std::string(R"({"consult": )") + GetParam().consult +
                  R"(, "messages": [{"id": 4, "sender": "astro",
                                        "text": "Namaste", "at": "2025-03-05T08:37:00Z"}]})");
    ProChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    const QStringList texts = c.app.visibleTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("3 min · Billed ₹30 · You earned ₹21")));
    EXPECT_FALSE(texts.contains("Rate this consultation"));
    EXPECT_FALSE(c.chat->isPolling());
    auto *rating = c.chat->findChild<QLabel *>(QStringLiteral("rating"));
    if (GetParam().stars) {
        ASSERT_TRUE(rating);
        EXPECT_EQ(rating->text(), QString::fromUtf8(GetParam().stars));
    } else {
        EXPECT_FALSE(rating);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ended, ProSummary,
    testing::Values(SummaryCase{R"({"status": "ended", "customer": "Asha", "minutes": 3, "cost": 30,
                        "earning": 21, "rating": 4, "review": "Clear answers"})",
                                "★★★★ — Clear answers"},
                    SummaryCase{R"({"status": "ended", "customer": "Asha", "minutes": 3, "cost": 30,
                        "earning": 21, "rating": 5, "review": ""})",
                                "★★★★★"},
                    SummaryCase{R"({"status": "ended", "customer": "Asha", "minutes": 3, "cost": 30,
                        "earning": 21})",
                                nullptr}));

// ---- the console against a scripted server ----

TEST(ProConsole, ListsOnlyActiveChatsWithUnreadBadgesAndHidesTheProfileWithoutMe)
{
    auto server = std::make_unique<FakeServer>();
    server->on("GET", "/api/v1/astro/pro", 200, R"({"active": [
        {"id": 1, "status": "active", "customer": "Asha", "seeker": {"name": "Ravi"},
         "unread": 2, "last": {"sender": "user", "text": "Will I travel?"}, "minutes": 2,
         "cost": 20},
        {"id": 2, "status": "active", "customer": "Meena", "seeker": {"name": "Meena"},
         "unread": 0, "last": {"sender": "astro", "text": "Namaste"}, "minutes": 0, "cost": 0},
        {"id": 3, "status": "ended", "customer": "Old"}], "recent": []})");
    ServerUrl url(server->baseUrl());
    TestApp app;
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    SectionCard *waiting = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        waiting = console->findChild<SectionCard *>(QStringLiteral("waiting"));
        return waiting && waiting->isVisible();
    }));
    EXPECT_EQ(waiting->title(), "WAITING CHATS (2)");
    const QStringList texts = app.visibleTexts();
    EXPECT_TRUE(texts.contains("Asha (for Ravi)"));
    EXPECT_TRUE(texts.contains("Meena"));
    EXPECT_FALSE(texts.contains("Old"));
    EXPECT_FALSE(console->findChild<QWidget *>(QStringLiteral("profile")));
    EXPECT_FALSE(console->findChild<QWidget *>(QStringLiteral("commission")));
    auto *asha = console->findChild<TapRow *>(QStringLiteral("consult-1"));
    auto *meena = console->findChild<TapRow *>(QStringLiteral("consult-2"));
    ASSERT_TRUE(asha && meena);
    EXPECT_EQ(asha->findChild<QWidget *>(QStringLiteral("unread"))->accessibleName(), "2");
    EXPECT_FALSE(meena->findChild<QWidget *>(QStringLiteral("unread")));
    EXPECT_EQ(meena->subtitle().split('\n').first(), "You: Namaste");

    // With the network gone a quiet poll changes nothing; a refresh shows the failure.
    server.reset();
    awaitTask(console->load(true));
    EXPECT_TRUE(console->error().isEmpty());
    EXPECT_TRUE(app.visibleTexts().contains("Asha (for Ravi)"));
    awaitTask(console->load());
    EXPECT_FALSE(console->error().isEmpty());
}

// Twenty ended consultations under two waiting chats: a page taller than the window.
std::string consoleAnswer(int firstMinutes)
{
    Json answer = Json::parse(R"({"me": {"name": "Dev", "online": true, "rate": 10,
        "stats": {"earned": 70}}, "active": [
        {"id": 1, "status": "active", "customer": "Asha", "unread": 1,
         "last": {"sender": "user", "text": "Will I travel?"}, "cost": 20},
        {"id": 2, "status": "active", "customer": "Meena", "unread": 0, "minutes": 0,
         "cost": 0}], "recent": []})");
    answer["active"][0]["minutes"] = firstMinutes;
    for (int id = 100; id < 120; ++id)
        answer["recent"].push_back(Json{
            {"id", id}, {"status", "ended"}, {"customer", "Old"}, {"minutes", 3}, {"earning", 21}});
    return answer.dump();
}

TEST(ProConsole, APollKeepsTheScrollAndRebuildsOnlyTheRowsThatChanged)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, consoleAnswer(2));
    ServerUrl url(server.baseUrl());
    TestApp app(QSize(600, 900));
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return console->findChild<TapRow *>("consult-119"); }));
    auto *bar = console->page()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 400; }));
    bar->setValue(400);
    QPointer<TapRow> asha = console->findChild<TapRow *>("consult-1");
    QPointer<TapRow> meena = console->findChild<TapRow *>("consult-2");
    QPointer<QAbstractButton> toggle = console->onlineSwitch();
    awaitTask(console->load(true)); // the same answer
    EXPECT_EQ(bar->value(), 400);
    EXPECT_TRUE(asha && meena && toggle);

    server.on("GET", "/api/v1/astro/pro", 200, consoleAnswer(3)); // a minute later
    awaitTask(console->load(true));
    QTest::qWait(50); // the layout settles
    EXPECT_EQ(bar->value(), 400);
    EXPECT_FALSE(asha); // its figures changed
    EXPECT_TRUE(meena && toggle);
    auto *again = console->findChild<TapRow *>("consult-1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->subtitle(), QString::fromUtf8("Will I travel?\n3 min · ₹20"));
}

TEST(ProConsole, AWaitingChatShowsAtMostThreeLinesAndKeepsItsFigures)
{
    Json answer = Json::parse(R"({"active": [{"id": 1, "status": "active", "customer": "Asha",
        "unread": 1, "minutes": 2, "cost": 20, "last": {"sender": "user"}}], "recent": []})");
    QString words;
    for (int i = 0; i < 80; ++i)
        words += QStringLiteral("travel abroad ");
    answer["active"][0]["last"]["text"] = words.toStdString();
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, answer.dump());
    ServerUrl url(server.baseUrl());
    TestApp app(QSize(600, 900));
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    TapRow *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = console->findChild<TapRow *>("consult-1")); }));
    QLabel *subtitle = nullptr;
    for (auto *label : tile->findChildren<QLabel *>())
        if (label->text().endsWith(QString::fromUtf8("2 min · ₹20")))
            subtitle = label;
    ASSERT_TRUE(subtitle);
    ASSERT_TRUE(waitUntil([&] { return subtitle->text().contains(QChar(0x2026)); }));
    const QRect shown = subtitle->fontMetrics().boundingRect(
        QRect(0, 0, subtitle->contentsRect().width(), 10000), Qt::TextWordWrap, subtitle->text());
    EXPECT_LE(shown.height(), 3 * subtitle->fontMetrics().lineSpacing());
    EXPECT_EQ(tile->subtitle().split('\n').first(), words.simplified()); // the whole text kept
}

TEST(ProConsole, TheSwitchMovesOnlyWithTheServersAnswer)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "Dev", "online": false,
        "rate": 10, "commission": 30, "stats": {"earned": 70}}, "active": [], "recent": []})");
    server.on("POST", "/api/v1/astro/pro/online", 200,
              R"({"me": {"name": "Dev", "online": true, "rate": 10}})");
    server.delay("POST", "/api/v1/astro/pro/online", std::chrono::milliseconds(300));
    ServerUrl url(server.baseUrl());
    TestApp app;
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return console->onlineSwitch() != nullptr; }));
    console->onlineSwitch()->click();
    EXPECT_TRUE(console->isToggling());
    EXPECT_FALSE(console->onlineSwitch()->isChecked());
    EXPECT_FALSE(console->onlineSwitch()->isEnabled()); // no second request while one runs
    ASSERT_TRUE(waitUntil([&] { return !console->isToggling(); }));
    EXPECT_EQ(lastBody(server, "/api/v1/astro/pro/online"), (Json{{"online", true}}));
    EXPECT_TRUE(console->onlineSwitch()->isChecked());
    EXPECT_TRUE(console->onlineSwitch()->isEnabled());
    EXPECT_EQ(JsonView(console->me())["stats"].number("earned"), 70); // kept from the load

    // A refusal shows the server's words and leaves the switch where the server put it.
    server.on("POST", "/api/v1/astro/pro/online", 409, R"({"detail": "Try again later."})");
    console->onlineSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return !console->isToggling(); }));
    EXPECT_TRUE(console->onlineSwitch()->isChecked());
    EXPECT_EQ(app.app()->messageBar()->text(), "Try again later.");
}

TEST(ProConsole, TheProfileDialogSavesTrimmedTextsAndTakesTheAnswer)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "Dev", "online": false,
        "rate": 10, "skills": "Vedic", "languages": "Hindi", "bio": "Twenty years.",
        "stats": {"earned": 70}}, "active": [], "recent": []})");
    server.on("POST", "/api/v1/astro/pro/profile", 200,
              R"({"me": {"name": "Dev", "online": false, "rate": 10, "skills": "KP",
                  "languages": "Hindi, Tamil", "bio": "Twenty years."}})");
    ServerUrl url(server.baseUrl());
    TestApp app;
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return !console->me().empty(); }));
    auto editing = console->editProfile();
    HudDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = app.window()->findChild<HudDialog *>()); }));
    auto *skills = dialog->findChild<QLineEdit *>(QStringLiteral("skills"));
    auto *languages = dialog->findChild<QLineEdit *>(QStringLiteral("languages"));
    ASSERT_TRUE(skills && languages);
    EXPECT_EQ(skills->text(), "Vedic");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>(QStringLiteral("bio"))->toPlainText(),
              "Twenty years.");
    skills->setText("  KP ");
    languages->setText("Hindi, Tamil\n");
    clickText(dialog, "Save");
    awaitTask(std::move(editing));
    EXPECT_EQ(lastBody(server, "/api/v1/astro/pro/profile"),
              (Json{{"bio", "Twenty years."}, {"languages", "Hindi, Tamil"}, {"skills", "KP"}}));
    EXPECT_EQ(JsonView(console->me()).text("skills"), "KP");
    EXPECT_EQ(JsonView(console->me())["stats"].number("earned"), 70);
}

TEST(ProConsole, A401StopsThePollingAndSignsOut)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 401, R"({"detail": "Please sign in again."})");
    ServerUrl url(server.baseUrl());
    TestApp app;
    app.context().session().setAccount(QStringLiteral("Dev"), 0);
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return !console->error().isEmpty(); }));
    EXPECT_EQ(console->error(), "Please sign in again.");
    EXPECT_FALSE(console->isPolling());
    EXPECT_FALSE(app.context().session().isSignedIn());
}

TEST(ProConsole, ClosingMidLoadLeavesTheScreenAlone)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "Dev"}})");
    server.delay("GET", "/api/v1/astro/pro", std::chrono::milliseconds(200));
    ServerUrl url(server.baseUrl());
    TestApp app;
    auto *console = new ProConsoleScreen(app.context());
    auto loading = console->load();
    delete console;
    // Under AddressSanitizer a touch of the deleted console fails here.
    awaitTask(std::move(loading));
}

// ---- two clients, one real engine ----

// The real engine on a free port over a temporary folder; its clock starts at 12:00 IST and
// runs 20 times fast, so a billed minute passes every 3 seconds while each 3-second poll of a
// chat (and the console's 5-second one) stays within the two minutes that keep a side there.
class RealEngine
{
public:
    explicit RealEngine(const QString &payments = QStringLiteral("instant"))
    {
        _process.setProgram(QStringLiteral(RADER_ENGINE_BINARY));
        _process.setArguments({"--port", "0", "--data", _data.path(), "--payments", payments,
                               "--now", "2024-03-01T06:30:00Z", "--clock-speed", "20",
                               "--exit-with-stdin"});
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start();
        _process.waitForStarted(10000);
        while (!_process.canReadLine() && _process.waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        if (line.startsWith("listening on "))
            url = line.mid(int(strlen("listening on ")));
    }
    ~RealEngine()
    {
        _process.closeWriteChannel(); // the engine stops when its input ends
        if (!_process.waitForFinished(10000))
            _process.kill();
    }
    // The admin command on the engine's folder.
    int admin(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral(RADER_ENGINE_BINARY),
                                 QStringList{"admin"} + arguments +
                                     QStringList{"--data", _data.path()});
    }

    QString url;

private:
    QTemporaryDir _data;
    QProcess _process;
};

void waitMs(int ms)
{
    QTest::qWait(ms);
}

// The open dialog: one that was closed may still wait for its deletion.
HudDialog *dialogIn(TestApp &app)
{
    HudDialog *open = nullptr;
    waitUntil([&] {
        for (auto *dialog : app.window()->findChildren<HudDialog *>())
            if (dialog->isVisible())
                open = dialog;
        return open != nullptr;
    });
    return open;
}

TEST(ProEndToEnd, TwoClientsHoldAPaidConsultationThroughOneEngine)
{
    RealEngine engine;
    ASSERT_FALSE(engine.url.isEmpty());
    ServerUrl url(engine.url);
    TestApp seekerApp;
    TestApp guruApp;
    AppContext &seeker = seekerApp.context();
    AppContext &guru = guruApp.context();

    ASSERT_EQ(awaitTask(seeker.session().registerAccount(Json{{"name", "Asha Rao"},
                                                              {"email", "asha@example.in"},
                                                              {"phone", ""},
                                                              {"password", "secret1"}})),
              std::nullopt);
    ASSERT_EQ(awaitTask(guru.session().registerAccount(Json{{"name", "Dev Sharma"},
                                                            {"email", "dev@example.in"},
                                                            {"phone", ""},
                                                            {"password", "secret1"}})),
              std::nullopt);
    ASSERT_EQ(engine.admin({"astrologer", "add", "--account", "dev@example.in", "--name",
                            "Acharya Dev", "--rate", "10", "--online", "no"}),
              0);

    // The astrologer opens the console and goes online: the switch moves with the answer.
    auto *console = new ProConsoleScreen(guru);
    guru.navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return !console->me().empty(); }));
    EXPECT_FALSE(console->onlineSwitch()->isChecked());
    awaitTask(console->setOnline(true));
    EXPECT_TRUE(console->onlineSwitch()->isChecked());
    EXPECT_TRUE(waitUntil([&] {
        return guruApp.visibleTexts().contains(
            QString::fromUtf8("Online — seekers can start a chat with you"));
    }));

    // The seeker tops up and starts a consultation sharing a person.
    awaitTask(seeker.service().topup(5000)); // enough for every minute the test may take
    const Json listed = awaitTask(seeker.service().astrologers());
    const auto astrologerId =
        qint64(JsonView(listed).list("astrologers").at(0).number("id").value_or(0));
    ASSERT_TRUE(JsonView(listed).list("astrologers").at(0).flag("online"));
    Person shared;
    shared.name = QStringLiteral("Ravi Rao");
    shared.dob = QStringLiteral("1990-05-17");
    shared.tob = QStringLiteral("08:30");
    shared.place = Place::cityPlace(QStringLiteral("Pune"));
    const Json started = awaitTask(seeker.service().startConsult(astrologerId, shared));
    const auto id = qint64(JsonView(started)["consult"].number("id").value_or(0));
    ASSERT_GT(id, 0);
    auto *seekerChat = new ChatScreen(seeker, id);
    seeker.navigator->open(seekerChat);
    ASSERT_TRUE(waitUntil([&] { return !seekerChat->consult().empty(); }));
    seekerChat->input()->setPlainText(QStringLiteral("Namaste, will I move abroad?"));
    awaitTask(seekerChat->send());

    // The console shows the chat with one unread message.
    awaitTask(console->load());
    auto *tile = console->findChild<TapRow *>(QStringLiteral("consult-") + QString::number(id));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->title(), "Asha Rao (for Ravi Rao)");
    ASSERT_TRUE(tile->findChild<QWidget *>(QStringLiteral("unread")));
    EXPECT_EQ(tile->findChild<QWidget *>(QStringLiteral("unread"))->accessibleName(), "1");

    // The astrologer answers from the chat.
    auto opening = console->open(id);
    ProChatScreen *proChat = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (proChat = qobject_cast<ProChatScreen *>(guru.navigator->top())); }));
    EXPECT_FALSE(console->isPolling()); // paused while the chat is open
    ASSERT_TRUE(waitUntil([&] { return proChat->messages().size() == 1; }));
    proChat->input()->setPlainText(QStringLiteral("Namaste Ravi, let us look at your chart."));
    awaitTask(proChat->send());
    ASSERT_TRUE(waitUntil([&] { return seekerChat->messages().size() == 2; },
                          std::chrono::milliseconds(8000)));
    EXPECT_EQ(JsonView(seekerChat->messages()).list().back().text("sender"), "astro");

    // The seeker's balance falls by the rate each minute.
    awaitTask(seekerChat->poll());
    const double minutes1 = JsonView(seekerChat->consult()).number("minutes").value_or(0);
    const double balance1 = seeker.session().balance();
    EXPECT_DOUBLE_EQ(balance1, 5000 - 10 * minutes1);
    waitMs(3200); // a minute and more of the engine's clock
    awaitTask(seekerChat->poll());
    const double minutes2 = JsonView(seekerChat->consult()).number("minutes").value_or(0);
    EXPECT_GE(minutes2, minutes1 + 1);
    EXPECT_DOUBLE_EQ(seeker.session().balance(), balance1 - 10 * (minutes2 - minutes1));

    // The Kundli: one saved person, even when opened twice.
    const std::size_t people = guru.people().list().size();
    auto *kundli = proChat->findChild<QAbstractButton *>(QStringLiteral("kundli"));
    ASSERT_TRUE(kundli);
    for (int round = 0; round < 2; ++round) {
        auto opening = proChat->openKundli();
        PersonScreen *chart = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (chart = qobject_cast<PersonScreen *>(guru.navigator->top())); }));
        EXPECT_EQ(guru.people().byId(chart->id())->name, "Ravi Rao");
        Navigator::closePage(chart);
        awaitTask(std::move(opening));
    }
    EXPECT_EQ(guru.people().list().size(), people + 1);
    EXPECT_EQ(guru.people().list().back().name, "Ravi Rao");
    EXPECT_EQ(guru.people().list().back().tob, "08:30");

    // The seeker ends and rates.
    auto ending = seekerChat->end();
    HudDialog *dialog = dialogIn(seekerApp);
    ASSERT_TRUE(dialog);
    clickText(dialog, "End");
    awaitTask(std::move(ending));
    const JsonView ended(seekerChat->consult());
    ASSERT_EQ(ended.text("status"), "ended");
    const double minutes = ended.number("minutes").value_or(0);
    EXPECT_DOUBLE_EQ(ended.number("cost").value_or(-1), 10 * minutes);
    EXPECT_DOUBLE_EQ(seeker.session().balance(), 5000 - 10 * minutes);
    auto rating = seekerChat->rate();
    dialog = dialogIn(seekerApp);
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Clear answers"));
    clickText(dialog, "Submit");
    awaitTask(std::move(rating));

    // The astrologer's summary: what was earned, the stars and the review.
    awaitTask(proChat->poll());
    const JsonView closed(proChat->consult());
    EXPECT_DOUBLE_EQ(closed.number("earning").value_or(-1), 7 * minutes);
    auto *stars = proChat->findChild<QLabel *>(QStringLiteral("rating"));
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->text(), QString::fromUtf8("★★★★★ — Clear answers"));
    std::printf("[ figures ] %g min, seeker ₹%g left of ₹5000, astrologer earned ₹%g\n", minutes,
                seeker.session().balance(), 7 * minutes);

    // Back in the console: the earnings rose by the share, the chat is history.
    Navigator::closePage(proChat);
    awaitTask(std::move(opening));
    const JsonView stats = JsonView(console->me())["stats"];
    EXPECT_DOUBLE_EQ(stats.number("earned").value_or(-1), 7 * minutes);
    EXPECT_DOUBLE_EQ(stats.number("today").value_or(-1), 7 * minutes);
    EXPECT_DOUBLE_EQ(stats.number("gross").value_or(-1), 10 * minutes);
    EXPECT_EQ(stats.number("consults").value_or(-1), 1);
    EXPECT_TRUE(console->isPolling());
    auto *history = console->findChild<TapRow *>(QStringLiteral("consult-") + QString::number(id));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->subtitle().endsWith(QString::fromUtf8(" · ★ 5")));

    // Every movement is in the seeker's wallet history.
    const Json wallet = awaitTask(seeker.service().wallet());
    const auto txns = JsonView(wallet).list("txns");
    double sum = 0;
    for (const auto &txn : txns)
        sum += txn.number("amount").value_or(0);
    EXPECT_DOUBLE_EQ(sum, 5000 - 10 * minutes);
}

// A browser on the payment page: reads the page and submits its "Pay" form.
int payInBrowser(const QUrl &page)
{
    httplib::Client browser(page.host().toStdString(), page.port());
    const auto shown = browser.Get(page.path().toStdString());
    if (!shown || shown->status != 200)
        return 0;
    const QString html = QString::fromStdString(shown->body);
    const auto form =
        QRegularExpression(QStringLiteral("<form method=\"post\" action=\"([^\"]*/pay)\""))
            .match(html);
    if (!form.hasMatch())
        return 0;
    const auto paid =
        browser.Post(form.captured(1).toStdString(), "", "application/x-www-form-urlencoded");
    return paid ? paid->status : 0;
}

TEST(SeekerEndToEnd, RegistersPaysBuysAReportAndHoldsARatedConsultation)
{
    RealEngine engine(QStringLiteral("page"));
    ASSERT_FALSE(engine.url.isEmpty());
    ServerUrl url(engine.url);
    TestApp seekerApp;
    TestApp guruApp;
    AppContext &seeker = seekerApp.context();

    // Registration through the sign-in screen.
    auto *login = new LoginScreen(seeker);
    auto pushed = seeker.navigator->push(login);
    ASSERT_TRUE(waitUntil([&] { return login->isVisible(); }));
    login->setMode(LoginScreen::Mode::Create);
    login->name()->setText(QStringLiteral("Asha Rao"));
    login->email()->setText(QStringLiteral("asha@example.in"));
    login->password()->setText(QStringLiteral("secret1"));
    login->confirmation()->setText(QStringLiteral("secret1"));
    awaitTask(login->submit());
    ASSERT_TRUE(seeker.session().isSignedIn()) << login->error().toStdString();
    awaitTask(std::move(pushed)); // the screen closes itself once the account exists

    seekerApp.shell()->selectTab(5);
    auto *hub = qobject_cast<ConsultScreen *>(seekerApp.shell()->tabScreen(5));
    ASSERT_TRUE(waitUntil([&] { return hub && !hub->isLoading(); }));
    auto dialog = [&] {
        HudDialog *open = nullptr;
        waitUntil([&] {
            for (auto *d : seekerApp.window()->findChildren<HudDialog *>())
                if (d->isVisible())
                    open = d;
            return open != nullptr;
        });
        return open;
    };

    // A top-up through the payment page, paid as a browser pays it.
    QList<QUrl> opened;
    Launcher::setUrlOpener([&](const QUrl &page) {
        opened << page;
        return true;
    });
    auto adding = hub->topup();
    ASSERT_TRUE(dialog());
    clickText(dialog(), QString::fromUtf8("₹1000"));
    clickText(dialog(), "Continue");
    awaitTask(std::move(adding));
    Launcher::setUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(seeker.session().balance(), 0);
    EXPECT_EQ(payInBrowser(opened[0]), 200);
    awaitTask(hub->reload()); // as on coming back from the browser
    EXPECT_EQ(seeker.session().balance(), 1000);

    // A paid report for a saved person, opened as a PDF.
    awaitTask(seeker.people().put(savedPerson()));
    const Json reports = awaitTask(seeker.service().reports());
    const JsonView offer = JsonView(reports).list("reports").at(0);
    const double price = offer.number("price").value_or(0);
    ASSERT_GT(price, 0);
    auto buying = hub->buy(offer.json());
    ASSERT_TRUE(dialog());
    clickText(dialog(), t("Buy") + QLatin1Char(' ') + rupees(price));
    awaitTask(std::move(buying));
    EXPECT_DOUBLE_EQ(seeker.session().balance(), 1000 - price);
    const Json bought = awaitTask(seeker.service().reports());
    ASSERT_EQ(JsonView(bought).list("orders").size(), 1u);
    QByteArray pdf;
    // The report is saved in a Downloads folder of this test alone: one left by an earlier
    // run would make the app ask before replacing it.
    QTemporaryDir home;
    EnvGuard homeVariable("HOME", home.path().toUtf8());
    Launcher::setFileOpener([&](const QString &path, const QString &) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            pdf = file.read(5);
        return true;
    });
    awaitTask(hub->download(JsonView(bought).list("orders").at(0).json()));
    Launcher::setFileOpener({});
    EXPECT_EQ(pdf, "%PDF-");

    // A consultation with an astrologer made by the admin command.
    ASSERT_EQ(
        awaitTask(guruApp.context().session().registerAccount(Json{{"name", "Dev Sharma"},
                                                                   {"email", "dev@example.in"},
                                                                   {"phone", ""},
                                                                   {"password", "secret1"}})),
        std::nullopt);
    ASSERT_EQ(engine.admin({"astrologer", "add", "--account", "dev@example.in", "--name",
                            "Acharya Dev", "--rate", "10", "--online", "yes"}),
              0);
    const Json listed = awaitTask(seeker.service().astrologers());
    auto starting = hub->startConsult(JsonView(listed).list("astrologers").at(0).json());
    ASSERT_TRUE(dialog());
    clickText(dialog(), "Start consultation");
    awaitTask(std::move(starting));
    ChatScreen *chat = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (chat = qobject_cast<ChatScreen *>(seeker.navigator->top())); }));
    chat->input()->setPlainText(QStringLiteral("Namaste, is March good for a new job?"));
    awaitTask(chat->send());
    auto *answer = new ProChatScreen(guruApp.context(), chat->consultId());
    guruApp.context().navigator->open(answer);
    ASSERT_TRUE(waitUntil([&] { return answer->messages().size() == 1; }));
    answer->input()->setPlainText(QStringLiteral("Namaste Asha, yes: after the 10th."));
    awaitTask(answer->send());
    ASSERT_TRUE(
        waitUntil([&] { return chat->messages().size() == 2; }, std::chrono::milliseconds(8000)));

    auto ending = chat->end();
    ASSERT_TRUE(dialog());
    clickText(dialog(), "End");
    awaitTask(std::move(ending));
    const double cost = JsonView(chat->consult()).number("cost").value_or(0);
    ASSERT_GT(cost, 0);
    auto rating = chat->rate();
    ASSERT_TRUE(dialog());
    clickText(dialog(), "Submit");
    awaitTask(std::move(rating));
    EXPECT_EQ(JsonView(chat->consult()).number("rating"), 5);

    // The wallet history holds every movement, and they add up to the balance.
    const Json wallet = awaitTask(seeker.service().wallet());
    QStringList kinds;
    double sum = 0;
    for (const auto &txn : JsonView(wallet).list("txns")) {
        kinds << txn.text("kind");
        sum += txn.number("amount").value_or(0);
    }
    EXPECT_TRUE(kinds.contains("topup") && kinds.contains("report") && kinds.contains("consult"))
        << kinds.join(',').toStdString();
    EXPECT_DOUBLE_EQ(sum, 1000 - price - cost);
    EXPECT_DOUBLE_EQ(JsonView(wallet).number("balance").value_or(-1), 1000 - price - cost);
    std::printf("[ figures ] report ₹%g, consultation ₹%g, balance ₹%g\n", price, cost,
                1000 - price - cost);
}

} // namespace
