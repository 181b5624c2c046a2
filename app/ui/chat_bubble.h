#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QPlainTextEdit>

#include <functional>

class QScrollArea;

// The pieces both sides of a consultation chat share: the message list's merging and
// scrolling, a message bubble and the input.

// Adds the answer's "messages" not yet held, by id, in the answer's order; the count added.
int mergeMessages(Json &held, const JsonView &answer);
// The id of the last held message, 0 when none.
qint64 lastMessageId(const Json &held);
// Glides the list to its end (250 ms, ease-out) when it is on screen.
void scrollToEnd(QScrollArea *scroll);

// A message in a rounded box washed with its side's colour (amber for the viewer's own,
// the secondary colour for the other side), as wide as its text needs, with its IST time.
QWidget *chatBubble(const JsonView &message, bool mine);

// Asks before a consultation ends: `charged` + its minutes and cost, "Continue chatting" or
// "End". True when the user chose to end.
QCoro::Task<bool> confirmEndConsult(QWidget *parent, QString charged, Json consult);

// The input: Enter sends, Shift+Enter breaks the line; one to four lines high.
class MessageInput : public QPlainTextEdit
{
    Q_OBJECT
public:
    std::function<void()> onSend;

    MessageInput();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitLines();
};
