#include "consult/consult_support.h"
#include "i18n/i18n.h"
#include "screens/chat_screen.h"
#include "screens/login_screen.h"
#include "screens/pro_chat_screen.h"
#include "screens/pro_console_screen.h"
#include "support/await.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/navigator.h"
#include "ui/common.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

using testing_widgets::clickText;
using testing_widgets::waitUntil;

namespace {

// The pictures go to RADER_SHOTS_DIR when set (the review folder), else beside the others.
QImage shoot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariableIsSet("RADER_SHOTS_DIR")
                            ? qEnvironmentVariable("RADER_SHOTS_DIR")
                            : QStringLiteral(RADER_BUILD_DIR "/screenshots/accounts");
    QDir().mkpath(dir);
    pictureSettles(window);
    QImage image = window->grab().toImage();
    image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    return image;
}

// Texts and buttons under `root` that a user sees, as rectangles in root's coordinates.
std::vector<std::pair<QString, QRect>> textBoxes(QWidget *root)
{
    std::vector<std::pair<QString, QRect>> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w);
                 button && !button->text().isEmpty())
            text = button->text();
        else
            continue;
        const QRect box(w->mapTo(root, QPoint(0, 0)), w->size());
        if (box.intersects(root->rect()))
            out.emplace_back(text, box);
    }
    return out;
}

// No two visible texts cover each other: the fault a cramped layout shows first.
void expectNoOverlap(QWidget *root, const QString &shot)
{
    const auto boxes = textBoxes(root);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const QRect both = boxes[i].second.intersected(boxes[j].second);
            EXPECT_TRUE(both.width() <= 2 || both.height() <= 2)
                << shot.toStdString() << ": \"" << boxes[i].first.toStdString() << "\" overlaps \""
                << boxes[j].first.toStdString() << "\"";
        }
}

void expectShown(const TestApp &app, const QStringList &texts, const QString &shot)
{
    const QStringList shown = app.visibleTexts();
    for (const QString &text : texts)
        EXPECT_TRUE(shown.contains(text)) << shot.toStdString() << ": " << text.toStdString();
}

class ConsultPictures : public testing::TestWithParam<QSize>
{
protected:
    QString suffix() const
    {
        return QStringLiteral("_%1x%2").arg(GetParam().width()).arg(GetParam().height());
    }
};

TEST_P(ConsultPictures, LoginInBothModes)
{
    FakeServer server;
    ServerUrl url(server.baseUrl());
    TestApp app(GetParam());
    auto *login = new LoginScreen(app.context());
    auto pushed = app.context().navigator->push(login);
    ASSERT_TRUE(waitUntil([&] { return login->isVisible(); }));
    login->identifier()->setText("asha@example.in");
    const QImage signIn = shoot(app.window(), "login_sign_in" + suffix());
    EXPECT_GT(inkShare(signIn), 0.2);
    expectShown(app, {"Rader account", "Sign in", "Create account"}, "login");
    expectNoOverlap(login, "login");

    login->setMode(LoginScreen::Mode::Create);
    EXPECT_EQ(login->email()->text(), "asha@example.in"); // carried over from signing in
    login->email()->clear();
    login->name()->setText("Asha Rao");
    login->password()->setText("abc");
    awaitTask(login->submit());
    shoot(app.window(), "login_create" + suffix());
    expectShown(app, {"Provide at least an email or phone number.", "Create account"}, "create");
    expectNoOverlap(login, "create");
    Navigator::closePage(login);
    awaitTask(std::move(pushed));
}

