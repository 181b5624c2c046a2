#include "family/self_update.h"

#include <QDateTime>

void TavoUpdateCount::set(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

TavoUpdateCount &tavoUpdateCount()
{
    static TavoUpdateCount count;
    return count;
}

QCoro::Task<> tavoCheckForUpdates(AppContext &)
{
    // Nothing to compare against yet: the registry carries no releases for this build.
    co_return;
}

QCoro::Task<std::optional<TavoUpdate>> tavoSelfUpdate(bool force)
{
    // Keeps the page's "Check again" honest: the registry is fetched again when forced.
    auto loading = ensureTavoRegistry();
    co_await loading;
    auto refreshing = refreshTavoRegistry(force);
    co_await refreshing;
    co_return std::nullopt;
}

QCoro::Task<std::vector<TavoUpdate>> tavoOtherUpdates()
{
    co_return std::vector<TavoUpdate>();
}

QCoro::Task<bool> runTavoUpdate(AppContext &, TavoUpdate)
{
    co_return false;
}

QString tavoBuildDate(qint64 build)
{
    const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs((build + 330) * 60).date().toString(QStringLiteral("dd-MM-yyyy"));
}
