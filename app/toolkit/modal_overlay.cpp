#include "toolkit/modal_overlay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ModalOverlay::ModalOverlay(QWidget *anchor) : QWidget(anchor ? anchor->window() : nullptr)
{
    setFocusPolicy(Qt::StrongFocus);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

ModalOverlay::~ModalOverlay()
{
    // Waiting callers go on once the overlay is gone, from the event loop: resumed here they
    // would run inside a half-destroyed overlay, often inside their window's destruction too.
    // One that never finished (its window went first) gets kCancelled.
    auto waiting = std::exchange(_waiting, {});
    if (waiting.empty())
        return;
    const int result = _finished ? _result : kCancelled;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiting, result] {
            for (const auto &[caller, slot] : waiting) {
                *slot = result;
                caller.resume();
            }
        },
        Qt::QueuedConnection);
}

void ModalOverlay::open()
{
    place();
    show();
    raise();
    setFocus();
}

void ModalOverlay::finishWith(int result)
{
    if (_finished)
        return;
    _finished = true;
    _result = result;
    hide();
    emit finished(result);
    deleteLater(); // the destructor resumes the callers
}

QCoro::Task<int> ModalOverlay::openAndWait()
{
    struct Finished
    {
        ModalOverlay *overlay;
        int result = kCancelled;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller)
        {
            overlay->_waiting.emplace_back(caller, &result);
        }
        int await_resume() const noexcept { return result; }
    };
    if (_finished)
        co_return kCancelled;
    open();
    // A local, not a temporary: g++ 12 destroys temporaries inside co_await twice.
    Finished finished{this};
    co_return co_await finished;
}

void ModalOverlay::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    placePanel();
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the backdrop keeps clicks away from the page under it
    if (backdropDismisses() && !panel()->geometry().contains(event->position().toPoint()))
        dismiss(); // a tap on the backdrop dismisses, as on a phone
}
