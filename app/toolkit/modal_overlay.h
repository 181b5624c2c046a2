#pragma once

#include <QCoroTask>
#include <QWidget>

#include <coroutine>
#include <utility>
#include <vector>

// What dialogs and sheets drawn inside the window share: a dimmed backdrop over the whole
// window that follows its size, Escape to dismiss, and callers that await the result. It
// removes itself once finished.
class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCancelled = 0;

    explicit ModalOverlay(QWidget *anchor);
    ~ModalOverlay() override;

    // Fits to the window, shows and takes the focus.
    virtual void open();
    bool isFinished() const { return _finished; }

signals:
    void finished(int result);

protected:
    // Lays the panel out over the backdrop, which already covers the window.
    virtual void placePanel() = 0;
    // Escape; a click on the backdrop too where backdropDismisses().
    virtual void dismiss() = 0;
    virtual bool backdropDismisses() const { return false; }
    virtual QWidget *panel() const = 0;

    // Hides the overlay, announces the result and deletes it later; everyone waiting resumes
    // after it is gone. Once.
    void finishWith(int result);
    // Opens the overlay and completes with its result once the overlay is gone (kCancelled
    // when it is destroyed unfinished, say with its window).
    QCoro::Task<int> openAndWait();
    void place();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool _finished = false;
    int _result = kCancelled;
    // Callers awaiting the result, resumed from the event loop after the overlay is destroyed
    // (queued on the application, so the resumption is not dropped with the overlay).
    std::vector<std::pair<std::coroutine_handle<>, int *>> _waiting;
};
