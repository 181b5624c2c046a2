// The account store's write path on SQLite (WAL, synchronous=FULL): a wallet debit, and a
// consultation poll that settles the bill, from 1 and 4 threads. These are the numbers a
// PostgreSQL backend is compared with; each commit waits for the disk.
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("rader-store-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        accounts = store::openSqliteStore((folder / "accounts.sqlite3").string());
        seeker = accounts->createAccount({.name = "S", .email = "s@x.in", .passwordHash = "-"}, 0);
        guru = accounts->createAccount({.name = "G", .email = "g@x.in", .passwordHash = "-"}, 0);
        accounts->saveAstrologer({.account = guru, .name = "G", .rate = 1});
        accounts->setOnline(guru, true);
        accounts->credit(seeker, 1'000'000'000'000, "topup", "", 0);
        consult = accounts->startConsult(seeker, guru, "", 30, 0);
    }
    ~Fixture()
    {
        accounts.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Store> accounts;
    store::Id seeker = 0;
    store::Id guru = 0;
    store::Id consult = 0;
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

void BM_WalletDebit(benchmark::State &state)
{
    auto &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.accounts->debit(f.seeker, 1, "report", "", 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalletDebit)->Threads(1)->Threads(4)->UseRealTime();

// Each poll bills a new minute: the clock moves a minute per call.
void BM_ConsultPollThatBills(benchmark::State &state)
{
    auto &f = fixture();
    static std::atomic<std::int64_t> clock{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.accounts->consult(f.consult, f.seeker, store::Party::Seeker, 1'000'000, clock += 60));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsultPollThatBills)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
