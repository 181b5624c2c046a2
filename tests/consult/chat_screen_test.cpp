#include "consult/consult_support.h"
#include "screens/chat_screen.h"
#include "support/await.h"
#include "toolkit/navigator.h"
#include "ui/common.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_widgets::clickText;
using testing_widgets::waitUntil;

namespace {

const std::string kPath = "/api/v1/astro/consults/21";

std::string answer(const std::string &consult, const std::string &messages = "[]")
{
    return R"({"consult": )" + consult + R"(, "messages": )" + messages + "}";
}

const std::string kActive = R"({"status": "active", "astrologer": {"name": "Pt. Ravi"},
    "minutes": 3, "cost": 75, "rate": 25, "allowed_min": 50, "balance": 1175})";
const std::string kTwo =
    R"([{"id": 1, "sender": "user", "text": "Namaste", "at": "2025-03-05T08:37:00"},
    {"id": 2, "sender": "astro", "text": "Namaste, tell me your question.", "at": "2025-03-05T08:38:10Z"}])";

struct ChatApp
{
    ChatApp(FakeServer &server, QSize size = QSize(1280, 720)) : url(server.baseUrl()), app(size)
    {
        app.context().session().setAccount(QStringLiteral("Asha"), 1250);
        chat = new ChatScreen(app.context(), 21);
        app.context().navigator->open(chat);
        waitUntil([this] { return chat->isVisible(); });
    }
    ServerUrl url;
    TestApp app;
    QPointer<ChatScreen> chat;
};

TEST(Chat, MergesMessagesByIdAndFollowsTheBalance)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive, kTwo));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return c.chat->messages().size() == 2; }));
    EXPECT_EQ(server.lastRequest(kPath).param("after"), "0");
    EXPECT_EQ(c.app.context().session().balance(), 1175);
    const QStringList texts = c.app.visibleTexts();
    for (const char *shown : {"Pt. Ravi", "3 min · ₹75 · ₹25/min", "Namaste", "14:07", "14:08"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    // An overlapping answer repeats message 2: it is not added twice.
    c.chat->take(Json::parse(answer(kActive, R"([{"id": 2, "sender": "astro", "text": "again"},
        {"id": 3, "sender": "astro", "text": "Your Moon is strong."}])")));
    ASSERT_EQ(c.chat->messages().size(), 3u);
    EXPECT_EQ(c.chat->lastId(), 3);
    awaitTask(c.chat->poll());
    EXPECT_EQ(server.lastRequest(kPath).param("after"), "3");
}

struct BannerCase
{
    int allowed;
    int used;
    std::optional<int> left;
};

class LowBalance : public testing::TestWithParam<BannerCase>
{
};

TEST_P(LowBalance, WarnsFromTwoMinutesLeft)
{
    FakeServer server;
    const auto &p = GetParam();
    server.on("GET", kPath, 200,
              answer(R"({"status": "active", "allowed_min": )" + std::to_string(p.allowed) +
                     R"(, "minutes": )" + std::to_string(p.used) + "}"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    EXPECT_EQ(c.chat->bannerMinutes(), p.left);
    const QString banner = QStringLiteral("About %1 min left in your wallet — the chat ends when "
                                          "it runs out.")
                               .arg(p.left.value_or(-1));
    EXPECT_EQ(c.app.visibleTexts().contains(banner), p.left.has_value());
}

INSTANTIATE_TEST_SUITE_P(Minutes, LowBalance,
                         testing::Values(BannerCase{10, 8, 2}, BannerCase{10, 7, std::nullopt},
                                         BannerCase{10, 12, 0}, BannerCase{10, 10, 0}));

TEST(Chat, AnEndedConsultationPollsOnceAndShowsTheSummary)
{
    FakeServer server;
    server.on("GET", kPath, 200,
              answer(R"({"status": "ended", "minutes": 12, "cost": 240, "balance": 1010})", kTwo));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    EXPECT_FALSE(c.chat->isPolling());
    const QStringList texts = c.app.visibleTexts();
    for (const char *shown : {"Consultation ended", "12 min · ₹240 · Balance ₹1010",
                              "Rate this consultation", "Namaste", "Consultation"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(texts.contains("End"));
    EXPECT_FALSE(texts.contains("Type your message"));
    QTest::qWait(ChatScreen::kPollMs + 300);
    EXPECT_EQ(server.count("GET", kPath), 1);
}

TEST(Chat, ARatedConsultationShowsItsStarsInsteadOfTheButton)
{
    FakeServer server;
    server.on("GET", kPath, 200,
              answer(R"({"status": "ended", "minutes": 2, "cost": 50, "rating": 4})"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    const QStringList texts = c.app.visibleTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Your rating: ★★★★")));
    EXPECT_FALSE(texts.contains("Rate this consultation"));
}

TEST(Chat, A401StopsPollingAndSignsOut)
{
    FakeServer server;
    server.on("GET", kPath, 401, R"({"detail": "Please sign in again."})");
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->error().isEmpty(); }));
    EXPECT_FALSE(c.chat->isPolling());
    EXPECT_FALSE(c.app.context().session().isSignedIn());
    EXPECT_TRUE(c.app.visibleTexts().contains("Please sign in again."));
}

TEST(Chat, OtherPollFailuresShowAndPollingGoesOn)
{
    FakeServer server;
    server.on("GET", kPath, 500, R"({"detail": "Busy."})");
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return c.chat->error() == "Busy."; }));
    EXPECT_TRUE(c.chat->isPolling());
    server.on("GET", kPath, 200, answer(kActive));
    awaitTask(c.chat->poll());
    EXPECT_TRUE(c.chat->error().isEmpty());
}

TEST(Chat, AServerErrorIsShownAsWrittenNeverAsMarkup)
{
    FakeServer server;
    server.on("GET", kPath, 500, R"({"detail": "<b>Busy</b> <img src=x>"})");
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->error().isEmpty(); }));
    bool found = false;
    for (const auto *label : c.chat->findChildren<QLabel *>())
        if (label->text() == "<b>Busy</b> <img src=x>") {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    EXPECT_TRUE(found);
}

