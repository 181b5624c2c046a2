#pragma once

// Windows-only host pieces, free of Qt so they can be compiled on their own.
namespace win_host {
void attachConsole();
void initCom();
void uninitCom();
// Dark title bar when "AppsUseLightTheme" is 0, light otherwise; unchanged when unreadable.
void applyTitleBarTheme(void *hwnd);
} // namespace win_host
