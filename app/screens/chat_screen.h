#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppContext;
class PageBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The seeker's side of one paid consultation: polls the server every 3 seconds while the
// consultation is active, sends messages, ends it, and once ended shows the bill and asks
// for a rating.
class ChatScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;

    ChatScreen(AppContext &context, qint64 consultId, QWidget *parent = nullptr);

    qint64 consultId() const { return _id; }
    const Json &consult() const { return _consult; }
    const Json &messages() const { return _messages; }
    bool isPolling() const;
    QString error() const { return _error; }
    QPlainTextEdit *input() const { return _input; }
    // The id of the last held message, 0 when none.
    qint64 lastId() const;
    // The remaining minutes of the low-balance banner, or none when it is not shown.
    std::optional<int> bannerMinutes() const;

    // The steps the timer and the buttons start; tests await them.
    QCoro::Task<> poll();
    QCoro::Task<> send();
    QCoro::Task<> end();
    QCoro::Task<> rate();
    // Merges a server answer: new messages by id, the consultation, the balance.
    void take(const Json &answer);

private:
    bool isActive() const;
    void rebuild();
    QWidget *bubble(const JsonView &message);
    QWidget *summary();

    AppContext &_context;
    qint64 _id;
    Json _consult = Json::object();
    Json _messages = Json::array();
    bool _sending = false;
    bool _loading = true;
    QString _error;
    QTimer *_timer;
    PageBar *_bar;
    QLabel *_billLine;
    QPushButton *_end;
    QLabel *_banner;
    QLabel *_errorLabel;
    QScrollArea *_scroll;
    QWidget *_list = nullptr;
    QWidget *_inputRow;
    QPlainTextEdit *_input;
    QToolButton *_sendButton;
};
