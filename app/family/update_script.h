#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The small script that installs a downloaded package once the program has ended: it waits
// for the process, copies the package into its own work folder and checks the copy's SHA-256
// (the package may have been changed since the program checked it), unpacks the copy, copies
// it over the program's folder, logs failures to the package path + ".log" and, when asked,
// starts the program again. Windows runs a
// PowerShell script, other systems a POSIX shell script; both are plain text, so both are
// built and checked on every system.

// The PowerShell script; its lines end with CR LF and every path is a single-quoted literal
// with apostrophes doubled.
// sha256 is the package's digest in hex.
QString tavoApplyScript(const QString &dest, const QString &exe, qint64 pid, bool relaunch,
                        const QString &work, const QString &zip, const QByteArray &sha256);
// The POSIX shell script for the Linux bundle: the same steps with sha256sum, tar and cp.
QString tavoApplyShellScript(const QString &dest, const QString &exe, qint64 pid, bool relaunch,
                             const QString &work, const QString &package, const QByteArray &sha256);

// One install, ready to write and start.
struct TavoInstallScript
{
    QString path;          // the script file, beside the package
    QByteArray bytes;      // what the file holds
    QString program;       // started detached
    QStringList arguments; // program's arguments, the script path last
};

enum class TavoScriptKind { PowerShell, Posix };
// This system's kind.
#ifdef Q_OS_WIN
inline constexpr TavoScriptKind kTavoScriptKind = TavoScriptKind::PowerShell;
#else
inline constexpr TavoScriptKind kTavoScriptKind = TavoScriptKind::Posix;
#endif

// The script of the given kind that installs the package (whose SHA-256 is sha256, 32 bytes)
// over dest: named after the app id beside the package, working in "unpacked_" + the app id
// there.
TavoInstallScript tavoInstallScript(TavoScriptKind kind, const QString &package,
                                    const QByteArray &sha256, const QString &dest,
                                    const QString &exe, qint64 pid, bool relaunch);
