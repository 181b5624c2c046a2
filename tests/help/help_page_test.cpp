// The help page: saved and refreshed topics, search, questions, tickets.
#include "family/help_page.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "store/session.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

// Widgets added to a shown page appear once the event loop has run.
void settle()
{
    // Two passes so that events posted while the first batch is handled are also delivered before
    // a test reads the widget tree.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Wraps the literal in a QByteArray so tests can feed raw JSON text straight to decodeHelpTopics.
std::vector<Json> topicsOf(const char *text)
{
    return decodeHelpTopics(QByteArray(text));
}

// Keeps each topic's "id" in order, so one QStringList comparison checks both which topics came
// back and their order.
QStringList ids(const std::vector<Json> &topics)
{
    QStringList out;
    for (const auto &topic : topics)
        out << JsonView(topic).text("id");
    return out;
}

// The three topics keep their searchable words in different fields: a tag in the first, a step in
// the second, and only a purpose in the third, with no summary. The search cases depend on that
// spread.
constexpr const char *kTopics = R"({"topics": [
 {"id": "kundli", "title": "Kundli chart", "summary": "Your birth chart", "tags": ["Dasha"]},
 {"id": "milan", "title": "Milan", "summary": "Match two charts", "steps": ["Open the MILAN tab"]},
 {"id": "panchang", "title": "Panchang", "purpose": "The day's almanac for your city"}]})";

// A query, and the ids helpTopicsMatching must return for it, in kTopics order.
struct SearchCase
{
    const char *query;
    QStringList expected;
};

class HelpSearch : public testing::TestWithParam<SearchCase>
{
};

TEST_P(HelpSearch, MatchesEveryWordAnywhereInAnyCase)
{
    EXPECT_EQ(ids(helpTopicsMatching(topicsOf(kTopics), GetParam().query)), GetParam().expected);
}

// Every word of the query must appear somewhere in a topic. For "  CHART    birth  ", "chart" is
// in kundli's title and in milan's summary "Match two charts", but "birth" is only in kundli's
// summary, so only kundli remains. No topic holds both "chart" and "city", so that query returns
// nothing. Empty and whitespace-only queries keep every topic.
INSTANTIATE_TEST_SUITE_P(Queries, HelpSearch,
                         testing::Values(SearchCase{"", {"kundli", "milan", "panchang"}},
                                         SearchCase{"   \t ", {"kundli", "milan", "panchang"}},
                                         SearchCase{"  CHART    birth  ", {"kundli"}},
                                         SearchCase{"chart", {"kundli", "milan"}},
                                         SearchCase{"dasha chart", {"kundli"}},    // a tag
                                         SearchCase{"milan tab", {"milan"}},       // a step
                                         SearchCase{"city almanac", {"panchang"}}, // the purpose
                                         SearchCase{"chart city", {}}));

// Accepts a top-level array or an object whose "topics" is an array, keeping only the object
// elements (5 and "x" are dropped). It yields nothing for empty text, non-JSON text, a missing
// key, a "topics" that is not an array, or a bare number. The built-in list must hold six topics
// in a fixed order, each with a purpose and two to five steps.
TEST(HelpDecode, TakesTheObjectsOfAListOrOfTopics)
{
    EXPECT_EQ(ids(topicsOf(R"([{"id": "a"}, 5, "x", {"id": "b"}])")), QStringList({"a", "b"}));
    EXPECT_EQ(ids(topicsOf(R"({"topics": [{"id": "a"}]})")), QStringList({"a"}));
    for (const char *bad : {"", "nonsense", "{}", R"({"topics": {"id": "a"}})", "42"})
        EXPECT_TRUE(topicsOf(bad).empty()) << bad;
    const auto builtIn = decodeHelpTopics(builtInHelpTopics());
    EXPECT_EQ(ids(builtIn), QStringList({"derad-udi", "astro", "muhurta", "remedies", "deep-report",
                                         "apps-overview"}));
    for (const auto &topic : builtIn) {
        EXPECT_FALSE(JsonView(topic).text("purpose").isEmpty());
        EXPECT_GE(JsonView(topic).list("steps").size(), 2u);
        EXPECT_LE(JsonView(topic).list("steps").size(), 5u);
    }
}

