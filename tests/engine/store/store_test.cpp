// The account store on its own, on both backends (SQLite in a file, PostgreSQL on a private
// server): the wallet under concurrent debits, payments, migrations and the astrologer's
// figures; then the billing rule.
#include "postgres_environment.h"
#include "store/billing.h"
#include "store/sql_db.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace store;

enum class Backend { Sqlite, Postgres };

std::string freshFile(const std::string &name)
{
    const auto folder = std::filesystem::path(testing::TempDir()) /
                        ("store-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return (folder / "accounts.sqlite3").string();
}

// Each test gets its own database on the backend; open() is another engine (or the admin
// command) opening that same database.
class StoreTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Sqlite)
            _where = freshFile(testing::UnitTest::GetInstance()->current_test_info()->name());
        else
            _where = pgtest::PostgresEnvironment::server().freshDatabase();
    }
    std::unique_ptr<Store> open() const
    {
        return GetParam() == Backend::Sqlite ? openSqliteStore(_where) : openPostgresStore(_where);
    }
    std::unique_ptr<sql::Connection> connection() const
    {
        return GetParam() == Backend::Sqlite ? sql::openSqlite(_where) : sql::openPostgres(_where);
    }

private:
    std::string _where;
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(StoreTest, ConcurrentDebitsNeverOverdrawAndTheLedgerSumsToTheBalance)
{
    auto wallet = open();
    const Id account =
        wallet->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    wallet->credit(account, 5000, "topup", "", 0);

    // 1,000 debits of 7 paise against 5,000 paise: 714 fit, and no more.
    constexpr int kThreads = 8;
    constexpr int kDebits = 1000;
    std::atomic<int> next{0};
    std::atomic<int> paid{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (next++ < kDebits) {
                try {
                    const auto left = wallet->debit(account, 7, "report", "", 1);
                    EXPECT_GE(left, 0);
                    ++paid;
                } catch (const StoreRefusal &refusal) {
                    EXPECT_EQ(refusal.kind(), Refusal::ShortOfMoney);
                    ++refused;
                }
            }
        });
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(paid, 714);
    EXPECT_EQ(refused, kDebits - 714);
    EXPECT_EQ(wallet->balance(account), 2);
    Paise sum = 0;
    for (const auto &row : wallet->ledger(account))
        sum += row.amount;
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(wallet->ledger(account).size(), 715u);

    // A second store on the same database (another engine, the admin command) sees the same.
    EXPECT_EQ(open()->balance(account), 2);
}

TEST_P(StoreTest, APaymentCreditsOnceHoweverOftenItIsPaid)
{
    auto wallet = open();
    const Id account =
        wallet->createAccount({.name = "A", .phone = "9876543210", .passwordHash = "-"}, 0);
    wallet->openPayment({.id = "p1", .account = account, .amount = 50000, .expiresAt = 100}, 0);
    wallet->openPayment({.id = "p2", .account = account, .amount = 100, .expiresAt = 100}, 0);
    wallet->openPayment({.id = "p3", .account = account, .amount = 100, .expiresAt = 100}, 0);

    std::vector<std::thread> payers;
    std::atomic<int> credited{0};
    for (int i = 0; i < 6; ++i)
        payers.emplace_back(
            [&] { credited += wallet->completePayment("p1", 10) == PayOutcome::Credited; });
    for (auto &payer : payers)
        payer.join();
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(wallet->completePayment("p1", 11), PayOutcome::AlreadyPaid);
    EXPECT_FALSE(wallet->cancelPayment("p1"));
    EXPECT_TRUE(wallet->cancelPayment("p2"));
    EXPECT_EQ(wallet->completePayment("p2", 12), PayOutcome::Cancelled);
    EXPECT_EQ(wallet->completePayment("p3", 100), PayOutcome::Expired);
    EXPECT_EQ(wallet->completePayment("nope", 12), PayOutcome::Unknown);
    EXPECT_EQ(wallet->balance(account), 50000);
}