TEST(Chat, SendsTrimmedTextAndNothingForWhiteSpace)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive, kTwo));
    server.on("POST", kPath + "/message", 200,
              answer(kActive, R"([{"id": 3, "sender": "user", "text": "When will I marry?"}])"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return c.chat->messages().size() == 2; }));
    c.chat->input()->setPlainText("   \n ");
    awaitTask(c.chat->send());
    EXPECT_EQ(server.count("POST", kPath + "/message"), 0);
    c.chat->input()->setPlainText("  When will I marry?\n");
    awaitTask(c.chat->send());
    ASSERT_EQ(server.count("POST", kPath + "/message"), 1);
    EXPECT_EQ(lastBody(server, kPath + "/message"),
              (Json{{"text", "When will I marry?"}, {"after", 2}}));
    EXPECT_TRUE(c.chat->input()->toPlainText().isEmpty());
    EXPECT_EQ(c.chat->messages().size(), 3u);
}

TEST(Chat, ASendFailureKeepsTheText)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive));
    server.on("POST", kPath + "/message", 409, R"({"detail": "The consultation has ended."})");
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    c.chat->input()->setPlainText("Hello");
    awaitTask(c.chat->send());
    EXPECT_EQ(c.chat->input()->toPlainText(), "Hello");
    EXPECT_EQ(c.app.app()->messageBar()->text(), "The consultation has ended.");
}

TEST(Chat, EndAsksFirstThenStopsPolling)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive));
    server.on("POST", kPath + "/end", 200,
              answer(R"({"status": "ended", "minutes": 3, "cost": 75, "balance": 1175})"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    auto ending = c.chat->end();
    HudDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = c.app.window()->findChild<HudDialog *>()); }));
    EXPECT_EQ(dialog->title(), "End the consultation?");
    EXPECT_TRUE(testing_widgets::visibleTexts(dialog).contains(
        QString::fromUtf8("You will be charged for 3 min (₹75).")));
    clickText(dialog, "End");
    awaitTask(std::move(ending));
    EXPECT_FALSE(c.chat->isPolling());
    EXPECT_TRUE(c.app.visibleTexts().contains("Consultation ended"));
}