TEST_P(ConsultPictures, ConsultTabSignedOutAndIn)
{
    FakeServer server;
    scriptConsultServer(server, false);
    {
        ConsultApp hub(server, false, GetParam());
        shoot(hub.app.window(), "consult_signed_out" + suffix());
        expectShown(hub.app, {"Talk to an astrologer", "Pt. Ravi Shastri"}, "signed out");
        expectNoOverlap(hub.screen->page()->widget(), "signed out");
    }
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/account", 200,
              R"({"me": {"name": "Asha", "balance": 1250, "astrologer": {"name": "Pt. Asha"}}})");
    ConsultApp hub(server, true, GetParam());
    const QImage top = shoot(hub.app.window(), "consult_signed_in" + suffix());
    EXPECT_GT(inkShare(top), 0.2);
    expectShown(hub.app, {"Add money", "Astrologer console"}, "signed in");
    auto *bar = hub.screen->page()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    shoot(hub.app.window(), "consult_astrologers" + suffix());
    bar->setValue(bar->maximum());
    shoot(hub.app.window(), "consult_reports_and_past" + suffix());
    expectShown(hub.app, {"Sign out (Asha)"}, "bottom");
    expectNoOverlap(hub.screen->page()->widget(), "signed in");

    auto adding = hub.screen->topup();
    ASSERT_TRUE(hub.waitForDialog());
    shoot(hub.app.window(), "dialog_topup" + suffix());
    expectNoOverlap(hub.dialog()->panel(), "top-up");
    hub.dialog()->reject();
    awaitTask(std::move(adding));

    auto starting =
        hub.screen->startConsult(Json{{"id", 7}, {"name", "Pt. Ravi Shastri"}, {"rate", 25}});
    ASSERT_TRUE(hub.waitForDialog());
    shoot(hub.app.window(), "dialog_start" + suffix());
    expectNoOverlap(hub.dialog()->panel(), "start");
    hub.dialog()->reject();
    awaitTask(std::move(starting));

    awaitTask(hub.app.context().people().put(savedPerson()));
    auto buying =
        hub.screen->buy(Json{{"id", 3}, {"title", "Career and wealth, 5 years"}, {"price", 499}});
    ASSERT_TRUE(hub.waitForDialog());
    shoot(hub.app.window(), "dialog_buy" + suffix());
    expectNoOverlap(hub.dialog()->panel(), "buy");
    hub.dialog()->reject();
    awaitTask(std::move(buying));

    auto showing = hub.screen->history();
    BottomSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = hub.app.window()->findChild<BottomSheet *>()); }));
    shoot(hub.app.window(), "sheet_history" + suffix());
    expectNoOverlap(sheet->panel(), "history");
    sheet->close();
    awaitTask(std::move(showing));
}

TEST_P(ConsultPictures, ChatActiveWithBannerAndEnded)
{
    FakeServer server;
    const std::string messages = R"([
        {"id": 1, "sender": "user", "text": "Namaste! When is a good time to change my job?", "at": "2025-03-05T08:37:00"},
        {"id": 2, "sender": "astro", "text": "Namaste Asha. Saturn moves into your tenth house in April; the months after that favour a change. Share your birth time and I will look at the dasha.", "at": "2025-03-05T08:38:10Z"},
        {"id": 3, "sender": "user", "text": "I was born at 06:30 in Pune.", "at": "2025-03-05T08:39:00Z"}])";
    server.on("GET", "/api/v1/astro/consults/21", 200,
              R"({"consult": {"status": "active", "astrologer": {"name": "Pt. Ravi Shastri"},
                  "minutes": 8, "cost": 200, "rate": 25, "allowed_min": 10, "balance": 50},
                  "messages": )" +
                  messages + "}");
    ServerUrl url(server.baseUrl());
    TestApp app(GetParam());
    app.context().session().setAccount("Asha", 250);
    auto *chat = new ChatScreen(app.context(), 21);
    app.context().navigator->open(chat);
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 3; }));
    shoot(app.window(), "chat_active_banner" + suffix());
    expectShown(app,
                {"About 2 min left in your wallet — the chat ends when it runs out.",
                 "8 min · ₹200 · ₹25/min", "End", "14:07"},
                "chat");
    expectNoOverlap(chat, "chat");

    server.on("GET", "/api/v1/astro/consults/21", 200,
              R"({"consult": {"status": "ended", "astrologer": {"name": "Pt. Ravi Shastri"},
                  "minutes": 10, "cost": 250, "rate": 25, "allowed_min": 10, "balance": 0},
                  "messages": []})");
    awaitTask(chat->poll());
    auto *scroll = chat->findChild<QScrollArea *>();
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() >= 0; }));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shoot(app.window(), "chat_ended_summary" + suffix());
    expectShown(app, {"Consultation ended", "10 min · ₹250 · Balance ₹0", "Rate this consultation"},
                "ended");
    expectNoOverlap(chat, "ended");
}

