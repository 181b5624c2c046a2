#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AppContext;
class PageBar;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The seeker a consultation shared, as the astrologer saves them: the shared coordinates or
// city (else the Panchang city), 12:00 without a time, the customer's name without a name.
Person seekerPerson(const JsonView &seeker, const QString &customer, const Place &fallback);
// The id of the saved person with the seeker's name, birth date, time and place; adds one
// when there is none.
QCoro::Task<QString> savedSeeker(People &people, Person seeker);

// The astrologer's console: profile and online switch, earnings, waiting and recent
// consultations, refreshed quietly every 5 seconds while it is open and no chat is.
class ProConsoleScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;

    explicit ProConsoleScreen(AppContext &context, QWidget *parent = nullptr);

    const Json &me() const { return _me; }
    bool isPolling() const;
    bool isToggling() const { return _toggling; }
    QString error() const { return _error; }
    QAbstractButton *onlineSwitch() const { return _switch; }

    // The steps the timer and the controls start; tests await them.
    QCoro::Task<> load(bool quiet = false);
    QCoro::Task<> setOnline(bool online);
    QCoro::Task<> editProfile();
    QCoro::Task<> open(qint64 consultId);

private:
    void rebuild();
    QWidget *profileCard();
    QWidget *tile(const JsonView &consult);

    AppContext &_context;
    Json _me = Json::object();
    Json _active = Json::array();
    Json _recent = Json::array();
    bool _loading = true;
    bool _toggling = false;
    QString _error;
    QTimer *_timer;
    QVBoxLayout *_body;
    QWidget *_page = nullptr;
    QAbstractButton *_switch = nullptr;
};

// The astrologer's side of one consultation: polls every 3 seconds while it is active,
// shows the seeker's shared birth details with their chart a tap away, what the astrologer
// earns, and once ended the seeker's rating and review.
class ProChatScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;

    ProChatScreen(AppContext &context, qint64 consultId, QWidget *parent = nullptr);

    const Json &consult() const { return _consult; }
    const Json &messages() const { return _messages; }
    bool isPolling() const;
    QString error() const { return _error; }
    QPlainTextEdit *input() const { return _input; }
    qint64 lastId() const;

    QCoro::Task<> poll();
    QCoro::Task<> send();
    QCoro::Task<> end();
    // Saves the seeker as a person once and opens their chart.
    QCoro::Task<> openKundli();
    void take(const Json &answer);

private:
    bool isActive() const;
    void rebuild();
    QWidget *seekerRow();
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
    QVBoxLayout *_seekerSlot;
    QLabel *_errorLabel;
    QScrollArea *_scroll;
    QWidget *_inputRow;
    QPlainTextEdit *_input;
    QToolButton *_sendButton;
};