// The bill runs on between polls: the dialog asks with the minutes billed by now, and keeps
// them up to date while it is open.
TEST(Chat, EndAsksWithTheFiguresOfAFreshPoll)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(R"({"status": "active", "minutes": 3, "cost": 30})"));
    server.on("POST", kPath + "/end", 200,
              answer(R"({"status": "ended", "minutes": 4, "cost": 40, "balance": 960})"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    server.on("GET", kPath, 200, answer(R"({"status": "active", "minutes": 4, "cost": 40})"));
    auto ending = c.chat->end();
    HudDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = c.app.window()->findChild<HudDialog *>()); }));
    EXPECT_TRUE(testing_widgets::visibleTexts(dialog).contains(
        QString::fromUtf8("You will be charged for 4 min (₹40).")));
    server.on("GET", kPath, 200, answer(R"({"status": "active", "minutes": 5, "cost": 50})"));
    awaitTask(c.chat->poll());
    EXPECT_TRUE(testing_widgets::visibleTexts(dialog).contains(
        QString::fromUtf8("You will be charged for 5 min (₹50).")));
    clickText(dialog, "End");
    awaitTask(std::move(ending));
    EXPECT_EQ(server.count("POST", kPath + "/end"), 1);
}

TEST(Chat, ASelectionInABubbleSurvivesAPoll)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive, kTwo));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return c.chat->messages().size() == 2; }));
    QPointer<QLabel> bubble = qobject_cast<QLabel *>(
        testing_widgets::findByText(c.chat, "Namaste, tell me your question."));
    ASSERT_TRUE(bubble);
    bubble->setSelection(0, 7);
    ASSERT_EQ(bubble->selectedText(), "Namaste");
    server.on("GET", kPath, 200,
              answer(kActive, R"([{"id": 3, "sender": "astro", "text": "Your Moon is strong."}])"));
    awaitTask(c.chat->poll());
    ASSERT_EQ(c.chat->messages().size(), 3u);
    ASSERT_TRUE(bubble); // the same bubble, not a new one
    EXPECT_EQ(bubble->selectedText(), "Namaste");
    EXPECT_TRUE(c.app.visibleTexts().contains("Your Moon is strong."));
    // Each message has one bubble, in the answer's order.
    const QStringList texts = c.app.visibleTexts();
    EXPECT_EQ(texts.count("Namaste, tell me your question."), 1);
    EXPECT_LT(texts.indexOf("Namaste, tell me your question."),
              texts.indexOf("Your Moon is strong."));
}

struct LeaveCase
{
    bool closeWindow;   // else the back button
    const char *choice; // null: the consultation has ended, nothing is asked
    int ends;
    bool left;
};

class LeavingTheChat : public testing::TestWithParam<LeaveCase>
{
};

TEST_P(LeavingTheChat, AsksWhileTheBillRuns)
{
    const auto &p = GetParam();
    FakeServer server;
    server.on("GET", kPath, 200,
              answer(p.choice ? kActive : R"({"status": "ended", "minutes": 3, "cost": 75})"));
    server.on("POST", kPath + "/end", 200,
              answer(R"({"status": "ended", "minutes": 3, "cost": 75, "balance": 1175})"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    const int depth = c.app.context().navigator->depth();
    if (p.closeWindow)
        c.app.window()->close();
    else
        c.chat->findChild<PageBar *>()->backButton()->click();
    if (p.choice) {
        HudDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = c.app.window()->findChild<HudDialog *>();
            return dialog && dialog->isVisible();
        }));
        EXPECT_EQ(dialog->title(), "Leave the consultation?");
        EXPECT_TRUE(c.app.window()->isVisible());
        EXPECT_TRUE(testing_widgets::visibleTexts(dialog).contains(
            QString::fromUtf8("You will be charged for 3 min (₹75).")));
        clickText(dialog, p.choice);
    }
    const auto gone = [&] {
        return p.closeWindow ? !c.app.window()->isVisible()
                             : c.app.context().navigator->depth() == depth - 1;
    };
    if (p.left)
        EXPECT_TRUE(waitUntil(gone));
    else
        EXPECT_FALSE(waitUntil(gone, std::chrono::milliseconds(300)));
    EXPECT_EQ(server.count("POST", kPath + "/end"), p.ends);
}