TEST_P(ConsultPictures, ConsultTabAndChatInHindi)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/consults/21", 200,
              R"({"consult": {"status": "active", "astrologer": {"name": "Pt. Ravi Shastri"},
                  "minutes": 9, "cost": 225, "rate": 25, "allowed_min": 10, "balance": 25},
                  "messages": [{"id": 1, "sender": "user", "text": "नमस्ते", "at": "2025-03-05T08:37:00Z"}]})");
    ConsultApp hub(server, true, GetParam());
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    ASSERT_TRUE(waitUntil([&] { return hub.app.visibleTexts().contains(t("Add money")); }));
    EXPECT_NE(t("Add money"), "Add money");
    shoot(hub.app.window(), "consult_signed_in_hi" + suffix());
    expectNoOverlap(hub.screen->page()->widget(), "hindi");
    hub.screen->openChat(21);
    auto *chat = qobject_cast<ChatScreen *>(hub.app.context().navigator->top());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 1; }));
    shoot(hub.app.window(), "chat_hi" + suffix());
    expectShown(hub.app,
                {t("About %1 min left in your wallet — the chat ends when it runs out.").arg(1)},
                "hindi chat");
    expectNoOverlap(chat, "hindi chat");
}

TEST_P(ConsultPictures, AstrologerConsoleAndChat)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "Acharya Dev Sharma",
        "skills": "Vedic, Prashna", "rate": 12.5, "rating": 4.7, "reviews": 38, "online": true,
        "commission": 30, "bio": "", "languages": "Hindi, English",
        "stats": {"today": 87.5, "earned": 12450, "consults": 214, "gross": 17785.5,
                  "minutes": 1423}},
      "active": [
        {"id": 41, "status": "active", "customer": "Asha Rao", "seeker": {"name": "Ravi Rao"},
         "unread": 2, "last": {"sender": "user", "text": "Will I move abroad next year? My visa interview is in March."},
         "minutes": 3, "cost": 37.5},
        {"id": 40, "status": "active", "customer": "Meena Iyer", "unread": 0,
         "last": {"sender": "astro", "text": "Namaste Meena, please share your birth time."},
         "minutes": 0, "cost": 0}],
      "recent": [
        {"id": 39, "status": "ended", "customer": "Karan Mehta", "minutes": 12, "cost": 150,
         "earning": 105, "rating": 5, "started_at": "2025-03-05T07:10:00Z",
         "ended_at": "2025-03-05T07:22:00Z"},
        {"id": 38, "status": "ended", "customer": "Priya Nair", "minutes": 4, "cost": 50,
         "earning": 35, "started_at": "2025-03-04T12:00:00Z", "ended_at": "2025-03-04T12:04:00Z"}]})");
    const std::string messages = R"([
        {"id": 1, "sender": "user", "text": "Namaste! Will I move abroad next year?", "at": "2025-03-05T08:37:00Z"},
        {"id": 2, "sender": "astro", "text": "Namaste Ravi. Jupiter aspects your twelfth house from May; foreign travel is well supported. Let me look at your dasha.", "at": "2025-03-05T08:38:10Z"},
        {"id": 3, "sender": "user", "text": "My visa interview is in March.", "at": "2025-03-05T08:39:00Z"}])";
    server.on("GET", "/api/v1/astro/pro/consults/41", 200,
              R"({"consult": {"status": "active", "customer": "Asha Rao", "minutes": 3,
                  "cost": 37.5, "earning": 26.25, "seeker": {"name": "Ravi Rao",
                  "dob": "1990-05-17", "tob": "08:30", "city": "Pune"}}, "messages": )" +
                  messages + "}");
    server.on("GET", "/api/v1/astro/pro/consults/40", 200,
              R"({"consult": {"status": "ended", "customer": "Meena Iyer", "minutes": 6,
                  "cost": 75, "earning": 52.5, "rating": 4, "review": "Patient and clear."},
                  "messages": [{"id": 7, "sender": "user", "text": "Namaste", "at": "2025-03-05T08:37:00Z"},
                  {"id": 8, "sender": "astro", "text": "Namaste Meena, please share your birth time.", "at": "2025-03-05T08:38:00Z"}]})");
    ServerUrl url(server.baseUrl());
    TestApp app(GetParam());
    app.context().session().setAccount("Dev Sharma", 0);
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return !console->me().empty(); }));
    shoot(app.window(), "pro_console" + suffix());
    expectShown(app,
                {"Acharya Dev Sharma", "Online — seekers can start a chat with you",
                 "WAITING CHATS (2)", "Asha Rao (for Ravi Rao)"},
                "console");
    expectNoOverlap(console, "console");
    auto *page = console->findChild<CardsPage *>();
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    shoot(app.window(), "pro_console_recent" + suffix());
    expectShown(app, {"RECENT CONSULTATIONS"}, "recent");
    auto editing = console->editProfile();
    HudDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = app.window()->findChild<HudDialog *>()); }));
    shoot(app.window(), "pro_profile_dialog" + suffix());
    expectNoOverlap(dialog->panel(), "profile dialog");
    dialog->reject();
    awaitTask(std::move(editing));

    auto *chat = new ProChatScreen(app.context(), 41);
    app.context().navigator->open(chat);
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 3; }));
    shoot(app.window(), "pro_chat_shared" + suffix());
    expectShown(app, {"Kundli", "3 min · ₹37.50 · You earn ₹26.25"}, "pro chat");
    expectNoOverlap(chat, "pro chat");

    auto *ended = new ProChatScreen(app.context(), 40);
    app.context().navigator->open(ended);
    ASSERT_TRUE(waitUntil([&] { return ended->messages().size() == 2; }));
    shoot(app.window(), "pro_chat_no_details_ended" + suffix());
    expectShown(app,
                {"The seeker did not share birth details — ask for them in the chat.",
                 "Consultation ended", "★★★★ — Patient and clear."},
                "pro chat ended");
    expectNoOverlap(ended, "pro chat ended");
}

