#pragma once

#include "family/tavo_registry.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

using TavoProfile = QMap<QString, QString>;

// The family's shared profile file: $XDG_CONFIG_HOME/TAVO/profile.json on Linux (~/.config
// when unset), %APPDATA%\TAVO\profile.json on Windows. Empty when there is no location.
QString tavoProfilePath();

// The detail keys in the order this app writes and shows them.
const QStringList &tavoProfileKeys();
inline constexpr char kTavoProfileSeenKey[] = "tavo.profile_seen.astro";
// A file larger than this is no profile; real ones hold a handful of short values.
inline constexpr qint64 kTavoProfileMaxBytes = 64 * 1024;

// The file's content with every value as text; empty for no file or anything unreadable.
TavoProfile loadTavoProfile();
// Writes the details (trimmed, blanks left out) with "_at" and "_by"; returns how many other
// apps the family has, 0 when writing failed.
QCoro::Task<int> shareTavoProfile(TavoProfile details);

using TavoProfileApply = std::function<void(const TavoProfile &)>;
// Takes over a profile another app wrote, once per writing.
QCoro::Task<> syncTavoProfile(TavoProfileApply apply);
// Syncs now and on every return of the app to the foreground, for as long as `owner` (the
// store the profile is applied to) lives: the rest of the run.
void watchTavoProfile(TavoProfileApply apply, QObject *owner);

// An incoming link: what to open and its parameters.
struct TavoLinkIn
{
    QString action;
    QMap<QString, QString> params;

    bool isEmpty() const { return action.isEmpty() && params.isEmpty(); }
    bool operator==(const TavoLinkIn &) const = default;
};

// The link the program was started with (the command line's link argument).
QCoro::Task<TavoLinkIn> initialTavoLink();
void setInitialTavoLink(TavoLinkIn link);

QCoro::Task<QSet<QString>> installedTavoApps();
// Opens the app's web page with do=home&from=astro; false when the system refused.
bool openTavoApp(const TavoApp &app);
// Replaces how addresses are opened (tests); an empty function restores the system's.
void setTavoUrlOpener(std::function<bool(const QUrl &)> opener);
QStringList tavoDeviceAbis();
QString tavoFieldName(const QString &key);

// The details this app offers for sharing; empty until the hook-up sets it.
std::function<TavoProfile()> &tavoProfileOf();
