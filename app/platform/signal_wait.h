#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>

// Awaits the next emission of a signal and resumes from the event loop once the emission is
// over. QCoro 0.8's signal awaiter touches its own frame after resuming the waiting
// coroutine, inside the emission; when that frame ends there (the waiting task completes
// and is freed), AddressSanitizer catches the use after free. Read any result from the
// sender's state, which it sets before emitting. The sender must outlive the wait.
template <typename Sender, typename Signal> class NextEmission
{
public:
    NextEmission(Sender *sender, Signal signal) : _sender(sender), _signal(signal) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(
            _sender, _signal, _sender,
            [sender = _sender, waiting](auto &&...) {
                QTimer::singleShot(0, sender, [waiting] { waiting.resume(); });
            },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    Sender *_sender;
    Signal _signal;
};