TEST_P(ConsultPictures, AstrologerConsoleInHindi)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "आचार्य देव शर्मा",
        "skills": "वैदिक, प्रश्न", "rate": 12.5, "online": false, "commission": 30,
        "stats": {"today": 0, "earned": 12450, "consults": 214, "gross": 17785.5, "minutes": 1423}},
      "active": [], "recent": [{"id": 39, "status": "ended", "customer": "करण मेहता",
         "minutes": 12, "cost": 150, "earning": 105, "rating": 5,
         "ended_at": "2025-03-05T07:22:00Z"}]})");
    ServerUrl url(server.baseUrl());
    TestApp app(GetParam());
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    auto *console = new ProConsoleScreen(app.context());
    app.context().navigator->open(console);
    ASSERT_TRUE(
        waitUntil([&] { return app.visibleTexts().contains(t("Total earned").toUpper()); }));
    EXPECT_NE(t("Total earned"), "Total earned");
    shoot(app.window(), "pro_console_hi" + suffix());
    expectShown(
        app, {t("Offline — seekers can only leave a message"), t("No one is waiting right now.")},
        "hindi console");
    expectNoOverlap(console, "hindi console");
}

// The chat, the console and the tab as they changed, in three scripts and two sizes.
class ConsultLanguages : public testing::TestWithParam<std::tuple<QSize, const char *>>
{
protected:
    QSize size() const { return std::get<0>(GetParam()); }
    QString lang() const { return QString::fromLatin1(std::get<1>(GetParam())); }
    QString suffix() const
    {
        return QStringLiteral("_%1_%2x%3").arg(lang()).arg(size().width()).arg(size().height());
    }
};