TEST_P(StoreTest, EnginesOpeningANewDatabaseAtOnceMigrateItOnce)
{
    std::vector<std::thread> engines;
    std::atomic<int> opened{0};
    for (int i = 0; i < 4; ++i)
        engines.emplace_back([&] { opened += open()->reportOffers().size() == 4; });
    for (auto &engine : engines)
        engine.join();
    EXPECT_EQ(opened, 4);

    open()->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    auto again = open();
    EXPECT_TRUE(again->findAccount("a@x.in"));
    auto db = connection();
    const auto *version = GetParam() == Backend::Sqlite ? "PRAGMA user_version"
                                                        : "SELECT MAX(version) FROM schema_version";
    EXPECT_EQ(sql::single(*db, version), 1);
    EXPECT_EQ(sql::single(*db, "SELECT COUNT(*) FROM report_offers"), 4);
}

TEST_P(StoreTest, RacingSignUpsWithOneAddressMakeOneAccount)
{
    auto accounts = open();
    accounts->createAccount({.name = "A", .email = "a@x.in", .phone = "+911", .passwordHash = "-"},
                            0);
    // The second pair crosses columns: one's e-mail field holds the other's phone.
    std::atomic<int> made{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 8; ++i)
        racers.emplace_back([&, i] {
            const NewAccount account =
                i % 2 ? NewAccount{.name = "B", .email = "b@x.in", .passwordHash = "-"}
                      : NewAccount{
                            .name = "B", .email = "+912", .phone = "b@x.in", .passwordHash = "-"};
            try {
                accounts->createAccount(account, 0);
                ++made;
            } catch (const StoreRefusal &refusal) {
                EXPECT_EQ(refusal.kind(), Refusal::Duplicate);
                ++refused;
            }
        });
    for (auto &racer : racers)
        racer.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(refused, 7);
}

// A COMMIT that fails must not leave its transaction open on a pooled connection: SQLite
// keeps it open after a deferred constraint (or BUSY, FULL, I/O) error.
TEST_P(StoreTest, AFailedCommitIsRolledBackAndTheConnectionServesTheNextCall)
{
    auto db = connection();
    sql::execute(*db, "CREATE TABLE parents(id INTEGER PRIMARY KEY)");
    sql::execute(*db, "CREATE TABLE children(parent_id INTEGER NOT NULL REFERENCES parents(id) "
                      "DEFERRABLE INITIALLY DEFERRED)");
    db->begin(true);
    sql::execute(*db, "INSERT INTO children(parent_id) VALUES (?)", 42);
    EXPECT_THROW(db->commit(), sql::Error);
    EXPECT_TRUE(db->usable());
    db->begin(true);
    sql::execute(*db, "INSERT INTO parents(id) VALUES (?)", 7);
    sql::execute(*db, "INSERT INTO children(parent_id) VALUES (?)", 7);
    db->commit();
    EXPECT_EQ(sql::single(*db, "SELECT COUNT(*) FROM children"), 1);
    EXPECT_EQ(sql::single(*db, "SELECT SUM(parent_id) FROM children"), 7);
}

TEST_P(StoreTest, AttemptsAreCountedPerKeyAndOldRowsArePurged)
{
    auto accounts = open();
    const Id a = accounts->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    for (const std::int64_t at : {1000, 1100, 1200})
        accounts->addFailure("pair", "#1 203.0.113.7", at);
    accounts->addFailure("pair", "#1 198.51.100.20", 1150);
    const auto seen = accounts->failures("pair", "#1 203.0.113.7", 1000);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.first, 1100);
    EXPECT_EQ(seen.last, 1200);
    EXPECT_EQ(accounts->failures("address", "#1 203.0.113.7", 0).count, 0);
    accounts->clearFailures("pair", "#1 203.0.113.7");
    EXPECT_EQ(accounts->failures("pair", "#1 203.0.113.7", 0).count, 0);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 1);

    accounts->addSession("expired", a, 5000);
    accounts->addSession("live", a, 9000);
    EXPECT_EQ(accounts->purgeExpired(5000), 1);
    EXPECT_FALSE(accounts->sessionAccount("expired", 0));
    EXPECT_EQ(accounts->sessionAccount("live", 0), a);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 1); // a day is kept
    EXPECT_EQ(accounts->purgeExpired(1150 + 24 * 3600 + 1), 1);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 0);
}

