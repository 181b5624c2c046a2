#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands addresses to the browser and files to the system's default application.
namespace Launcher {

using FileOpener = std::function<bool(const QString &path, const QString &contentType)>;

// True when the system took the address.
bool openUrl(const QUrl &url);
// Opens a local file (one the caller has just written) with the application registered for
// its content type; true when the system reported success (false: no application, access
// denied, any other failure). Nothing here touches the disk.
bool openFile(const QString &path, const QString &contentType);
// Replaces the system's file opener (tests); an empty function restores it.
void setFileOpener(FileOpener opener);

using UrlOpener = std::function<bool(const QUrl &url)>;
// Replaces the browser hand-over (tests); an empty function restores it.
void setUrlOpener(UrlOpener opener);

} // namespace Launcher
