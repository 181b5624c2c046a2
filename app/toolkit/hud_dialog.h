#pragma once

#include "toolkit/modal_overlay.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

// A dialog drawn inside the window: a dimmed backdrop and a centred rounded panel with a
// title, a body and a row of actions. It is opened and awaited, never run in a nested loop;
// it removes itself once finished.
class HudDialog : public ModalOverlay
{
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    HudDialog(QWidget *anchor, const QString &title, int maxWidth = 460);

    QVBoxLayout *body() const { return _body; }
    // Puts a control at the right end of the title row.
    void addTitleAction(QWidget *control);
    QHBoxLayout *actions() const { return _actions; }
    QWidget *panel() const override { return _panel; }
    QString title() const;

    void open() override;
    void done(int result) { finishWith(result); }
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    // Opens the dialog and completes with its result (Rejected when the dialog is destroyed
    // unfinished, say with its window).
    QCoro::Task<int> run();

protected:
    // Centres the panel at its height for the width.
    void placePanel() override;
    void dismiss() override { reject(); }

private:
    QWidget *_panel;
    QLabel *_title;
    QHBoxLayout *_titleRow;
    QVBoxLayout *_body;
    QHBoxLayout *_actions;
    int _maxWidth;
};
