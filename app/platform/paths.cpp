#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// No other user can rename, replace or add to any folder on the way to dir.
bool reachedSafely(const QString &dir)
{
    QString current = QFileInfo(dir).canonicalFilePath(); // links above are judged by target
    if (current.isEmpty())
        return false;
    const uid_t me = ::getuid();
    for (;;) {
        struct stat st = {};
        if (::stat(QFile::encodeName(current).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        if (st.st_uid != me && st.st_uid != 0)
            return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return false;
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            return true;
        current = parent;
    }
}

} // namespace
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

QString cache()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString privateFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
#ifdef _WIN32
    return QDir().mkpath(path) ? path : QString();
#else
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent) || !reachedSafely(parent))
        return {};
    const QByteArray native = QFile::encodeName(path);
    // Rounds: whatever a round makes or removes, the next one looks at again.
    for (int round = 0; round < 3; ++round) {
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT)
                return {};
            if (::mkdir(native.constData(), S_IRWXU) == 0)
                ::chmod(native.constData(), S_IRWXU); // whatever the umask left
            else if (errno != EEXIST)
                return {};
            continue;
        }
        if (st.st_uid != ::getuid())
            return {}; // another user's: neither trusted nor ours to remove
        if (S_ISDIR(st.st_mode) && (st.st_mode & 07777) == S_IRWXU)
            return path;
        // Ours but not private (a link, a file, or open to others): what is in it may have
        // been planted, so it goes whole. A link goes itself, never what it points to.
        const bool removed = S_ISDIR(st.st_mode) ? QDir(path).removeRecursively()
                                                 : ::unlink(native.constData()) == 0;
        if (!removed)
            return {};
    }
    return {};
#endif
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
