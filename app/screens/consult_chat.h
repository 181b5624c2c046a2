#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

class AppContext;
class PageBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// What both sides of a paid consultation share: the page (title bar with the bill line and
// "End", notes above the list, the messages, the input), polling every 3 seconds while the
// consultation is active, merging answers into the list in place (a bubble, and the text
// selected in it, stays put across polls), sending and ending. A side supplies its calls,
// its texts and what it shows above the list and at the end.
class ConsultChat : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;

    qint64 consultId() const { return _id; }
    const Json &consult() const { return _consult; }
    const Json &messages() const { return _messages; }
    bool isPolling() const;
    QString error() const { return _error; }
    QPlainTextEdit *input() const { return _input; }
    // The id of the last held message, 0 when none.
    qint64 lastId() const;

    // The steps the timer and the buttons start; tests await them.
    QCoro::Task<> poll();
    QCoro::Task<> send();
    // Polls first, so the dialog shows the minutes billed by now, then asks and ends.
    QCoro::Task<> end();
    // Back (or closing the window): the seeker is asked first while the bill runs.
    QCoro::Task<> leave(bool closingWindow = false);
    // Merges a server answer: new messages by id, the consultation.
    void take(const Json &answer);

protected:
    ConsultChat(AppContext &context, qint64 consultId, QWidget *parent = nullptr);
    // The first poll and the timer; the side's constructor calls it once it is built.
    void start();

    // The side's calls.
    virtual QCoro::Task<Json> fetch(qint64 after) = 0;
    virtual QCoro::Task<Json> post(QString text, qint64 after) = 0;
    virtual QCoro::Task<Json> finish() = 0;
    // The side's texts and look.
    virtual bool isMine(const JsonView &message) const = 0;
    virtual QString titleText() const = 0;
    virtual QString billText() const = 0;
    virtual QString emptyHint() const = 0;
    virtual QString chargedText() const = 0; // "You will be charged for"…
    // Called after every merged answer, before the page is brought up to date.
    virtual void taken(const JsonView &answer);
    // The notes above the list (banner, seeker details), brought up to date after each answer.
    virtual void refreshNotes() {}
    // The card at the end of an ended consultation, and what it shows (rebuilt when that
    // changes).
    virtual QWidget *summary() = 0;
    virtual std::string summaryKey() const = 0;
    // Asks before the seeker leaves a running consultation (Back or closing the window).
    virtual bool asksBeforeLeaving() const { return false; }

    bool isActive() const;
    bool isLoading() const { return _loading; }
    AppContext &context() const { return _context; }
    // The place above the error line and the list where a side puts its notes.
    QVBoxLayout *notes() const { return _notes; }
    void setPlaceholder(const QString &text);
    // Brings every part of the page up to date with the held state; the messages already
    // shown stay as they are.
    void refresh();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString chargeLine(const JsonView &consult) const;
    void addBubbles(std::size_t from);
    QCoro::Task<int> askToLeave();

    AppContext &_context;
    qint64 _id;
    Json _consult = Json::object();
    Json _messages = Json::array();
    std::size_t _shown = 0; // messages with a bubble in the list
    bool _sending = false;
    bool _loading = true;
    bool _asking = false;
    bool _leaving = false;
    QString _error;
    std::string _summaryKey;
    QTimer *_timer;
    PageBar *_bar;
    QLabel *_billLine;
    QPushButton *_end;
    QVBoxLayout *_notes;
    QLabel *_errorLabel;
    QScrollArea *_scroll;
    QVBoxLayout *_rows;
    QWidget *_spinner;
    QLabel *_hint;
    QPointer<QWidget> _summary;
    QPointer<QLabel> _chargeLabel; // the open end dialog's line, kept up to date
    QWidget *_inputRow;
    QPlainTextEdit *_input;
    QToolButton *_sendButton;
};