INSTANTIATE_TEST_SUITE_P(Choices, LeavingTheChat,
                         testing::Values(LeaveCase{false, "Continue chatting", 0, false},
                                         LeaveCase{false, "Leave without ending", 0, true},
                                         LeaveCase{false, "End", 1, true},
                                         LeaveCase{true, "End", 1, true},
                                         LeaveCase{true, "Continue chatting", 0, false},
                                         LeaveCase{false, nullptr, 0, true},
                                         LeaveCase{true, nullptr, 0, true}));

struct AwayCase
{
    const char *answer;
    bool away;
};

class AstrologerAway : public testing::TestWithParam<AwayCase>
{
};

TEST_P(AstrologerAway, TheSeekerIsToldWhileBillingIsPaused)
{
    FakeServer server;
    server.on("GET", kPath, 200, GetParam().answer);
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    EXPECT_EQ(c.chat->astrologerAway(), GetParam().away);
    EXPECT_EQ(c.app.visibleTexts().contains(QString::fromUtf8(
                  "The astrologer went offline — billing is paused until they are back.")),
              GetParam().away);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AstrologerAway,
    testing::Values(
        AwayCase{R"({"consult": {"status": "active", "astrologer_present": false}})", true},
        AwayCase{R"({"consult": {"status": "active"}, "astrologer_present": false})", true},
        AwayCase{R"({"consult": {"status": "active", "astrologer": {"online": false}}})", true},
        AwayCase{R"({"consult": {"status": "active", "astrologer_present": true,
                    "astrologer": {"online": true}}})",
                 false},
        // Not JSON false: nothing is known about the astrologer.
        AwayCase{R"({"consult": {"status": "active", "astrologer_present": "false"}})", false},
        AwayCase{R"({"consult": {"status": "active", "astrologer": {"name": "Ravi"}}})", false},
        // A message left for an offline astrologer waits anyway; an ended one is over.
        AwayCase{R"({"consult": {"status": "active", "state": "waiting",
                    "astrologer_present": false}})",
                 false},
        AwayCase{R"({"consult": {"status": "ended", "astrologer_present": false}})", false}));

TEST(Chat, RatingSendsTheChosenStarsAndTheTrimmedReview)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(R"({"status": "ended", "minutes": 2, "cost": 50})"));
    server.on("POST", kPath + "/rate", 200,
              answer(R"({"status": "ended", "minutes": 2, "cost": 50, "rating": 3})"));
    ChatApp c(server);
    ASSERT_TRUE(waitUntil([&] { return !c.chat->consult().empty(); }));
    auto rating = c.chat->rate();
    HudDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = c.app.window()->findChild<HudDialog *>()); }));
    auto stars = dialog->findChildren<QToolButton *>();
    ASSERT_GE(stars.size(), 5);
    for (auto *star : stars)
        if (star->accessibleName() == "3")
            star->click();
    dialog->findChild<QPlainTextEdit *>()->setPlainText("  Clear and kind.  ");
    clickText(dialog, "Submit");
    awaitTask(std::move(rating));
    EXPECT_EQ(lastBody(server, kPath + "/rate"),
              (Json{{"rating", 3}, {"review", "Clear and kind."}}));
    EXPECT_TRUE(c.app.visibleTexts().contains(QString::fromUtf8("Your rating: ★★★")));
    EXPECT_EQ(c.app.app()->messageBar()->text(), "Thanks for your feedback");
}

TEST(Chat, ClosingMidPollLeavesTheScreenAlone)
{
    FakeServer server;
    server.on("GET", kPath, 200, answer(kActive));
    server.delay("GET", kPath, std::chrono::milliseconds(200));
    ChatApp c(server);
    auto polling = c.chat->poll();
    delete c.chat.data();
    // Under AddressSanitizer a touch of the deleted screen fails here.
    awaitTask(std::move(polling));
    SUCCEED();
}

} // namespace