struct BillCase
{
    const char *what;
    std::int64_t elapsed; // seconds since billing began
    int billed;
    Paise rate;
    Paise balance;
    Bill expected;
};

class Billing : public testing::TestWithParam<BillCase>
{
};

TEST_P(Billing, BillsEachStartedMinuteWhileTheMoneyLasts)
{
    const auto &c = GetParam();
    const auto bill = billDue(1000, c.billed, c.rate, 30, c.balance, 1000 + c.elapsed);
    EXPECT_EQ(bill.minutes, c.expected.minutes) << c.what;
    EXPECT_EQ(bill.cost, c.expected.cost) << c.what;
    EXPECT_EQ(bill.earning, c.expected.earning) << c.what;
    EXPECT_EQ(bill.ends, c.expected.ends) << c.what;
    if (c.expected.ends) {
        EXPECT_EQ(bill.endsAt, c.expected.endsAt) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Minutes, Billing,
    testing::Values(
        BillCase{"the first minute starts at once", 0, 0, 1000, 5000, {1, 1000, 700, false, 0}},
        BillCase{"59 s is still the first minute", 59, 1, 1000, 5000, {0, 0, 0, false, 0}},
        BillCase{"60 s starts the second", 60, 1, 1000, 5000, {1, 1000, 700, false, 0}},
        BillCase{"minutes missed between polls", 299, 1, 1000, 5000, {4, 4000, 2800, false, 0}},
        BillCase{"money for two of four", 299, 1, 1000, 2500, {2, 2000, 1400, true, 1180}},
        BillCase{"nothing left", 60, 1, 1000, 999, {0, 0, 0, true, 1060}},
        BillCase{"a free astrologer", 600, 1, 0, 0, {10, 0, 0, false, 0}},
        BillCase{"the share rounds down to paise", 0, 0, 333, 5000, {1, 333, 233, false, 0}},
        BillCase{"a clock set back bills nothing new", -500, 1, 1000, 5000, {0, 0, 0, false, 0}}));

TEST(Billing, AllowedMinutesCountWhatTheBalanceStillBuys)
{
    EXPECT_EQ(allowedMinutes(3, 1000, 2500), 5);
    EXPECT_EQ(allowedMinutes(3, 1000, 0), 3);
    EXPECT_EQ(allowedMinutes(3, 0, 2500), std::nullopt);
}

} // namespace

namespace {

// The console's switch and profile texts change only what they name: the admin's name and
// rate stay.
TEST_P(StoreTest, TheAstrologersSwitchAndTextsLeaveTheAdminsFieldsAlone)
{
    auto accounts = open();
    const auto guru =
        accounts->createAccount({.name = "Guru", .email = "g@x.in", .passwordHash = "-"}, 0);
    accounts->saveAstrologer(
        {.account = guru, .name = "Acharya", .skills = "Vedic", .rate = 1250});
    accounts->setOnline(guru, true);
    accounts->setProfileTexts(guru, "Twenty years.", "Hindi, Tamil", "KP");
    const auto profile = accounts->astrologer(guru);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->online);
    EXPECT_EQ(profile->bio, "Twenty years.");
    EXPECT_EQ(profile->languages, "Hindi, Tamil");
    EXPECT_EQ(profile->skills, "KP");
    EXPECT_EQ(profile->name, "Acharya");
    EXPECT_EQ(profile->rate, 1250);
    accounts->setOnline(guru, false);
    EXPECT_FALSE(accounts->astrologers().at(0).online);
}

