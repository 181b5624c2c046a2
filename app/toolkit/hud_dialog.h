#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <utility>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

// A dialog drawn inside the window: a dimmed backdrop and a centred rounded panel with a
// title, a body and a row of actions. It is opened and awaited, never run in a nested loop;
// it removes itself once finished.
class HudDialog : public QWidget
{
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    HudDialog(QWidget *anchor, const QString &title, int maxWidth = 460);
    ~HudDialog() override;

    QVBoxLayout *body() const { return _body; }
    // Puts a control at the right end of the title row.
    void addTitleAction(QWidget *control);
    QHBoxLayout *actions() const { return _actions; }
    QWidget *panel() const { return _panel; }
    QString title() const;

    void open();
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    bool isFinished() const { return _finished; }
    // Opens the dialog and completes with its result (Rejected when the dialog is destroyed
    // unfinished, say with its window).
    QCoro::Task<int> run();

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Fits the backdrop to the window and centres the panel at its height for the width.
    void place();

private:
    QWidget *_panel;
    QLabel *_title;
    QHBoxLayout *_titleRow;
    QVBoxLayout *_body;
    QHBoxLayout *_actions;
    void finish(int result);

    int _maxWidth;
    bool _finished = false;
    // Callers awaiting the result, resumed at once when it is known (a queued resumption
    // could be dropped with the dialog).
    std::vector<std::pair<std::coroutine_handle<>, int *>> _waiting;
};
