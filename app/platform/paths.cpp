#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Paths {

QString appData()
{
    // Found and made once, by the entry asking for the preferences file before the window
    // shows; every later call is a copy, with no disk access on the UI thread.
    static const QString found = [] {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dir.isEmpty())
            dir = QDir(QDir::homePath()).filePath(QStringLiteral(".rader"));
        QDir().mkpath(dir);
#ifndef _WIN32
        // Birth details are kept here: only the user may list or read them. (A Windows
        // profile folder is private already.)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
#endif
        return dir;
    }();
    return found;
}

QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString temp()
{
    return QDir::tempPath();
}

QString assets()
{
    // Found from the library's own file, so the host, the tests and the benchmarks agree.
    QString library;
#ifdef _WIN32
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&assets), &module);
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(module, buffer, MAX_PATH);
    library = QString::fromWCharArray(buffer);
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&assets), &info) && info.dli_fname)
        library = QString::fromLocal8Bit(info.dli_fname);
#endif
    return QDir(QFileInfo(library).absolutePath()).filePath(QStringLiteral("assets"));
}

} // namespace Paths
