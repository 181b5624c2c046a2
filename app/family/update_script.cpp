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
                        const QString &work, const QString &zip, const QByteArray &sha256)
{
    QStringList lines = {
        QStringLiteral("$zip = ") + powerShellLiteral(zip) + QStringLiteral("; $work = ") +
            powerShellLiteral(work) + QStringLiteral("; $dest = ") + powerShellLiteral(dest) +
            QStringLiteral("; $exe = ") + powerShellLiteral(exe) + QStringLiteral("; $sha256 = ") +
            powerShellLiteral(QString::fromLatin1(sha256)),
        QStringLiteral("Wait-Process -Id %1 -Timeout 120 -ErrorAction SilentlyContinue").arg(pid),
        QStringLiteral("Start-Sleep -Milliseconds 700"),
        QStringLiteral("try {"),
        QStringLiteral("  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work "
                       "-Recurse -Force }"),
        QStringLiteral("  [void][IO.Directory]::CreateDirectory($work)"),
        // The copy in the work folder is what is checked and unpacked: the package itself
        // could still change after the check.
        QStringLiteral("  $copy = Join-Path $work 'package.zip'; $files = Join-Path $work 'files'"),
        QStringLiteral("  Copy-Item -LiteralPath $zip -Destination $copy -Force -ErrorAction Stop"),
        QStringLiteral(
            "  if ((Get-FileHash -LiteralPath $copy -Algorithm SHA256).Hash -ne $sha256) "
            "{ throw \"package changed\" }"),
        QStringLiteral(
            "  Expand-Archive -LiteralPath $copy -DestinationPath $files -Force -ErrorAction Stop"),
        QStringLiteral(
            "  $src = Get-ChildItem -LiteralPath $files -Directory | Select-Object -First 1"),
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
                             const QString &work, const QString &package, const QByteArray &sha256)
{
    QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("package=") + shellLiteral(package) + QStringLiteral("; work=") +
            shellLiteral(work) + QStringLiteral("; dest=") + shellLiteral(dest) +
            QStringLiteral("; exe=") + shellLiteral(exe) + QStringLiteral("; sha256=") +
            shellLiteral(QString::fromLatin1(sha256)),
        // One line per failure, with the date, like the Windows script; a link in the log's
        // place goes first, so the line never lands where the link points.
        QStringLiteral("fail() { [ -L \"$package.log\" ] && rm -f \"$package.log\"; printf '%s "
                       "%s\\n' \"$(date)\" \"$*\" | tr -d '\\r' >> \"$package.log\"; return 1; }"),
        // Up to 120 seconds for the program to end before its files are touched.
        QStringLiteral("waited=0"),
        QStringLiteral("while kill -0 %1 2>/dev/null && [ \"$waited\" -lt 1200 ]; do sleep 0.1; "
                       "waited=$((waited + 1)); done")
            .arg(pid),
        QStringLiteral("sleep 0.7"),
        QStringLiteral("install() {"),
        QStringLiteral("  rm -rf \"$work\" && mkdir -m 700 \"$work\" || { fail \"cannot prepare "
                       "$work\"; return 1; }"),
        // The copy in the work folder is what is checked and unpacked: the package itself
        // could still change after the check.
        QStringLiteral("  cp \"$package\" \"$work/package\" && mkdir \"$work/files\" || { fail "
                       "\"cannot copy the package\"; return 1; }"),
        QStringLiteral("  got=$(sha256sum <\"$work/package\" | cut -d ' ' -f 1)"),
        QStringLiteral("  [ \"$got\" = \"$sha256\" ] || { fail \"package changed ($got)\"; "
                       "return 1; }"),
        QStringLiteral("  out=$(tar -xzf \"$work/package\" -C \"$work/files\" 2>&1) || { fail "
                       "\"cannot unpack: $(echo $out)\"; return 1; }"),
        // The package holds one top folder with the program's files.
        QStringLiteral("  src=$(find \"$work/files\" -mindepth 1 -maxdepth 1 -type d | head -n 1)"),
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
                                    const QByteArray &sha256, const QString &dest,
                                    const QString &exe, qint64 pid, bool relaunch)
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
        script.bytes =
            QByteArray("\xEF\xBB\xBF") + tavoApplyScript(QDir::toNativeSeparators(dest),
                                                         QDir::toNativeSeparators(exe), pid,
                                                         relaunch, work, zip, sha256.toHex())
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
        script.bytes =
            tavoApplyShellScript(dest, exe, pid, relaunch, work, zip, sha256.toHex()).toUtf8();
        script.program = QStringLiteral("/bin/sh");
        script.arguments = {script.path};
    }
    return script;
}