TEST_P(ConsultLanguages, TabChatAndConsole)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/astrologers", 200, R"({"astrologers": [
        {"id": 7, "name": "Pt. Ravi Shastri", "online": true, "skills": "Vedic, Prashna",
         "languages": "Hindi, English", "experience": 12, "rating": 4.8, "reviews": 212,
         "rate": 25},
        {"id": 12, "name": "Kavya Iyer", "online": true, "skills": "KP, Nadi",
         "languages": "Tamil", "experience": 0, "rating": null, "reviews": 0, "rate": 15}]})");
    server.on("GET", "/api/v1/astro/consults/21", 200,
              R"({"consult": {"status": "active", "state": "active",
                  "astrologer": {"name": "Pt. Ravi Shastri", "online": false},
                  "astrologer_present": false, "minutes": 4, "cost": 100, "rate": 25,
                  "allowed_min": 50, "balance": 1150},
                  "messages": [{"id": 1, "sender": "user", "text": "Namaste! When is a good time to change my job?", "at": "2025-03-05T08:37:00Z"},
                  {"id": 2, "sender": "astro", "text": "Namaste Asha. Saturn moves into your tenth house in April.", "at": "2025-03-05T08:38:10Z"}]})");
    ConsultApp hub(server, true, size());
    QCoro::waitFor(setLang(lang()));
    ASSERT_TRUE(waitUntil([&] { return hub.app.visibleTexts().contains(t("Add money")); }));
    auto *bar = hub.screen->page()->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    shoot(hub.app.window(), "tab_astrologers" + suffix());
    expectShown(hub.app, {QStringLiteral("Tamil · ") + t("New")}, "new astrologer");
    expectNoOverlap(hub.screen->page()->widget(), "tab " + lang());

    auto adding = hub.screen->topup();
    ASSERT_TRUE(hub.waitForDialog());
    clickText(hub.dialog(), QString::fromUtf8("₹500"));
    shoot(hub.app.window(), "dialog_topup_500" + suffix());
    expectNoOverlap(hub.dialog()->panel(), "top-up " + lang());
    hub.dialog()->reject();
    awaitTask(std::move(adding));

    hub.screen->openChat(21);
    auto *chat = qobject_cast<ChatScreen *>(hub.app.context().navigator->top());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 2; }));
    shoot(hub.app.window(), "chat_astrologer_away" + suffix());
    expectShown(hub.app,
                {t("The astrologer went offline — billing is paused until they are back.")},
                "away " + lang());
    expectNoOverlap(chat, "chat " + lang());
    auto leaving = chat->leave();
    ASSERT_TRUE(hub.waitForDialog());
    shoot(hub.app.window(), "dialog_leave" + suffix());
    expectNoOverlap(hub.dialog()->panel(), "leave " + lang());
    clickText(hub.dialog(), t("Continue chatting"));
    awaitTask(std::move(leaving));

    server.on("GET", "/api/v1/astro/pro", 200, R"({"me": {"name": "Acharya Dev Sharma",
        "skills": "Vedic, Prashna", "rate": 12.5, "rating": 4.7, "reviews": 38, "online": true,
        "commission": 30, "stats": {"today": 87.5, "earned": 12450, "consults": 214,
                  "gross": 17785.5, "minutes": 1423}},
      "active": [{"id": 41, "status": "active", "customer": "Asha Rao",
         "seeker": {"name": "Ravi Rao"}, "unread": 2, "minutes": 3, "cost": 37.5,
         "last": {"sender": "user", "text": "Will I move abroad next year? My visa interview is in March, my brother lives in Toronto and my job offer there starts in June; the dasha I was told about ends in May, and I would like to know whether the months after it favour travel, a new job and settling down far from home."}}],
      "recent": [{"id": 39, "status": "ended", "customer": "Karan Mehta", "minutes": 12,
         "cost": 150, "earning": 105, "rating": 5, "ended_at": "2025-03-05T07:22:00Z"}]})");
    auto *console = new ProConsoleScreen(hub.app.context());
    hub.app.context().navigator->open(console);
    ASSERT_TRUE(waitUntil([&] { return !console->me().empty(); }));
    shoot(hub.app.window(), "pro_console_long_message" + suffix());
    expectNoOverlap(console, "console " + lang());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConsultLanguages,
                         testing::Combine(testing::Values(QSize(1280, 720), QSize(600, 900)),
                                          testing::Values("en", "hi", "ta")));

INSTANTIATE_TEST_SUITE_P(Sizes, ConsultPictures,
                         testing::Values(QSize(1280, 720), QSize(600, 900)));

} // namespace
