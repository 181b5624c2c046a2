#pragma once

#include "family/build_number.h"

#include "platform/json_view.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;
class PrefsStore;

// Data files the maker publishes between releases: a manifest under
// /static/app-content/astro/ names each file with its version, exact size and the oldest
// build that may use it; newer files are checked and stored in a folder of the app's own.


// Where one refresh reads and writes.
struct TavoContentSource
{
    QString baseUrl;   // the server base URL
    PrefsStore *prefs; // holds "tavo.content.versions"
    QString dir;       // the content folder
    qint64 ownBuild = kTavoBuild;
};

// The names of the manifest's files to fetch, in the manifest's order.
QStringList tavoContentToFetch(const Json &manifest, const Json &versions, qint64 ownBuild);
// False for a name that could leave the content folder: absolute, or with an empty, "." or
// ".." segment.
bool isSafeContentName(const QString &name);

// This run's refresh: the first call starts it, every later call shares its result (the
// number of files stored).
QCoro::Task<int> refreshTavoContent(TavoContentSource source);
QCoro::Task<int> refreshTavoContent(AppContext &context);
// Forgets this run's refresh, so the next call starts a new one (tests).
void restartTavoContentRun();

// The content folder: tavo_content in the app-data folder.
QString tavoContentDir();
// A stored file's bytes; none when it was never stored.
std::optional<QByteArray> readTavoContent(const QString &dir, const QString &name);

// Counts refreshes that stored at least one file; readers of the files reload on changed.
class TavoContentVersion : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }
    void increment();

signals:
    void changed(int value);

private:
    int _value = 0;
};
TavoContentVersion &tavoContentVersion();
