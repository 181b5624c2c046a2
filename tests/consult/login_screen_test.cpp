#include "consult/consult_support.h"
#include "screens/login_screen.h"
#include "support/await.h"
#include "toolkit/navigator.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_widgets::waitUntil;

namespace {

constexpr char kSignedIn[] = R"({"token": "t1", "me": {"name": "Asha", "balance": 10}})";

struct LoginApp
{
    explicit LoginApp(FakeServer &server) : url(server.baseUrl())
    {
        screen = new LoginScreen(app.context());
        result.emplace(app.context().navigator->push(screen));
        waitUntil([this] { return screen->isVisible(); });
    }
    ServerUrl url;
    TestApp app;
    LoginScreen *screen;
    std::optional<QCoro::Task<QVariant>> result;
};

struct FormCase
{
    LoginScreen::Mode mode;
    QString name, email, mobile, password, confirmation, identifier;
    QString error; // empty: the form goes to the server
};

class LoginForm : public testing::TestWithParam<FormCase>
{
};

// The rules in their order: each case breaks one rule and satisfies the ones before it.
TEST_P(LoginForm, StopsAtTheFirstBrokenRule)
{
    const FormCase &c = GetParam();
    FakeServer server;
    server.on("POST", "/api/v1/astro/account/login", 401, R"({"detail": "Wrong password."})");
    server.on("POST", "/api/v1/astro/account/register", 409, R"({"detail": "Already here."})");
    LoginApp login(server);
    LoginScreen *screen = login.screen;
    screen->setMode(c.mode);
    screen->name()->setText(c.name);
    screen->email()->setText(c.email);
    screen->mobile()->setText(c.mobile);
    screen->password()->setText(c.password);
    screen->confirmation()->setText(c.confirmation);
    screen->identifier()->setText(c.identifier);
    awaitTask(screen->submit());
    if (c.error.isEmpty()) {
        EXPECT_EQ(server.count("POST", "/api/v1/astro/account/login") +
                      server.count("POST", "/api/v1/astro/account/register"),
                  1);
        EXPECT_TRUE(screen->error() == "Wrong password." || screen->error() == "Already here.");
    } else {
        EXPECT_EQ(screen->error(), c.error);
        EXPECT_EQ(server.count("POST", "/api/v1/astro/account/login") +
                      server.count("POST", "/api/v1/astro/account/register"),
                  0);
    }
    EXPECT_TRUE(screen->submitButton()->isEnabled());
}

using M = LoginScreen::Mode;
INSTANTIATE_TEST_SUITE_P(
    Rules, LoginForm,
    testing::Values(
        FormCase{
            M::SignIn, {}, {}, {}, "secret", {}, "   ", "Enter your email or phone and password."},
        FormCase{M::SignIn,
                 {},
                 {},
                 {},
                 {},
                 {},
                 "asha@example.in",
                 "Enter your email or phone and password."},
        FormCase{M::SignIn, {}, {}, {}, "      ", {}, "asha@example.in", {}},
        FormCase{M::Create, "  ", "a@b.in", {}, "secret", "secret", {}, "Name is required."},
        FormCase{M::Create,
                 "Asha",
                 " ",
                 "  ",
                 "secret",
                 "secret",
                 {},
                 "Provide at least an email or phone number."},
        FormCase{M::Create,
                 "Asha",
                 "a@b.in",
                 {},
                 "12345",
                 "12345",
                 {},
                 "Password must be at least 6 characters."},
        FormCase{
            M::Create, "Asha", "a@b.in", {}, "secret", "secreT", {}, "Passwords do not match."},
        FormCase{M::Create, "Asha", {}, "98100", "      ", "      ", {}, {}}));

TEST(Login, MobileOnlyAccountSendsTheEmailEmptyAndClosesWithTrue)
{
    FakeServer server;
    server.on("POST", "/api/v1/astro/account/register", 200, kSignedIn);
    LoginApp login(server);
    login.screen->setMode(M::Create);
    login.screen->name()->setText(" Asha Rao ");
    login.screen->mobile()->setText(" 9810012345 ");
    login.screen->password()->setText(" pass word ");
    login.screen->confirmation()->setText(" pass word ");
    QTest::keyClick(login.screen->confirmation(), Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(*login.result)), QVariant(true));
    const Json body = Json::parse(server.lastRequest("/api/v1/astro/account/register").body);
    EXPECT_EQ(body, (Json{{"name", "Asha Rao"},
                          {"email", ""},
                          {"phone", "9810012345"},
                          {"password", " pass word "}}));
    EXPECT_TRUE(login.app.context().session().isSignedIn());
}

TEST(Login, TheNameGetsCapitalWordsAsTyped)
{
    FakeServer server;
    LoginApp login(server);
    login.screen->setMode(M::Create);
    QTest::keyClicks(login.screen->name(), "asha rao");
    EXPECT_EQ(login.screen->name()->text(), "Asha Rao");
}

