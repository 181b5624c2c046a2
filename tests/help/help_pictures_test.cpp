// The help page as a user sees it, wide and narrow: pictures for review, and checks that
// nothing a user needs runs off the window.
#include "family/help_page.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// Three passes give layout and painting time to finish before a picture is taken or a position is
// read.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Inside the window, horizontally: a block cut off at the right edge is a fault.
void expectInside(const QWidget *widget, const QWidget *window, const char *what)
{
    ASSERT_TRUE(widget) << what;
    // The widget's top-left corner is mapped into window coordinates. Only the left and right
    // edges are checked, so running off the bottom does not fail.
    const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
    EXPECT_GE(box.left(), 0) << what;
    EXPECT_LE(box.right(), window->width()) << what;
}

class HelpPictures : public testing::TestWithParam<QSize>
{
protected:
    // The built-in topics are served as the server's list, and the answer carries three sources so
    // that the chips wrap at narrow widths. Both are registered before the TestApp is built at the
    // size under test.
    HelpPictures()
    {
        qputenv("RADER_SERVER_URL", server.baseUrl().toUtf8());
        server.on("GET", "/api/v1/help/app/astro", 200, decodeTopics());
        server.on(
            "POST", "/api/v1/help/ask", 200,
            R"json({"answer": "**Kundli Milan (matching)** — Match two people for marriage with the 36 guna score.\n\n1. Open the Milan tab.\n2. Choose the boy's and the girl's birth details.\n3. Press Match.", "sources": [{"id": "muhurta", "title": "Muhurta (auspicious days)"}, {"id": "remedies", "title": "Remedies (Upaya)"}, {"id": "deep-report", "title": "Deep Personal Report"}]})json");
        app = std::make_unique<TestApp>(GetParam());
    }
    ~HelpPictures() override
    {
        app.reset();
        qputenv("RADER_SERVER_URL", kUnreachableServer);
    }
    // Returns the undecoded built-in text, which the fake server serves as is.
    static std::string decodeTopics() { return builtInHelpTopics(); }
    QString shot(const QString &state)
    {
        settle();
        // For example, "topics" at 1280x720 gives "help_topics_1280x720". The whole window is
        // rendered, not just the page.
        const QString name = QStringLiteral("help_%1_%2x%3")
                                 .arg(state)
                                 .arg(GetParam().width())
                                 .arg(GetParam().height());
        return renderToPng(app->window(), name);
    }

    FakeServer server;
    std::unique_ptr<TestApp> app;
};

TEST_P(HelpPictures, TopicsSearchAnswerAndTicket)
{
    auto *page = new TavoHelpPage(app->context());
    app->context().navigator->open(page);
    awaitTask(page->load());
    page->openTopic("muhurta");
    shot("topics");
    for (const auto *card : page->findChildren<QWidget *>()) {
        if (card->objectName().startsWith("helpTopic:") && card->isVisible())
            expectInside(card, app->window(), qPrintable(card->objectName()));
    }
    expectInside(findByText(page, "📚  Open the full Help Center"), app->window(),
                 "Help Center button");
    expectInside(findByText(page, "🎫  Contact support"), app->window(), "contact button");

    // The mixed-case, extra-spaced query must leave exactly one built-in topic, at both sizes.
    page->setQuery("  apps   UPDATE ");
    shot("search");
    EXPECT_EQ(page->shownTopics().size(), 1u);

    page->setQuery("");
    page->questionField()->setText("How do I match two charts?");
    awaitTask(page->sendQuestion());
    shot("answer");
    for (const char *chip :
         {"📖 Muhurta (auspicious days)", "📖 Remedies (Upaya)", "📖 Deep Personal Report"})
        expectInside(findByText(page, chip), app->window(), chip);

    // Forwards to askTicketForm so that the real dialog is drawn for the picture. Only the first
    // field gets a name, so Send leads to the validation message.
    page->setFormAsker(
        [](QWidget *anchor,
           TavoHelpPage::TicketForm known) -> QCoro::Task<std::optional<TavoHelpPage::TicketForm>> {
            auto asking = askTicketForm(anchor, known);
            co_return co_await asking;
        });
    auto contacting = page->contact();
    settle();
    auto *dialog = app->window()->findChild<HudDialog *>();
    ASSERT_TRUE(dialog);
    const auto fields = dialog->findChildren<QLineEdit *>();
    ASSERT_EQ(fields.size(), 2);
    fields[0]->setText("Asha");
    shot("ticket_form");
    expectInside(dialog->panel(), app->window(), "dialog");
    ASSERT_TRUE(clickText(dialog, "Send"));
    awaitTask(std::move(contacting));
    shot("ticket_error");
    auto *bar = app->window()->findChild<MessageBar *>("messageBar");
    EXPECT_EQ(bar->text(), "Please write your message and a phone number or email.");
    expectInside(bar, app->window(), "message bar");

    // The second round replaces both the server reply and the asker, so the thank-you bar can be
    // pictured without the dialog.
    server.on("POST", "/api/v1/help/ticket", 200, R"({"ok": true, "ticket_id": "HT-000042"})");
    page->setFormAsker([](QWidget *, TavoHelpPage::TicketForm)
                           -> QCoro::Task<std::optional<TavoHelpPage::TicketForm>> {
        co_return TavoHelpPage::TicketForm{"Asha", "asha@example.com", "The PDF does not open."};
    });
    awaitTask(page->contact());
    shot("ticket_thanks");
    EXPECT_EQ(bar->text(),
              "Thank you — we will reply on your phone or email. Ticket no. HT-000042");
    expectInside(bar, app->window(), "thank-you");
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpPictures, testing::Values(QSize(1280, 720), QSize(600, 900)),
                         [](const auto &info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

} // namespace
