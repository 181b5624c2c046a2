#include "consult/consult_support.h"
#include "platform/launcher.h"
#include "screens/chat_screen.h"
#include "screens/consult_cards.h"
#include "screens/login_screen.h"
#include "support/await.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/hud.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using testing_widgets::clickText;
using testing_widgets::findByText;
using testing_widgets::waitUntil;

namespace {

TEST(ConsultHub, SignedOutOffersSignInAndListsAstrologersAndReports)
{
    FakeServer server;
    scriptConsultServer(server, false);
    ConsultApp hub(server, false);
    const QStringList texts = hub.app.visibleTexts();
    for (const char *shown :
         {"Talk to an astrologer", "Sign in / Create account", "Pt. Ravi Shastri", "Meera Joshi",
          "Hindi, English · 12 yrs · ★ 4.8 (212)", "₹25/min", "₹0/min",
          "Career and wealth, 5 years", "₹499", "MY REPORTS", "12-04-1990 06:30 · Pune"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(texts.contains("Ongoing consultation"));
    EXPECT_EQ(server.count("GET", "/api/v1/astro/consults"), 0);
    // "online" as text is not the boolean true.
    EXPECT_EQ(texts.count("Chat now"), 1);
    EXPECT_EQ(texts.count("Leave a message"), 1);
}

TEST(ConsultHub, SignedInShowsTheWalletConsultationsAndSignOut)
{
    FakeServer server;
    scriptConsultServer(server, true);
    ConsultApp hub(server, true);
    const QStringList texts = hub.app.visibleTexts();
    for (const char *shown : {"WALLET", "Add money", "ONGOING CONSULTATION", "PAST CONSULTATIONS",
                              "3 min · ₹75", "12 min · ₹240 · ★ 5", "Sign out (Asha)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_TRUE(glowTexts(hub.screen).contains("₹1250"));
    EXPECT_FALSE(texts.contains("Talk to an astrologer"));

    clickText(hub.screen, "Sign out (Asha)");
    ASSERT_TRUE(
        waitUntil([&] { return hub.app.visibleTexts().contains("Talk to an astrologer"); }));
}

TEST(ConsultHub, SigningInElsewhereLoadsTheAccountsConsultations)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/account/login", 200,
              R"({"token": "t1", "me": {"name": "Asha", "balance": 1250}})");
    ConsultApp hub(server, false);
    EXPECT_EQ(server.count("GET", "/api/v1/astro/consults"), 0);
    // As the account menu's login screen does it.
    EXPECT_EQ(awaitTask(hub.app.context().session().login("asha@example.in", "secret")),
              std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return hub.app.visibleTexts().contains("ONGOING CONSULTATION"); }));
    EXPECT_EQ(server.count("GET", "/api/v1/astro/consults"), 1);
}

TEST(ConsultHub, ALoadAnswered401SignsOutAndShowsTheError)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/consults", 401, R"({"detail": "Please sign in again."})");
    ConsultApp hub(server, true);
    EXPECT_FALSE(hub.app.context().session().isSignedIn());
    const QStringList texts = hub.app.visibleTexts();
    EXPECT_TRUE(texts.contains("Please sign in again."));
    EXPECT_TRUE(texts.contains("Try again"));
    EXPECT_TRUE(texts.contains("Talk to an astrologer"));
}

TEST(ConsultHub, OfflineShowsTheErrorRowAndKeepsTheLists)
{
    FakeServer server;
    scriptConsultServer(server, false);
    ConsultApp hub(server, false);
    server.setReachable(false);
    awaitTask(hub.screen->reload());
    const QStringList texts = hub.app.visibleTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(kNoConnectionText)));
    EXPECT_TRUE(texts.contains("Pt. Ravi Shastri"));
}

