#pragma once

#include "platform/json_view.h"

#include <QPlainTextEdit>

#include <functional>

// The pieces both sides of a consultation chat show: a message bubble and the input.

// A message in a rounded box washed with its side's colour (amber for the viewer's own,
// the secondary colour for the other side), as wide as its text needs, with its IST time.
QWidget *chatBubble(const JsonView &message, bool mine);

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