TEST(Login, EnterInThePasswordSubmitsOnlyWhenSigningIn)
{
    FakeServer server;
    server.on("POST", "/api/v1/astro/account/login", 401, R"({"detail": "Wrong password."})");
    LoginApp login(server);
    login.screen->setMode(M::Create);
    login.screen->password()->setText("secret");
    QTest::keyClick(login.screen->password(), Qt::Key_Return);
    EXPECT_TRUE(login.screen->error().isEmpty());
    login.screen->setMode(M::SignIn);
    login.screen->identifier()->setText("asha@example.in");
    QTest::keyClick(login.screen->password(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return login.screen->error() == "Wrong password."; }));
    EXPECT_EQ(Json::parse(server.lastRequest("/api/v1/astro/account/login").body)["email_or_phone"],
              "asha@example.in");
}

TEST(Login, SwitchingModeClearsTheErrorAndKeepsWhatWasTyped)
{
    FakeServer server;
    LoginApp login(server);
    login.screen->setMode(M::Create);
    login.screen->name()->setText("Asha");
    login.screen->password()->setText("abc");
    awaitTask(login.screen->submit());
    ASSERT_EQ(login.screen->error(), "Provide at least an email or phone number.");
    testing_widgets::clickText(login.screen, "Sign in");
    EXPECT_EQ(login.screen->mode(), M::SignIn);
    EXPECT_TRUE(login.screen->error().isEmpty());
    EXPECT_FALSE(login.app.visibleTexts().contains("Provide at least an email or phone number."));
    EXPECT_EQ(login.screen->name()->text(), "Asha");
    EXPECT_EQ(login.screen->password()->text(), "abc");
}

TEST(Login, TheEmailOrMobileTypedFollowsToTheOtherForm)
{
    struct Case
    {
        const char *typed, *email, *mobile;
    };
    const Case cases[] = {
        {"asha@example.org", "asha@example.org", ""},
        {"+91 98100-12345", "", "+91 98100-12345"},
        {"asha", "", ""}, // neither: nothing is guessed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        FakeServer server;
        LoginApp login(server);
        login.screen->identifier()->setText(c.typed);
        testing_widgets::clickText(login.screen, "Create account");
        ASSERT_EQ(login.screen->mode(), M::Create);
        EXPECT_EQ(login.screen->email()->text(), c.email);
        EXPECT_EQ(login.screen->mobile()->text(), c.mobile);
    }
    FakeServer server;
    LoginApp login(server);
    login.screen->setMode(M::Create);
    login.screen->mobile()->setText("9810012345");
    login.screen->email()->setText("ravi@example.org");
    login.screen->setMode(M::SignIn);
    EXPECT_EQ(login.screen->identifier()->text(), "ravi@example.org");
}

TEST(Login, BusyWhileTheServerAnswersAndOfflineTextAfter)
{
    FakeServer server;
    LoginApp login(server);
    server.setReachable(false);
    login.screen->identifier()->setText("a@b.in");
    login.screen->password()->setText("secret");
    auto pending = login.screen->submit();
    awaitTask(std::move(pending));
    EXPECT_EQ(login.screen->error(), QString::fromUtf8(kNoConnectionText));
    EXPECT_FALSE(login.screen->isBusy());

    server.setReachable(true);
    FakeAnswer slow{200, kSignedIn};
    slow.delay = std::chrono::milliseconds(300);
    server.on("POST", "/api/v1/astro/account/login", slow);
    auto signing = login.screen->submit();
    EXPECT_TRUE(login.screen->isBusy());
    EXPECT_FALSE(login.screen->submitButton()->isEnabled());
    EXPECT_TRUE(login.screen->submitButton()->text().isEmpty());
    EXPECT_EQ(awaitTask(std::move(*login.result)), QVariant(true));
    awaitTask(std::move(signing));
}

TEST(Login, ClosingWhileTheServerAnswersLeavesTheScreenAlone)
{
    FakeServer server;
    FakeAnswer slow{200, kSignedIn};
    slow.delay = std::chrono::milliseconds(200);
    server.on("POST", "/api/v1/astro/account/login", slow);
    LoginApp login(server);
    login.screen->identifier()->setText("a@b.in");
    login.screen->password()->setText("secret");
    auto signing = login.screen->submit();
    Navigator::closePage(login.screen);
    EXPECT_FALSE(awaitTask(std::move(*login.result)).isValid());
    // Under AddressSanitizer a touch of the deleted screen fails here.
    awaitTask(std::move(signing));
    EXPECT_TRUE(login.app.context().session().isSignedIn());
}

TEST(Login, SignInInTheAccountMenuOpensTheScreen)
{
    TestApp app;
    QMenu *menu = app.shell()->accountButton()->menu();
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<LoginScreen *>(app.context().navigator->top()); }));
    EXPECT_TRUE(app.visibleTexts().contains("Rader account"));
}

} // namespace