TEST(ConsultHub, StartDialogShowsEndlessMinutesForAFreeRateAndSharesNobodyWithoutPeople)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/consults/start", 200, R"({"consult": {"id": 44}})");
    server.on("GET", "/api/v1/astro/consults/44", 200,
              R"({"consult": {"status": "active"}, "messages": []})");
    ConsultApp hub(server, true);
    auto starting = hub.screen->startConsult(Json{{"id", 9}, {"name", "Meera Joshi"}, {"rate", 0}});
    ASSERT_TRUE(hub.waitForDialog());
    const QStringList texts = testing_widgets::visibleTexts(hub.dialog());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.contains(QString::fromUtf8("Your balance: ₹1250 (∞ min)"));
    })) << texts.join('|').toStdString();
    auto *share = hub.dialog()->findChild<QComboBox *>();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->count(), 1);
    EXPECT_EQ(share->currentText(), "Don't share");
    clickText(hub.dialog(), "Start consultation");
    awaitTask(std::move(starting));
    EXPECT_EQ(lastBody(server, "/api/v1/astro/consults/start"), (Json{{"astrologer_id", 9}}));
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<ChatScreen *>(hub.app.context().navigator->top()); }));
    EXPECT_EQ(qobject_cast<ChatScreen *>(hub.app.context().navigator->top())->consultId(), 44);
}

TEST(ConsultHub, StartWithoutMoneyOffersAddMoney)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/consults/start", 402,
              R"({"detail": "Add money to start a consultation."})");
    ConsultApp hub(server, true);
    auto starting = hub.screen->startConsult(Json{{"id", 7}, {"name", "Pt. Ravi"}, {"rate", 25}});
    ASSERT_TRUE(hub.waitForDialog());
    EXPECT_TRUE(testing_widgets::visibleTexts(hub.dialog())
                    .join('\n')
                    .contains(QString::fromUtf8("Your balance: ₹1250 (50 min)")));
    clickText(hub.dialog(), "Start consultation");
    awaitTask(std::move(starting));
    EXPECT_EQ(hub.message(), "Add money to start a consultation.");
    EXPECT_TRUE(hub.app.visibleTexts().contains("Add money"));
    EXPECT_TRUE(hub.app.context().session().isSignedIn());
}

struct TopupCase
{
    QString typed;
    bool sent;
};

class Topup : public testing::TestWithParam<TopupCase>
{
};

TEST_P(Topup, SendsOnlyAPositiveNumber)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/wallet/topup", 200, R"({"balance": 1750, "credited": 500})");
    ConsultApp hub(server, true);
    auto adding = hub.screen->topup();
    ASSERT_TRUE(hub.waitForDialog());
    auto *amount = hub.dialog()->findChild<QLineEdit *>();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "200");
    amount->setText(GetParam().typed);
    // Like the real server, the account shows the credit from now on: a reload of the tab
    // that lands after the top-up (the app coming back to the foreground) reads it too.
    if (GetParam().sent)
        server.on("GET", "/api/v1/astro/account", 200,
                  R"({"me": {"name": "Asha", "balance": 1750, "astrologer": null}})");
    clickText(hub.dialog(), "Continue");
    awaitTask(std::move(adding));
    EXPECT_EQ(server.count("POST", "/api/v1/astro/wallet/topup"), GetParam().sent ? 1 : 0);
    if (GetParam().sent) {
        EXPECT_EQ(hub.app.context().session().balance(), 1750);
        EXPECT_EQ(hub.message(), QString::fromUtf8("Wallet credited ₹500"));
    }
}

INSTANTIATE_TEST_SUITE_P(Amounts, Topup,
                         testing::Values(TopupCase{"0", false}, TopupCase{"-50", false},
                                         TopupCase{"abc", false}, TopupCase{"", false},
                                         TopupCase{" 500 ", true}));

TEST(ConsultHub, TopupChipsFillTheAmountAndAPayPageOpensInTheBrowser)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/wallet/topup", 200, R"({"pay_url": "/pay/abc123"})");
    ConsultApp hub(server, true);
    QList<QUrl> opened;
    Launcher::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto adding = hub.screen->topup();
    ASSERT_TRUE(hub.waitForDialog());
    clickText(hub.dialog(), QString::fromUtf8("₹1000"));
    clickText(hub.dialog(), "Continue");
    awaitTask(std::move(adding));
    Launcher::setUrlOpener({});
    EXPECT_EQ(Json::parse(server.lastRequest("/api/v1/astro/wallet/topup").body),
              (Json{{"amount", 1000}}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), server.baseUrl() + "/pay/abc123");
    EXPECT_EQ(hub.message(), QString::fromUtf8("Complete the payment in the browser — your "
                                               "balance updates when you come back."));
}

