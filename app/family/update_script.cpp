#include "family/update_script.h"

#include "family/tavo_registry.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString powerShellLiteral(const QString &path)
{
    QString doubled = path;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A POSIX single-quoted word: an apostrophe closes the quote, is escaped, and reopens it.
QString shellLiteral(const QString &path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString tavoApplyScript(const QString &dest, const QString &exe, qint64 pid, bool relaunch,
                        const QString &work, const QString &zip)
{
    QStringList lines = {
        QStringLiteral("$zip = ") + powerShellLiteral(zip) + QStringLiteral("; $work = ") +
            powerShellLiteral(work) + QStringLiteral("; $dest = ") + powerShellLiteral(dest) +
            QStringLiteral("; $exe = ") + powerShellLiteral(exe),
        QStringLiteral("Wait-Process -Id %1 -Timeout 120 -ErrorAction SilentlyContinue").arg(pid),
        QStringLiteral("Start-Sleep -Milliseconds 700"),
        QStringLiteral("try {"),
        QStringLiteral("  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work "
                       "-Recurse -Force }"),
        QStringLiteral(
            "  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop"),
        QStringLiteral(
            "  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1"),
        QStringLiteral("  if (-not $src) { throw \"empty update\" }"),
        QStringLiteral(
            "  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null"),
        QStringLiteral(
            "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }"),
        QStringLiteral("  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath "
                       "$zip -Force"),
        QStringLiteral("} catch { Add-Content -LiteralPath ($zip + \".log\") -Value (\"\" + "
                       "(Get-Date) + \" \" + $_) }"),
    };
    if (relaunch)
        lines << QStringLiteral("Start-Process -FilePath $exe");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString tavoApplyShellScript(const QString &dest, const QString &exe, qint64 pid, bool relaunch,
                             const QString &work, const QString &package)
{
    QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("package=") + shellLiteral(package) + QStringLiteral("; work=") +
            shellLiteral(work) + QStringLiteral("; dest=") + shellLiteral(dest) +
            QStringLiteral("; exe=") + shellLiteral(exe),
        // One line per failure, with the date, like the Windows script.
        QStringLiteral("fail() { printf '%s %s\\n' \"$(date)\" \"$*\" | tr -d '\\r' >> "
                       "\"$package.log\"; return 1; }"),
        // Up to 120 seconds for the program to end before its files are touched.
        QStringLiteral("waited=0"),
        QStringLiteral("while kill -0 %1 2>/dev/null && [ \"$waited\" -lt 1200 ]; do sleep 0.1; "
                       "waited=$((waited + 1)); done")
            .arg(pid),
        QStringLiteral("sleep 0.7"),
        QStringLiteral("install() {"),
        QStringLiteral("  rm -rf \"$work\" && mkdir -p \"$work\" || { fail \"cannot prepare "
                       "$work\"; return 1; }"),
        QStringLiteral("  out=$(tar -xzf \"$package\" -C \"$work\" 2>&1) || { fail \"cannot "
                       "unpack: $(echo $out)\"; return 1; }"),
        // The package holds one top folder with the program's files.
        QStringLiteral("  src=$(find \"$work\" -mindepth 1 -maxdepth 1 -type d | head -n 1)"),
        QStringLiteral("  [ -n \"$src\" ] || { fail \"empty update\"; return 1; }"),
        QStringLiteral("  out=$(cp -Rf \"$src/.\" \"$dest/\" 2>&1) || { fail \"copy failed: "
                       "$(echo $out)\"; return 1; }"),
        QStringLiteral("  rm -rf \"$work\"; rm -f \"$package\""),
        QStringLiteral("}"),
        QStringLiteral("install"),
    };
    // Started whether or not the install succeeded, like the Windows script.
    if (relaunch)
        lines << QStringLiteral("\"$exe\" </dev/null >/dev/null 2>&1 &");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TavoInstallScript tavoInstallScript(TavoScriptKind kind, const QString &package,
                                    const QString &dest, const QString &exe, qint64 pid,
                                    bool relaunch)
{
    const QDir folder = QFileInfo(package).absoluteDir();
    const QString id = QString::fromLatin1(kTavoSelfId);
    const QString work =
        QDir::toNativeSeparators(folder.filePath(QStringLiteral("unpacked_") + id));
    const QString zip = QDir::toNativeSeparators(QFileInfo(package).absoluteFilePath());
    TavoInstallScript script;
    if (kind == TavoScriptKind::PowerShell) {
        script.path = QDir::toNativeSeparators(folder.filePath(id + QStringLiteral("_apply.ps1")));
        // A byte-order mark, so PowerShell reads the paths as UTF-8.
        script.bytes = QByteArray("\xEF\xBB\xBF") + tavoApplyScript(QDir::toNativeSeparators(dest),
                                                                    QDir::toNativeSeparators(exe),
                                                                    pid, relaunch, work, zip)
                                                        .toUtf8();
        script.program = QStringLiteral("powershell.exe");
        script.arguments = {QStringLiteral("-NoProfile"),
                            QStringLiteral("-ExecutionPolicy"),
                            QStringLiteral("Bypass"),
                            QStringLiteral("-WindowStyle"),
                            QStringLiteral("Hidden"),
                            QStringLiteral("-File"),
                            script.path};
    } else {
        script.path = folder.filePath(id + QStringLiteral("_apply.sh"));
        script.bytes = tavoApplyShellScript(dest, exe, pid, relaunch, work, zip).toUtf8();
        script.program = QStringLiteral("/bin/sh");
        script.arguments = {script.path};
    }
    return script;
}
