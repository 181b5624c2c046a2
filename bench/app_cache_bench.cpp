// The offline cache's cost: one store of a 200 KB answer into a full cache (read the index,
// evict the oldest with its copy, write the answer and the index) and one load of it.
#include "api/api.h"
#include "api/astro_service.h"
#include "platform/prefs_store.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// About 200 KB of JSON shaped like a reading: a list of sections with texts and numbers.
Json bigAnswer()
{
    Json answer = Json::object();
    Json sections = Json::array();
    while (answer.dump().size() < 200 * 1024) {
        sections.push_back(Json{{"title", "Section " + std::to_string(sections.size())},
                                {"score", 0.5 + double(sections.size())},
                                {"text", std::string(400, 'x')}});
        answer["sections"] = sections;
    }
    return answer;
}

struct FullCache
{
    FullCache() : prefs(QDir(dir.path()).filePath(QStringLiteral("prefs.sqlite")))
    {
        QStringList keys;
        const QString copy = QString::fromStdString(Json{{"n", 1}}.dump());
        for (int i = 0; i < ReadingCache::kMaxEntries; ++i) {
            keys << QStringLiteral("seed%1").arg(i);
            awaitTask(prefs.setString(ReadingCache::kEntryPrefix + keys.last(), copy));
        }
        awaitTask(prefs.setStringList(ReadingCache::kIndexKey, keys));
    }
    QTemporaryDir dir;
    PrefsStore prefs;
    ReadingCache cache{prefs};
};

void BM_StoreIntoFullCache(benchmark::State &state)
{
    FullCache full;
    const Json answer = bigAnswer();
    int n = 0;
    for (auto _ : state) {
        full.cache.store(QStringLiteral("reading%1").arg(n++), answer);
        awaitTask(full.cache.whenIdle());
    }
    state.SetBytesProcessed(state.iterations() * qint64(answer.dump().size()));
}
BENCHMARK(BM_StoreIntoFullCache)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    FullCache full;
    full.cache.store(QStringLiteral("big"), bigAnswer());
    awaitTask(full.cache.whenIdle());
    for (auto _ : state) {
        auto copy = awaitTask(full.cache.load(QStringLiteral("big")));
        benchmark::DoNotOptimize(copy);
        if (!copy)
            state.SkipWithError("copy missing");
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv); // the store answers through the event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