TEST(ConsultHub, HistoryColoursSpendingAmberAndMoneyInGreen)
{
    FakeServer server;
    scriptConsultServer(server, true);
    ConsultApp hub(server, true);
    auto showing = hub.screen->history();
    BottomSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = hub.app.window()->findChild<BottomSheet *>();
        return sheet && sheet->isVisible();
    }));
    const auto colourOf = [&](const QString &text) {
        auto *label = qobject_cast<QLabel *>(findByText(sheet, text));
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    };
    EXPECT_EQ(colourOf(QString::fromUtf8("₹-120")), Theme::colors().caution);
    EXPECT_EQ(colourOf(QString::fromUtf8("+₹500")), Theme::colors().good);
    EXPECT_EQ(colourOf(QString::fromUtf8("₹-499.50")), Theme::colors().caution);
    const QStringList texts = testing_widgets::visibleTexts(sheet);
    for (const char *shown : {"Consultation · Pt. Ravi Shastri", "5 Mar 2025, 14:07", "Added",
                              "Report · Career", "refund", "Wallet history"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    sheet->close();
    awaitTask(std::move(showing));
}

TEST(ConsultHub, BuyIsDisabledUntilAPersonIsChosen)
{
    FakeServer server;
    scriptConsultServer(server, true);
    ConsultApp hub(server, true);
    auto buying = hub.screen->buy(Json{{"id", 3}, {"title", "Career"}, {"price", 499}});
    ASSERT_TRUE(hub.waitForDialog());
    auto *buy =
        qobject_cast<QPushButton *>(findByText(hub.dialog(), QString::fromUtf8("Buy ₹499")));
    ASSERT_TRUE(buy);
    EXPECT_FALSE(buy->isEnabled());
    EXPECT_TRUE(testing_widgets::visibleTexts(hub.dialog())
                    .contains(QString::fromUtf8("Price: ₹499 · Your balance: ₹1250")));
    hub.dialog()->reject();
    awaitTask(std::move(buying));
    EXPECT_EQ(server.count("POST", "/api/v1/astro/reports/3/buy"), 0);
}

TEST(ConsultHub, BuyingForASavedPersonDebitsAndReloads)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("POST", "/api/v1/astro/reports/3/buy", 200, R"({"balance": 751})");
    ConsultApp hub(server, true);
    awaitTask(hub.app.context().people().put(savedPerson()));
    const int loads = hub.screen->loadCount();
    auto buying = hub.screen->buy(Json{{"id", 3}, {"title", "Career"}, {"price", 499}});
    ASSERT_TRUE(hub.waitForDialog());
    EXPECT_TRUE(testing_widgets::visibleTexts(hub.dialog()).contains("01-02-1988 · Delhi"));
    clickText(hub.dialog(), QString::fromUtf8("Buy ₹499"));
    awaitTask(std::move(buying));
    const Json body = lastBody(server, "/api/v1/astro/reports/3/buy");
    EXPECT_EQ(body["name"], "Ravi Kumar");
    EXPECT_EQ(body["dob"], "1988-02-01");
    EXPECT_EQ(hub.screen->loadCount(), loads + 1);
    EXPECT_EQ(hub.message(), QString::fromUtf8("Report ready — download it under My reports."));
}

TEST(ConsultHub, AnAstrologerAccountGetsTheConsoleCard)
{
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/account", 200,
              R"({"me": {"name": "Ravi", "balance": 0, "astrologer": {"name": "Pt. Ravi"}}})");
    ConsultApp hub(server, true);
    EXPECT_TRUE(hub.app.visibleTexts().contains("You answer consultations as Pt. Ravi"));
    const int loads = hub.screen->loadCount();
    clickText(hub.screen, "Open");
    ASSERT_TRUE(waitUntil([&] { return hub.app.visibleTexts().contains("Astrologer console"); }));
    Navigator::closePage(hub.app.context().navigator->top());
    EXPECT_TRUE(waitUntil([&] { return hub.screen->loadCount() == loads + 1; }));
}

struct FactsCase
{
    const char *astrologer;
    const char *facts;
};

class AstrologerFacts : public testing::TestWithParam<FactsCase>
{
};

