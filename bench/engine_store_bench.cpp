// The account store's write path on both backends: a wallet debit on one wallet (every
// writer waits for the same account) and on many (one wallet per thread), and a
// consultation poll that settles the bill, from 1 and 4 threads. SQLite runs in WAL with
// synchronous=FULL; PostgreSQL is a private local server with fsync and synchronous commits
// on, so each commit on either waits for the disk.
#include "engine/store/postgres_server.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Backend : int { kSqlite = 0, kPostgres = 1 };
constexpr int kWallets = 8;

struct Fixture
{
    explicit Fixture(Backend backend)
    {
        if (backend == kSqlite) {
            folder = std::filesystem::temp_directory_path() /
                     ("rader-store-bench-" + std::to_string(::getpid()));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            accounts = store::openSqliteStore((folder / "accounts.sqlite3").string());
        } else {
            server = std::make_unique<pgtest::PostgresServer>(true);
            accounts = store::openPostgresStore(server->freshDatabase());
        }
        seeker = accounts->createAccount({.name = "S", .email = "s@x.in", .passwordHash = "-"}, 0);
        guru = accounts->createAccount({.name = "G", .email = "g@x.in", .passwordHash = "-"}, 0);
        accounts->saveAstrologer({.account = guru, .name = "G", .rate = 1});
        accounts->setOnline(guru, true, 0);
        accounts->credit(seeker, 1'000'000'000'000, "topup", "", 0);
        consult = accounts->startConsult(seeker, guru, "", 30, 0);
        for (int i = 0; i < kWallets; ++i) {
            wallets.push_back(accounts->createAccount(
                {.name = "W", .email = "w" + std::to_string(i) + "@x.in", .passwordHash = "-"}, 0));
            accounts->credit(wallets.back(), 1'000'000'000'000, "topup", "", 0);
        }
    }
    ~Fixture()
    {
        accounts.reset(); // its connections close before the server stops
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::unique_ptr<pgtest::PostgresServer> server;
    std::filesystem::path folder;
    std::unique_ptr<store::Store> accounts;
    store::Id seeker = 0;
    store::Id guru = 0;
    store::Id consult = 0;
    std::vector<store::Id> wallets;
};

Fixture &fixture(int backend)
{
    static Fixture sqlite(kSqlite);
    if (backend == kSqlite)
        return sqlite;
    static Fixture postgres(kPostgres);
    return postgres;
}

// Arguments: the backend, and 1 for a wallet per thread.
void BM_WalletDebit(benchmark::State &state)
{
    auto &f = fixture(static_cast<int>(state.range(0)));
    const auto wallet = state.range(1) ? f.wallets.at(state.thread_index()) : f.seeker;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.accounts->debit(wallet, 1, "report", "", 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalletDebit)
    ->ArgNames({"postgres", "many"})
    ->ArgsProduct({{kSqlite, kPostgres}, {0, 1}})
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

// Each poll bills a new minute (59 times in 60): the clock moves 59 s per call, and the two
// sides take turns, so each was seen within the two minutes that keep it there.
void BM_ConsultPollThatBills(benchmark::State &state)
{
    auto &f = fixture(static_cast<int>(state.range(0)));
    static std::atomic<std::int64_t> clock{0};
    for (auto _ : state) {
        const auto now = clock += 59;
        const bool seeker = now / 59 % 2 == 0;
        benchmark::DoNotOptimize(f.accounts->consult(
            f.consult, seeker ? f.seeker : f.guru,
            seeker ? store::Party::Seeker : store::Party::Astrologer, 1'000'000, now));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsultPollThatBills)
    ->ArgNames({"postgres"})
    ->Arg(kSqlite)
    ->Arg(kPostgres)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
