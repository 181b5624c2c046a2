#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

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
    if (!QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

bool openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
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

} // namespace Launcher
