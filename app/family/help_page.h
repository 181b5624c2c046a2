#pragma once

#include "family/help_topics.h"

#include <QCoroTask>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class Column;
class PageBar;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;

// The family's help page: topics saved on the device and refreshed from the server, a
// search over them, questions to the server's assistant, support tickets and the web Help
// Center.
class TavoHelpPage : public QWidget
{
    Q_OBJECT
public:
    // One question on the page and, once it has arrived, its answer.
    struct Chat
    {
        QString question;
        std::optional<QString> answer;
        std::vector<Json> sources;
    };
    // What the contact dialog gave back.
    struct TicketForm
    {
        QString name;
        QString contact;
        QString message;
    };
    // Opens the contact dialog over `anchor`, filled in with `known` (the signed-in account).
    using FormAsker =
        std::function<QCoro::Task<std::optional<TicketForm>>(QWidget *anchor, TicketForm known)>;

    explicit TavoHelpPage(AppContext &context, QWidget *parent = nullptr);
    TavoHelpPage(HelpClient client, QWidget *parent = nullptr);

    // Shows the saved topics at once, then those of the server, or the offline note.
    QCoro::Task<> load();
    // Sends the question field's text to the assistant.
    QCoro::Task<> sendQuestion();
    // The contact dialog and the ticket it sends.
    QCoro::Task<> contact();
    // Opens a topic: listed first and expanded, with the search cleared.
    void openTopic(const QString &id);
    void setQuery(const QString &query);

    const std::vector<Json> &topics() const { return _topics; }
    std::vector<Json> shownTopics() const;
    const std::vector<Chat> &chats() const { return _chats; }
    bool isOffline() const { return _offline; }
    bool isSending() const { return _sending; }
    QLineEdit *questionField() const { return _question; }
    QLineEdit *searchField() const { return _search; }
    // Tests replace the browser and the dialog.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { _openUrl = std::move(opener); }
    void setFormAsker(FormAsker asker) { _askForm = std::move(asker); }
    // Who is asking, read when the dialog opens: the signed-in name and contact.
    void setKnownSender(std::function<TicketForm()> known) { _known = std::move(known); }

private:
    void build();
    QCoro::Task<> reloadSaved();
    void showTopics();
    void showChats();
    void showSending();
    void relabel();

    HelpClient _client;
    std::vector<Json> _topics;
    bool _offline = false;
    QString _query;
    std::optional<QString> _opened;
    QSet<QString> _expanded; // opened by a tap; kept while searching, reset by openTopic
    std::vector<Chat> _chats;
    bool _sending = false;
    std::function<bool(const QUrl &)> _openUrl;
    FormAsker _askForm;
    std::function<TicketForm()> _known;

    PageBar *_bar = nullptr;
    QLineEdit *_question = nullptr;
    QPushButton *_ask = nullptr;
    Spinner *_spinner = nullptr;
    Column *_chatList = nullptr;
    QLabel *_offlineNote = nullptr;
    QLineEdit *_search = nullptr;
    Column *_topicList = nullptr;
    QPushButton *_contact = nullptr;
    QPushButton *_center = nullptr;
};

// The life-ring button of the title bar and the apps page: opens the help page.
class TavoHelpButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TavoHelpButton(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &_context;
};

// The contact dialog over `anchor`, its fields filled from `known`; none when cancelled.
QCoro::Task<std::optional<TavoHelpPage::TicketForm>> askTicketForm(QWidget *anchor,
                                                                   TavoHelpPage::TicketForm known);
