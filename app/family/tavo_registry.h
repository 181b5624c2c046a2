#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class PrefsStore;

// One app of the TAVO family, as the registry lists it.
struct TavoApp
{
    QString id;
    QString name;
    QString emoji;
    QString scheme;
    QString package;
    QString web;
    QString about;
    QMap<QString, QString> aboutByLanguage;
    std::optional<Json> android;
    std::optional<Json> windows;
    std::optional<Json> linuxRelease; // "linux": the same fields, for the Linux bundle

    // Reads one registry item; throws std::invalid_argument when it is not an object.
    static TavoApp fromJson(const Json &item);
};

// This program's id in the family.
inline constexpr char kTavoSelfId[] = "astro";
inline constexpr char kTavoRegistryKey[] = "tavo.registry";

// The family as known when the program was built, this program among them (16 apps).
const std::vector<TavoApp> &builtInTavoApps();

// The app list: the accepted registry's, else the built-in one.
std::vector<TavoApp> tavoApps();
// Replaces the current list; an empty list is ignored.
void setTavoApps(std::vector<TavoApp> apps);
std::optional<TavoApp> tavoAppById(const QString &id);

// The app's page on the family's web space under the server's base URL.
QString webUrl(const TavoApp &app);
// The description in the interface language.
QString tavoAbout(const TavoApp &app);

// Counts accepted registries; pages listen to it to redraw.
class TavoRegistryVersion : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }
    void bump();

signals:
    void changed(int value);

private:
    int _value = 0;
};
TavoRegistryVersion &tavoRegistryVersion();

// Where the family code keeps its marks and asks for its documents. The root attaches its
// store and a source of the server's base URL for the run and detaches them before the
// store goes away.
void attachTavoFamily(PrefsStore *prefs, std::function<QString()> baseUrl);
void detachTavoFamily();
PrefsStore *tavoPrefs();
QString tavoServerUrl();

// Completes once the stored copy has been read (shared by every caller).
QCoro::Task<> ensureTavoRegistry();
// True when a fetched registry was accepted. Unforced calls share one fetch per run; a
// forced one always asks the server again.
QCoro::Task<bool> refreshTavoRegistry(bool force = false);
// Decodes and, when acceptable, installs a registry document.
bool applyTavoRegistry(const QString &text);

// Back to the state of a fresh start (tests).
void resetTavoRegistry();