// What the astrologer's console will read: unread counts, the last message and earnings.
TEST_P(StoreTest, TheAstrologerSeesUnreadMessagesAndEarnings)
{
    auto accounts = open();
    const auto seeker =
        accounts->createAccount({.name = "Seeker", .email = "s@x.in", .passwordHash = "-"}, 0);
    const auto guru =
        accounts->createAccount({.name = "Guru", .email = "g@x.in", .passwordHash = "-"}, 0);
    accounts->saveAstrologer({.account = guru, .name = "Guru", .rate = 1001});
    accounts->setOnline(guru, true);
    accounts->credit(seeker, 10000, "topup", "", 0);
    constexpr std::int64_t kStart = 86400 * 10;
    const auto id = accounts->startConsult(seeker, guru, "", 30, kStart);
    accounts->postMessage(id, seeker, store::Party::Seeker, "one", 0, kStart + 1);
    accounts->postMessage(id, seeker, store::Party::Seeker, "two", 0, kStart + 2);

    auto waiting = accounts->consultsOf(guru, store::Party::Astrologer, kStart + 3);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].unread, 2);
    ASSERT_TRUE(waiting[0].last);
    EXPECT_EQ(waiting[0].last->text, "two");
    EXPECT_EQ(waiting[0].customer, "Seeker");

    accounts->consult(id, guru, store::Party::Astrologer, 0, kStart + 4); // reading marks read
    accounts->endConsult(id, guru, store::Party::Astrologer, 0, kStart + 61);
    EXPECT_EQ(accounts->consultsOf(guru, store::Party::Astrologer, kStart + 62)[0].unread, 0);

    const auto figures = accounts->earnings(guru, kStart + 30);
    EXPECT_EQ(figures.gross, 2002);
    EXPECT_EQ(figures.earned, 2 * 700); // 70 % of 10.01, rounded down per minute
    EXPECT_EQ(figures.today, 700);      // the second minute, billed after the day began
    EXPECT_EQ(figures.minutes, 2);
    EXPECT_EQ(figures.consults, 1);
    EXPECT_EQ(accounts->balance(seeker), 10000 - 2002);
}

} // namespace

namespace {

// Polls and the end racing from both sides (two engines, say) bill each minute once and
// write the final bill once.
TEST_P(StoreTest, RacingPollsAndEndsBillEachMinuteOnce)
{
    auto accounts = open();
    const auto seeker =
        accounts->createAccount({.name = "Seeker", .email = "s@x.in", .passwordHash = "-"}, 0);
    const auto guru =
        accounts->createAccount({.name = "Guru", .email = "g@x.in", .passwordHash = "-"}, 0);
    accounts->saveAstrologer({.account = guru, .name = "Guru", .rate = 1000});
    accounts->setOnline(guru, true);
    accounts->credit(seeker, 100000, "topup", "", 0);
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);

    auto other = open();
    std::vector<std::thread> pollers;
    for (int i = 0; i < 8; ++i)
        pollers.emplace_back([&, i] {
            auto &side = i % 2 ? *accounts : *other;
            // Every instant here lies in the fifth minute.
            side.consult(id, seeker, Party::Seeker, 0, 299);
            if (i % 4 == 0)
                side.consultsOf(guru, Party::Astrologer, 298);
            side.endConsult(id, i % 2 ? seeker : guru, i % 2 ? Party::Seeker : Party::Astrologer, 0,
                            290 + i);
        });
    for (auto &poller : pollers)
        poller.join();

    const auto ended = accounts->consult(id, seeker, Party::Seeker, 0, 10000).consult;
    EXPECT_EQ(ended.state, "ended");
    EXPECT_EQ(ended.minutes, 5);
    EXPECT_EQ(ended.cost, 5000);
    EXPECT_EQ(accounts->balance(seeker), 100000 - 5000);
    // The top-up, the first minute at the start, and the other four once.
    EXPECT_EQ(accounts->ledger(seeker).size(), 3u);
    EXPECT_EQ(accounts->earnings(guru, 0).gross, 5000);
}

} // namespace
