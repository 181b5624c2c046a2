#include "platform/launcher.h"

#include <QDesktopServices>

namespace Launcher {

namespace {

FileOpener &replacement()
{
    static FileOpener opener;
    return opener;
}

bool systemOpenFile(const QString &path, const QString &)
{
    // The desktop's own association picks the viewer; it goes by the file's type, which the
    // ".pdf" ending already states, so the content type needs no separate hand-over here.
    // No stat first: the file was just written off the UI thread, and the desktop reports
    // a missing one itself.
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

UrlOpener &urlReplacement()
{
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (const UrlOpener &opener = urlReplacement())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString &path, const QString &contentType)
{
    if (const FileOpener &opener = replacement())
        return opener(path, contentType);
    return systemOpenFile(path, contentType);
}

void setFileOpener(FileOpener opener)
{
    replacement() = std::move(opener);
}

void setUrlOpener(UrlOpener opener)
{
    urlReplacement() = std::move(opener);
}

} // namespace Launcher