TEST_P(AstrologerFacts, LeaveOutWhatIsUnknownAndCallTheUnreviewedNew)
{
    const Json astrologer = Json::parse(GetParam().astrologer);
    EXPECT_EQ(astrologerFacts(JsonView(astrologer)), QString::fromUtf8(GetParam().facts));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AstrologerFacts,
    testing::Values(
        FactsCase{R"({"languages": "Hindi", "experience": 12, "rating": 4.8, "reviews": 212})",
                  "Hindi · 12 yrs · ★ 4.8 (212)"},
        // As the engine lists a new astrologer.
        FactsCase{R"({"languages": "Tamil", "experience": 0, "rating": null, "reviews": 0})",
                  "Tamil · New"},
        FactsCase{R"({"rating": 0, "reviews": 0})", "New"},
        FactsCase{R"({"languages": ""})", "New"},
        FactsCase{R"({"experience": 3, "rating": 4.5})", "3 yrs · ★ 4.5"}));

TEST(ConsultHub, TheChosenAmountChipShowsItsWholeText)
{
    FakeServer server;
    scriptConsultServer(server, true);
    ConsultApp hub(server, true, QSize(600, 900));
    auto adding = hub.screen->topup();
    ASSERT_TRUE(hub.waitForDialog());
    ChoiceChip *chip = nullptr;
    for (auto *each : hub.dialog()->findChildren<ChoiceChip *>())
        if (each->text() == QString::fromUtf8("₹500"))
            chip = each;
    ASSERT_TRUE(chip);
    clickText(hub.dialog(), QString::fromUtf8("₹500"));
    ASSERT_TRUE(chip->isChecked());
    EXPECT_TRUE(waitUntil([&] { return chip->width() >= chip->sizeHint().width(); }))
        << chip->width() << " < " << chip->sizeHint().width();
    // One amount, one chosen chip.
    int checked = 0;
    for (auto *each : hub.dialog()->findChildren<ChoiceChip *>())
        checked += each->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(hub.dialog()->findChild<QLineEdit *>()->text(), "500");
    hub.dialog()->reject();
    awaitTask(std::move(adding));
}

TEST(ConsultHub, F5Reloads)
{
    FakeServer server;
    scriptConsultServer(server, false);
    ConsultApp hub(server, false);
    const int loads = hub.screen->loadCount();
    QTest::keyClick(hub.app.window(), Qt::Key_F5);
    EXPECT_TRUE(waitUntil([&] { return hub.screen->loadCount() == loads + 1; }));
    EXPECT_TRUE(waitUntil([&] { return !hub.screen->isLoading(); }));
}

TEST(ConsultHub, APhotoIsFetchedOnceWhileTheBalanceMoves)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    FakeServer server;
    scriptConsultServer(server, true);
    server.on("GET", "/api/v1/astro/astrologers", 200, R"({"astrologers": [
        {"id": 7, "name": "Pt. Ravi", "photo": "/static/ravi.png", "online": true, "rate": 25},
        {"id": 8, "name": "Pt. Ravi's twin", "photo": "/static/ravi.png", "rate": 25}]})");
    server.on("GET", "/static/ravi.png",
              FakeAnswer{.status = 200, .body = png.toStdString(), .contentType = "image/png"});
    ConsultApp hub(server, true);
    const auto shown = [&] {
        const auto avatars = hub.screen->findChildren<AstrologerAvatar *>();
        int withPhoto = 0;
        for (auto *avatar : avatars)
            withPhoto += avatar->isVisible() && avatar->hasPhoto() ? 1 : 0;
        return withPhoto;
    };
    ASSERT_TRUE(waitUntil([&] { return shown() == 2; }));
    // As an open chat's polls move the balance.
    for (int balance = 1000; balance > 900; balance -= 25) {
        hub.app.context().session().setBalance(balance);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(waitUntil([&] { return shown() == 2; }));
    EXPECT_EQ(server.count("GET", "/static/ravi.png"), 1);
}

TEST(ConsultHub, ClosingMidLoadLeavesTheScreenAlone)
{
    FakeServer server;
    scriptConsultServer(server, false);
    server.delay("GET", "/api/v1/astro/astrologers", std::chrono::milliseconds(200));
    ServerUrl url(server.baseUrl());
    TestApp app;
    auto *screen = qobject_cast<ConsultScreen *>(app.shell()->tabScreen(5));
    auto loading = screen->reload();
    delete screen;
    // Under AddressSanitizer a touch of the deleted screen fails here.
    awaitTask(std::move(loading));
    SUCCEED();
}

} // namespace