// The fake server's URL goes into RADER_SERVER_URL before the TestApp is built, so the app reads
// it at start-up. The destructor destroys the app first and only then resets the variable to an
// unreachable server, so later tests do not reach this fixture's server.
class HelpPageTest : public testing::Test
{
protected:
    HelpPageTest()
    {
        qputenv("RADER_SERVER_URL", server.baseUrl().toUtf8());
        app = std::make_unique<TestApp>();
    }
    ~HelpPageTest() override
    {
        app.reset();
        qputenv("RADER_SERVER_URL", kUnreachableServer);
    }

    // The page on the app's page stack, loaded.
    TavoHelpPage *openPage()
    {
        // The page is put on the navigator before loading, so it is in the window while it loads.
        // load() is awaited so that the topics and the offline flag are final before the test
        // reads them.
        auto *page = new TavoHelpPage(app->context());
        app->context().navigator->open(page);
        awaitTask(page->load());
        settle();
        return page;
    }
    QString shownMessage() const
    {
        // Settles first so that a message posted by the last awaited call is shown. A missing or
        // hidden bar yields an empty string, so "no message" compares equal to an empty QString.
        settle();
        auto *bar = app->window()->findChild<MessageBar *>(QStringLiteral("messageBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    void ask(TavoHelpPage *page, const QString &question)
    {
        // Types the question, then awaits sendQuestion, as a user pressing Ask would.
        page->questionField()->setText(question);
        awaitTask(page->sendQuestion());
        settle();
    }
    void answerTopics(const char *body = kTopics)
    {
        // Topics are served on the astro app's path. The default body is kTopics, and tests pass
        // other bodies to stand for empty or broken answers.
        server.on("GET", "/api/v1/help/app/astro", 200, body);
    }

    FakeServer server;
    std::unique_ptr<TestApp> app;
};

TEST_F(HelpPageTest, ShowsTheServerTopicsAndSavesThem)
{
    answerTopics();
    auto *page = openPage();
    EXPECT_EQ(ids(page->topics()), QStringList({"kundli", "milan", "panchang"}));
    EXPECT_FALSE(page->isOffline());
    EXPECT_FALSE(
        visibleTexts(page).contains("No internet — showing the help saved on this device."));
    EXPECT_TRUE(visibleTexts(page).contains("Kundli chart"));
    // The topic list is fetched without a cookie header.
    EXPECT_FALSE(server.lastRequest("/api/v1/help/app/astro").hasHeader("cookie"));

    // The next start shows them before the server answers, and keeps them offline.
    server.setReachable(false);
    auto *again = openPage();
    EXPECT_EQ(ids(again->topics()), QStringList({"kundli", "milan", "panchang"}));
    EXPECT_TRUE(again->isOffline());
    EXPECT_TRUE(
        visibleTexts(again).contains("No internet — showing the help saved on this device."));
}

TEST_F(HelpPageTest, AnEmptyOrFailedServerListKeepsTheSavedTopics)
{
    answerTopics();
    openPage();
    // After one good load, an empty "topics" array, an empty array and an HTML body are each
    // treated as a failure. The saved three topics stay, and the page reports that it is offline.
    for (const char *body : {R"({"topics": []})", "[]", "<html>portal</html>"}) {
        answerTopics(body);
        auto *page = openPage();
        EXPECT_EQ(ids(page->topics()), QStringList({"kundli", "milan", "panchang"})) << body;
        EXPECT_TRUE(page->isOffline()) << body;
    }
    // A 503 counts as offline even though its body is a valid topic list.
    server.on("GET", "/api/v1/help/app/astro", 503, kTopics);
    EXPECT_TRUE(openPage()->isOffline());
}

TEST_F(HelpPageTest, FirstStartOfflineShowsTheBuiltInTopics)
{
    // With nothing saved and no server, the page falls back to the six built-in topics.
    server.setReachable(false);
    auto *page = openPage();
    EXPECT_EQ(page->topics().size(), 6u);
    EXPECT_TRUE(page->isOffline());
    EXPECT_TRUE(visibleTexts(page).contains("Muhurta (auspicious days)"));
}

TEST_F(HelpPageTest, SearchFiltersAsYouType)
{
    answerTopics();
    auto *page = openPage();
    // No settle is needed before reading shownTopics, because the filter follows the text as it
    // changes. "match" appears only in milan's summary; "charts" is not in kundli's "chart", so
    // only milan is left.
    page->searchField()->setText("  MATCH   charts ");
    EXPECT_EQ(ids(page->shownTopics()), QStringList({"milan"}));
    EXPECT_FALSE(visibleTexts(page).contains("Kundli chart"));
    page->searchField()->setText("nothing like this");
    settle();
    EXPECT_TRUE(visibleTexts(page).contains("No help topic matches your search."));
}

// The sources list mixes in the number 3, and only object entries become chips. The search text
// "kundli" is set first so that clicking a source can be seen to clear it.
TEST_F(HelpPageTest, AnAnswerLosesItsBoldMarksAndItsSourcesOpenTheirTopic)
{
    answerTopics();
    server.on(
        "POST", "/api/v1/help/ask", 200,
        R"({"answer": "**Milan** — match **two** charts", "sources": [{"id": "panchang", "title": "Panchang"}, 3, {"id": "milan", "title": "Milan"}]})");
    auto *page = openPage();
    page->searchField()->setText("kundli");
    ask(page, "  how to match?  ");

    const auto sent = Json::parse(server.lastRequest("/api/v1/help/ask").body);
    // The question is sent trimmed, together with the app name and the current language.
    EXPECT_EQ(sent, Json::parse(R"({"app": "astro", "question": "how to match?", "lang": "en"})"));
    EXPECT_EQ(server.lastRequest("/api/v1/help/ask").header("content-type"), "application/json");
    ASSERT_EQ(page->chats().size(), 1u);
    EXPECT_EQ(page->chats()[0].answer, "Milan — match two charts");
    EXPECT_TRUE(page->questionField()->text().isEmpty());
    const QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains("❓ how to match?"));
    EXPECT_TRUE(texts.contains("Milan — match two charts"));
    EXPECT_TRUE(texts.contains("📖 Panchang"));
    EXPECT_TRUE(texts.contains("📖 Milan"));

    // Clicking a source chip clears the search, moves that topic to the front, expands it, and
    // closes the others.
    click(page->findChild<QWidget *>("helpSource:panchang"));
    settle();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    // The clicked topic comes first and the rest keep their kTopics order.
    EXPECT_EQ(ids(page->shownTopics()), QStringList({"panchang", "kundli", "milan"}));
    EXPECT_TRUE(visibleTexts(page).contains("The day's almanac for your city")); // expanded
    EXPECT_FALSE(visibleTexts(page).contains("1. Open the MILAN tab"));          // closed

    // Newest first.
    ask(page, "second");
    // Index 0 always holds the newest exchange.
    EXPECT_EQ(page->chats()[0].question, "second");
}

TEST_F(HelpPageTest, ATappedTopicStaysOpenWhileSearchingUntilAnotherIsOpened)
{
    answerTopics();
    auto *page = openPage();
    const QString step = "1. Open the MILAN tab";
    EXPECT_FALSE(visibleTexts(page).contains(step));
    click(page->findChild<QWidget *>("helpTopic:milan"));
    settle();
    EXPECT_TRUE(visibleTexts(page).contains(step));
    // "match" still matches milan, so the topic the user opened stays expanded while filtering.
    // Opening panchang then closes it.
    page->setQuery("match");
    settle();
    EXPECT_TRUE(visibleTexts(page).contains(step));
    page->openTopic("panchang");
    settle();
    EXPECT_FALSE(visibleTexts(page).contains(step));
    EXPECT_TRUE(visibleTexts(page).contains("The day's almanac for your city"));
}

TEST_F(HelpPageTest, SpeaksTheInterfaceLanguage)
{
    answerTopics();
    auto *page = openPage();
    // Switching the language relabels the page that is already open, and the next question is sent
    // with lang "hi".
    awaitTask(setLang("hi"));
    settle();
    const QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains("🛟 सहायता और समर्थन"));
    EXPECT_TRUE(texts.contains("पूछें"));
    EXPECT_TRUE(texts.contains("🎫  सहायता से संपर्क करें"));
    EXPECT_EQ(page->searchField()->placeholderText(), "सहायता खोजें");
    server.on("POST", "/api/v1/help/ask", 200, R"({"answer": "ok"})");
    ask(page, "कुंडली");
    EXPECT_EQ(Json::parse(server.lastRequest("/api/v1/help/ask").body)["lang"], "hi");
    // Restores English so that later tests see English texts.
    awaitTask(setLang("en"));
}

TEST_F(HelpPageTest, QuestionsAnsweredWhenTheServerCannot)
{
    answerTopics();
    auto *page = openPage();
    // A 429 answers with the fixed rate-limit text, whatever its "detail" says.
    server.on("POST", "/api/v1/help/ask", 429, R"({"detail": "slow down"})");
    ask(page, "one");
    EXPECT_EQ(page->chats()[0].answer, "Too many requests — please try again later.");
    // A 200 whose body is not an object gets the same answer as an unreachable server.
    server.on("POST", "/api/v1/help/ask", 200, "[\"not an object\"]");
    ask(page, "two");
    EXPECT_EQ(page->chats()[0].answer, "No internet — showing the help saved on this device.");
    server.setReachable(false);
    ask(page, "three");
    EXPECT_EQ(page->chats()[0].answer, "No internet — showing the help saved on this device.");
    // A blank question adds no exchange, so three remain.
    ask(page, "   ");
    EXPECT_EQ(page->chats().size(), 3u);
}

TEST_F(HelpPageTest, OneQuestionAtATimeAndTheAskButtonSpins)
{
    answerTopics();
    server.on("POST", "/api/v1/help/ask", 200, R"({"answer": "ok"})");
    // The 300 ms delay keeps the first request pending while the button state and a second send
    // are checked.
    server.delay("POST", "/api/v1/help/ask", std::chrono::milliseconds(300));
    auto *page = openPage();
    page->questionField()->setText("first");
    auto sending = page->sendQuestion();
    EXPECT_TRUE(page->isSending());
    auto *button = page->findChild<QPushButton *>("helpAsk");
    EXPECT_FALSE(button->isEnabled());
    // While sending, the Ask button has no text, since it shows a spinner instead of "Ask".
    EXPECT_TRUE(button->text().isEmpty());
    page->questionField()->setText("second");
    awaitTask(page->sendQuestion()); // ignored while the first is out
    awaitTask(std::move(sending));
    EXPECT_EQ(page->chats().size(), 1u);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Ask");
    EXPECT_EQ(server.count("POST", "/api/v1/help/ask"), 1);
}

TEST_F(HelpPageTest, ClosingThePageMidQuestionLeavesItAlone)
{
    answerTopics();
    server.on("POST", "/api/v1/help/ask", 200, R"({"answer": "late"})");
    server.delay("POST", "/api/v1/help/ask", std::chrono::milliseconds(200));
    // QPointer turns null when the page is deleted, so the final check proves that the delete
    // really happened. Awaiting the pending task afterwards must end without touching the deleted
    // page.
    QPointer<TavoHelpPage> page = openPage();
    page->questionField()->setText("q");
    auto sending = page->sendQuestion();
    delete page.data();
    awaitTask(std::move(sending));
    EXPECT_FALSE(page);
}

// status 0 means the server is unreachable. "shown" is the expected message-bar text, and "sent"
// says whether a ticket POST should reach the server.
struct TicketCase
{
    const char *name;
    const char *contact;
    const char *message;
    int status;
    const char *answer;
    const char *shown;
    bool sent;
};

class HelpTicket : public HelpPageTest, public testing::WithParamInterface<TicketCase>
{
};

TEST_P(HelpTicket, ChecksTheFormAndReportsTheAnswer)
{
    const auto &c = GetParam();
    answerTopics();
    if (c.status)
        server.on("POST", "/api/v1/help/ticket", c.status, c.answer);
    else
        server.setReachable(false);
    auto *page = openPage();
    // The asker replaces the dialog and hands back the case's fields as if the user had typed
    // them.
    page->setFormAsker(
        [&](QWidget *,
            TavoHelpPage::TicketForm) -> QCoro::Task<std::optional<TavoHelpPage::TicketForm>> {
            co_return TavoHelpPage::TicketForm{c.name, c.contact, c.message};
        });
    awaitTask(page->contact());
    EXPECT_EQ(shownMessage(), QString::fromUtf8(c.shown));
    EXPECT_EQ(server.count("POST", "/api/v1/help/ticket"), c.sent ? 1 : 0);
    if (c.sent && c.status) {
        // The third case sends " Asha " and " Help me\n", so this body also proves that each field
        // is trimmed before sending.
        EXPECT_EQ(Json::parse(server.lastRequest("/api/v1/help/ticket").body), Json({{"app", "astro"},
                                                                {"name", "Asha"},
                                                                {"contact", "asha@example.com"},
                                                                {"message", "Help me"}}));
    }
}

TEST_F(HelpPageTest, TheContactFormIsFilledInForASignedInAccount)
{
    answerTopics();
    auto *page = openPage();
    std::vector<TavoHelpPage::TicketForm> offered;
    // Returning nullopt acts as a cancelled dialog. Only the prefilled form each call offers is
    // recorded.
    page->setFormAsker([&](QWidget *, TavoHelpPage::TicketForm known)
                           -> QCoro::Task<std::optional<TavoHelpPage::TicketForm>> {
        offered.push_back(known);
        co_return std::nullopt;
    });
    awaitTask(page->contact()); // signed out: nothing to fill in
    // _me sets the signed-in account. With an empty email and a phone set, the phone is offered as
    // the contact.
    app->context().session()._me(
        Json::parse(R"({"me": {"name": "Asha", "email": "", "phone": "+919810012345"}})"));
    awaitTask(page->contact());
    app->context().session()._me(
        Json::parse(R"({"me": {"name": "Asha", "email": "asha@example.com", "phone": ""}})"));
    awaitTask(page->contact());
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_TRUE(offered[0].name.isEmpty() && offered[0].contact.isEmpty());
    EXPECT_EQ(offered[1].name, "Asha");
    EXPECT_EQ(offered[1].contact, "+919810012345");
    EXPECT_EQ(offered[2].contact, "asha@example.com");
}

// A missing contact or a whitespace-only message is refused before anything is posted. A 429 shows
// the rate-limit text. An ok:false reply, a 500 and an unreachable server all show the generic
// failure; the last posts nothing only because the server cannot be reached.
INSTANTIATE_TEST_SUITE_P(
    Forms, HelpTicket,
    testing::Values(
        TicketCase{"Asha", "", "Help me", 200, "",
                   "Please write your message and a phone number or email.", false},
        TicketCase{"Asha", "asha@example.com", "  \n ", 200, "",
                   "Please write your message and a phone number or email.", false},
        TicketCase{" Asha ", " asha@example.com ", " Help me\n", 200,
                   R"({"ok": true, "ticket_id": "HT-000042"})",
                   "Thank you — we will reply on your phone or email. Ticket no. HT-000042", true},
        TicketCase{"Asha", "asha@example.com", "Help me", 429, R"({"detail": "x"})",
                   "Too many requests — please try again later.", true},
        TicketCase{"Asha", "asha@example.com", "Help me", 200, R"({"ok": false})",
                   "Could not send — please try again.", true},
        TicketCase{"Asha", "asha@example.com", "Help me", 500, "oops",
                   "Could not send — please try again.", true},
        TicketCase{"Asha", "asha@example.com", "Help me", 0, "",
                   "Could not send — please try again.", false}));

TEST_F(HelpPageTest, CancellingTheContactDialogSendsNothing)
{
    answerTopics();
    auto *page = openPage();
    // No asker is set here, so contact() opens the real HudDialog. The task stays pending until
    // the dialog is closed.
    auto contacting = page->contact();
    auto *dialog = app->window()->findChild<HudDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(visibleTexts(dialog).contains("Contact support"));
    ASSERT_TRUE(clickText(dialog, "Cancel"));
    awaitTask(std::move(contacting));
    EXPECT_EQ(server.count("POST", "/api/v1/help/ticket"), 0);
    EXPECT_TRUE(shownMessage().isEmpty());
}

TEST_F(HelpPageTest, TheHelpCenterOpensInTheBrowserAndTheButtonOpensThePage)
{
    answerTopics();
    auto *page = openPage();
    QUrl opened;
    // The opener is replaced so that the URL is captured and no browser starts. Returning true
    // reports a successful open.
    page->setUrlOpener([&](const QUrl &url) {
        opened = url;
        return true;
    });
    ASSERT_TRUE(clickText(page, "📚  Open the full Help Center"));
    EXPECT_EQ(opened, QUrl(server.baseUrl() + "/help/"));

    // The button shows the help emoji and, when clicked, pushes exactly one TavoHelpPage onto the
    // navigator.
    TavoHelpButton button(app->context(), app->window());
    EXPECT_EQ(button.toolTip(), "Help & support");
    EXPECT_EQ(button.text(), "🛟");
    const int depth = app->context().navigator->depth();
    click(&button);
    EXPECT_EQ(app->context().navigator->depth(), depth + 1);
    EXPECT_TRUE(qobject_cast<TavoHelpPage *>(app->context().navigator->top()));
}

} // namespace
