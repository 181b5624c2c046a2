#include "platform_window.h"

#include <QWidget>

#ifdef _WIN32
#include "win/win_host.h"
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
