#include "platform_window.h"

#include <QWidget>

#ifdef _WIN32
#include "win/win_host.h"
#else
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

void applyTitleBarTheme(QWidget *window)
{
#ifdef _WIN32
    win_host::applyTitleBarTheme(reinterpret_cast<void *>(window->winId()));
#else
    (void)window;
#endif
}

void prepareProcess()
{
#ifdef _WIN32
    win_host::attachConsole();
    win_host::initCom();
#endif
}

void finishProcess()
{
#ifdef _WIN32
    win_host::uninitCom();
#endif
}

#ifndef _WIN32
namespace {
int terminationPipe[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written =
        ::write(terminationPipe[1], &byte, 1); // async-signal-safe
}
} // namespace
#endif

void quitOnTermination()
{
#ifndef _WIN32
    if (::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
#endif
}
