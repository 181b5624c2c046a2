#pragma once

#include "family/build_number.h"

// Stand-ins for the self-update: no offer is ever known yet, so the apps page shows "Up to
// date" and the title-bar badge stays hidden. The self-update replaces these bodies.

#include "family/tavo_registry.h"

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <vector>

class AppContext;

// An update offer for one app of the family.
struct TavoUpdate
{
    TavoApp app;
    qint64 build = 0;
    qint64 size = 0;
    QString url;
    bool install = false;

    bool isSelf() const { return app.id == kTavoSelfId; }
};


// The number of offers the last check found; the title-bar button badges it.
class TavoUpdateCount : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }
    void set(int value);

signals:
    void changed(int value);

private:
    int _value = 0;
};
TavoUpdateCount &tavoUpdateCount();

// The start-up check; runs at most once per run.
QCoro::Task<> tavoCheckForUpdates(AppContext &context);
QCoro::Task<std::optional<TavoUpdate>> tavoSelfUpdate(bool force = false);
QCoro::Task<std::vector<TavoUpdate>> tavoOtherUpdates();
QCoro::Task<bool> runTavoUpdate(AppContext &context, TavoUpdate update);
// The build's date in Indian Standard Time, DD-MM-YYYY.
QString tavoBuildDate(qint64 build);
