#pragma once

class QWidget;

// Per-platform window touches: on Windows the title bar follows the system's app mode
// (dark or light); elsewhere the window manager draws the title bar and this does nothing.
void applyTitleBarTheme(QWidget *window);
// Console and COM set-up before anything else runs (Windows), nothing elsewhere.
void prepareProcess();
void finishProcess();
// A request to end the process (SIGTERM, as a desktop session sends at log-out) quits the
// event loop like closing the window, so exit handlers run (POSIX; nothing on Windows).
void quitOnTermination();
