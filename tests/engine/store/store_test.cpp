// The account store on its own, on both backends (SQLite in a file, PostgreSQL on a private
// server): the wallet under concurrent debits, payments, migrations and the astrologer's
// figures; then the billing rule.
#include "postgres_environment.h"
#include "store/billing.h"
#include "store/schema.h"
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

// Builds a SQLite file path inside an emptied folder under the test temp directory, named after
// the process id and the given name, so parallel runs of the binary and separate tests never share
// a file. Removing the folder first means a leftover database from an earlier run cannot carry
// data or applied migrations into this one.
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
    // Runs before each test: SQLite gets a file named after the current test, PostgreSQL a new
    // database from the shared server environment, so every test starts on an empty database.
    void SetUp() override
    {
        if (GetParam() == Backend::Sqlite)
            _where = freshFile(testing::UnitTest::GetInstance()->current_test_info()->name());
        else
            _where = pgtest::PostgresEnvironment::server().freshDatabase();
    }
    // Each call returns a new Store on the same database; tests call it repeatedly to stand in for
    // separate engines or the admin command working side by side.
    std::unique_ptr<Store> open() const
    {
        return GetParam() == Backend::Sqlite ? openSqliteStore(_where) : openPostgresStore(_where);
    }
    // A raw SQL connection that bypasses Store, used to read the schema version directly and to
    // drive transactions by hand.
    std::unique_ptr<sql::Connection> connection() const
    {
        return GetParam() == Backend::Sqlite ? sql::openSqlite(_where) : sql::openPostgres(_where);
    }

private:
    // The SQLite file path, or the database string returned by freshDatabase; it is the only state
    // shared by open() and connection().
    std::string _where;
};

// The name generator gives each instantiation a readable suffix, Sqlite or Postgres, instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

// 5000 paise split into debits of 7 leaves 714 debits (4998 paise) that fit and a remainder of 2
// that no further debit can take, whatever order the threads run in.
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
            // next++ hands out each of the values 0 to 999 exactly once across all threads, so
            // there are exactly 1000 attempts however the threads interleave.
            while (next++ < kDebits) {
                try {
                    // debit returns the balance left after it; a negative value here would mean
                    // two debits both passed the balance check.
                    const auto left = wallet->debit(account, 7, "report", "", 1);
                    EXPECT_GE(left, 0);
                    ++paid;
                } catch (const StoreRefusal &refusal) {
                    // Running short of money is the only refusal allowed; any other kind of
                    // refusal fails the test.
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
    // Ledger amounts are summed with their signs: the credit of 5000 plus 714 debits of 7 gives 2,
    // matching the balance. That is one row for the credit and one for each debit that went
    // through, 715 in all.
    Paise sum = 0;
    for (const auto &row : wallet->ledger(account))
        sum += row.amount;
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(wallet->ledger(account).size(), 715u);

    // A second store on the same database (another engine, the admin command) sees the same.
    EXPECT_EQ(open()->balance(account), 2);
}

// Three payments are opened at time 0, all expiring at 100; only p1 is ever completed, so the
// final balance must be its 50000 and nothing else.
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
    // Six threads complete the same payment at once; only one of them may see Credited.
    for (int i = 0; i < 6; ++i)
        payers.emplace_back(
            [&] { credited += wallet->completePayment("p1", 10) == PayOutcome::Credited; });
    for (auto &payer : payers)
        payer.join();
    EXPECT_EQ(credited, 1);
    // Once p1 is paid, completing it again reports AlreadyPaid, and cancelling it is refused,
    // returning false.
    EXPECT_EQ(wallet->completePayment("p1", 11), PayOutcome::AlreadyPaid);
    EXPECT_FALSE(wallet->cancelPayment("p1"));
    EXPECT_TRUE(wallet->cancelPayment("p2"));
    // A cancelled payment cannot be completed afterwards. p3 completed at 100, the exact moment it
    // expires, already counts as Expired.
    EXPECT_EQ(wallet->completePayment("p2", 12), PayOutcome::Cancelled);
    EXPECT_EQ(wallet->completePayment("p3", 100), PayOutcome::Expired);
    EXPECT_EQ(wallet->completePayment("nope", 12), PayOutcome::Unknown);
    EXPECT_EQ(wallet->balance(account), 50000);
}

// Four engines open the same empty database at once; each must find the four report offers, so the
// migrations and their seed rows are in place for whichever engine gets there last.
TEST_P(StoreTest, EnginesOpeningANewDatabaseAtOnceMigrateItOnce)
{
    std::vector<std::thread> engines;
    std::atomic<int> opened{0};
    for (int i = 0; i < 4; ++i)
        engines.emplace_back([&] { opened += open()->reportOffers().size() == 4; });
    for (auto &engine : engines)
        engine.join();
    EXPECT_EQ(opened, 4);

    // An account made through one store is found through another opened afterwards, so reopening a
    // migrated database keeps its data.
    open()->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    auto again = open();
    EXPECT_TRUE(again->findAccount("a@x.in"));
    auto db = connection();
    const auto *version = GetParam() == Backend::Sqlite ? "PRAGMA user_version"
                                                        : "SELECT MAX(version) FROM schema_version";
    EXPECT_EQ(sql::single(*db, version), static_cast<std::int64_t>(kMigrations.size()));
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
                // One insert must win. Every other attempt is refused as Duplicate, including
                // those that put the same value in the other column.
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
    // A raw connection, because the test needs to make COMMIT itself fail.
    auto db = connection();
    sql::execute(*db, "CREATE TABLE parents(id INTEGER PRIMARY KEY)");
    // The foreign key is deferred, so inserting a child whose parent is missing succeeds and the
    // violation is only reported at COMMIT.
    sql::execute(*db, "CREATE TABLE children(parent_id INTEGER NOT NULL REFERENCES parents(id) "
                      "DEFERRABLE INITIALLY DEFERRED)");
    db->begin(true);
    // Parent 42 does not exist, so the commit that follows must throw sql::Error.
    sql::execute(*db, "INSERT INTO children(parent_id) VALUES (?)", 42);
    EXPECT_THROW(db->commit(), sql::Error);
    // After the failed commit the connection must still be usable, and must accept a new
    // transaction without reporting one already open.
    EXPECT_TRUE(db->usable());
    db->begin(true);
    sql::execute(*db, "INSERT INTO parents(id) VALUES (?)", 7);
    sql::execute(*db, "INSERT INTO children(parent_id) VALUES (?)", 7);
    db->commit();
    // One row with parent 7 shows the failed insert of 42 was rolled back and only the second
    // transaction was kept.
    EXPECT_EQ(sql::single(*db, "SELECT COUNT(*) FROM children"), 1);
    EXPECT_EQ(sql::single(*db, "SELECT SUM(parent_id) FROM children"), 7);
}

TEST_P(StoreTest, AttemptsAreCountedPerKeyAndOldRowsArePurged)
{
    auto accounts = open();
    const Id a = accounts->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    // Three failures for one key at 1000, 1100 and 1200, plus one for a second key at 1150.
    for (const std::int64_t at : {1000, 1100, 1200})
        accounts->addFailure("pair", "#1 203.0.113.7", at);
    accounts->addFailure("pair", "#1 198.51.100.20", 1150);
    // Counting from 1000 finds 2 failures, the first at 1100, so a failure stamped exactly at the
    // cutoff is not counted.
    const auto seen = accounts->failures("pair", "#1 203.0.113.7", 1000);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.first, 1100);
    EXPECT_EQ(seen.last, 1200);
    // Failures are kept apart by kind, so the same key under "address" counts nothing.
    EXPECT_EQ(accounts->failures("address", "#1 203.0.113.7", 0).count, 0);
    // Clearing removes only that kind and key; the other key's failure at 1150 survives.
    accounts->clearFailures("pair", "#1 203.0.113.7");
    EXPECT_EQ(accounts->failures("pair", "#1 203.0.113.7", 0).count, 0);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 1);

    accounts->addSession("expired", a, 5000);
    accounts->addSession("live", a, 9000);
    // A session whose expiry equals the purge time is purged. Once removed it is gone even when
    // asked about at time 0, before its expiry.
    EXPECT_EQ(accounts->purgeExpired(5000), 1);
    EXPECT_FALSE(accounts->sessionAccount("expired", 0));
    EXPECT_EQ(accounts->sessionAccount("live", 0), a);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 1); // a day is kept
    // The second purge falls one second more than a day after the failure at 1150, which removes
    // it.
    EXPECT_EQ(accounts->purgeExpired(1150 + 24 * 3600 + 1), 1);
    EXPECT_EQ(accounts->failures("pair", "#1 198.51.100.20", 0).count, 0);
}

// One row of the billing table, with all times given as offsets from the call's start so that the
// table stays short.
struct BillCase
{
    const char *what;
    int slots;                                      // minutes decided before
    // An empty value means that side was never seen, as with an astrologer who is offline.
    std::optional<std::int64_t> seeker, astrologer; // last seen, seconds after the start
    std::optional<Party> caller;
    std::int64_t at; // seconds after the start
    Paise balance;
    // A default-constructed Bill, written {}, expects nothing new to be billed and no end.
    Bill expected;
};

class Billing : public testing::TestWithParam<BillCase>
{
};

TEST_P(Billing, BillsEachMinuteBothSidesAreThereForWhileTheMoneyLasts)
{
    const auto &c = GetParam();
    constexpr std::int64_t kStart = 1000;
    // Moves the case's relative times onto the absolute start of 1000, leaving an unseen side
    // empty.
    auto shifted = [](std::optional<std::int64_t> t) {
        return t ? std::optional<std::int64_t>(kStart + *t) : std::nullopt;
    };
    // Rate 1000 with 30 percent commission makes every billed minute cost 1000 and earn 700, so
    // each expected cost and earning is 1000 or 700 times the minutes billed.
    const auto bill =
        billDue({.startedAt = kStart, .slots = c.slots, .rate = 1000, .commissionPercent = 30},
                {shifted(c.seeker), shifted(c.astrologer)}, c.caller, c.balance, kStart + c.at);
    EXPECT_EQ(bill.slots, c.expected.slots) << c.what;
    EXPECT_EQ(bill.minutes, c.expected.minutes) << c.what;
    EXPECT_EQ(bill.cost, c.expected.cost) << c.what;
    EXPECT_EQ(bill.earning, c.expected.earning) << c.what;
    EXPECT_EQ(bill.ends, c.expected.ends) << c.what;
    // endsAt matters only when the bill ends the consultation, so it is checked only then.
    if (c.expected.ends) {
        EXPECT_EQ(bill.endsAt, kStart + c.expected.endsAt) << c.what;
    }
}

// Short names that keep the table rows on a line.
constexpr auto kSeeker = Party::Seeker;
constexpr auto kGuru = Party::Astrologer;

// A few traced rows follow. With seeker at 10 and astrologer at 170, at 250 the slots at 60, 120,
// 180 and 240 are decided, but only 60 and 120 are billed, since they begin before 10 + 120. With
// 2500 paise, of the four slots decided at 299 only two are paid for, and the bill ends at 180,
// the first slot it cannot pay for. With 999 paise the minute starting at 60 cannot be paid for,
// so the bill ends there.
INSTANTIATE_TEST_SUITE_P(
    Minutes, Billing,
    testing::Values(
        BillCase{"the first minute starts with the call",
                 0,
                 0,
                 0,
                 kSeeker,
                 0,
                 5000,
                 {1, 1, 1000, 700, false, 0}},
        BillCase{"59 s is still the first minute", 1, 0, 0, kSeeker, 59, 5000, {}},
        BillCase{
            "60 s starts the second", 1, 30, 30, kSeeker, 60, 5000, {1, 1, 1000, 700, false, 0}},
        BillCase{
            "both there between calls", 1, 50, 55, kGuru, 170, 5000, {2, 2, 2000, 1400, false, 0}},
        BillCase{"no minute begins two minutes after the seeker's last call",
                 1,
                 10,
                 170,
                 kGuru,
                 250,
                 5000,
                 {4, 2, 2000, 1400, false, 0}},
        BillCase{"nor after the astrologer's",
                 1,
                 200,
                 10,
                 kSeeker,
                 250,
                 5000,
                 {4, 2, 2000, 1400, false, 0}},
        BillCase{"an offline astrologer is never there",
                 1,
                 200,
                 std::nullopt,
                 kSeeker,
                 250,
                 5000,
                 {4, 0, 0, 0, false, 0}},
        BillCase{"the caller's return bills the minute that begins with it",
                 3,
                 40,
                 170,
                 kSeeker,
                 180,
                 5000,
                 {1, 1, 1000, 700, false, 0}},
        BillCase{"but not when the other side is away",
                 3,
                 40,
                 40,
                 kSeeker,
                 180,
                 5000,
                 {1, 0, 0, 0, false, 0}},
        BillCase{"the seeker gone five minutes ends it",
                 1,
                 10,
                 400,
                 kGuru,
                 900,
                 5000,
                 {5, 2, 2000, 1400, true, 310}},
        BillCase{"money for two of four",
                 1,
                 250,
                 250,
                 kSeeker,
                 299,
                 2500,
                 {4, 2, 2000, 1400, true, 180}},
        BillCase{"nothing left", 1, 50, 50, kSeeker, 60, 999, {1, 0, 0, 0, true, 60}},
        BillCase{"a clock set back bills nothing new", 1, 0, 0, kSeeker, -500, 5000, {}}));

TEST(Billing, AllowedMinutesCountWhatTheBalanceStillBuys)
{
    // Three minutes already decided plus 2500 / 1000 = 2 more that the balance still buys gives 5.
    // With an empty balance the count stays at 3, and a rate of 0 gives no count at all.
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
    // The admin's record sets the name Acharya, the skills Vedic and the rate 1250; the switch and
    // the texts below must leave the name and the rate alone.
    accounts->saveAstrologer({.account = guru, .name = "Acharya", .skills = "Vedic", .rate = 1250});
    accounts->setOnline(guru, true, 0);
    // The third text replaces the skills, which turn from Vedic to KP, while the name and the rate
    // stay as the admin saved them.
    accounts->setProfileTexts(guru, "Twenty years.", "Hindi, Tamil", "KP");
    const auto profile = accounts->astrologer(guru);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->online);
    EXPECT_EQ(profile->bio, "Twenty years.");
    EXPECT_EQ(profile->languages, "Hindi, Tamil");
    EXPECT_EQ(profile->skills, "KP");
    EXPECT_EQ(profile->name, "Acharya");
    EXPECT_EQ(profile->rate, 1250);
    accounts->setOnline(guru, false, 0);
    // The only astrologer in this database is guru, so index 0 is theirs.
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
    // A rate of 1001 makes the commission round: 70 percent of 1001 is 700.7, and 700 is kept for
    // each minute.
    accounts->saveAstrologer({.account = guru, .name = "Guru", .rate = 1001});
    constexpr std::int64_t kStart = 86400 * 10;
    accounts->setOnline(guru, true, kStart);
    accounts->credit(seeker, 10000, "topup", "", 0);
    // The consultation starts at kStart with the astrologer online, so its first minute is billed
    // at the start.
    const auto id = accounts->startConsult(seeker, guru, "", 30, kStart);
    accounts->postMessage(id, seeker, store::Party::Seeker, "one", 0, kStart + 1);
    accounts->postMessage(id, seeker, store::Party::Seeker, "two", 0, kStart + 2);

    // Two messages from the seeker that the astrologer has not yet read show up as the unread
    // count, and the later one, "two", as the last message.
    auto waiting = accounts->consultsOf(guru, store::Party::Astrologer, kStart + 3);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].unread, 2);
    ASSERT_TRUE(waiting[0].last);
    EXPECT_EQ(waiting[0].last->text, "two");
    EXPECT_EQ(waiting[0].customer, "Seeker");

    accounts->consult(id, guru, store::Party::Astrologer, 0, kStart + 4); // reading marks read
    // Ending at kStart + 61 bills the minutes begun at 0 and 60 s: 2 minutes, 2002 paise in all.
    accounts->endConsult(id, guru, store::Party::Astrologer, 0, kStart + 61);
    EXPECT_EQ(accounts->consultsOf(guru, store::Party::Astrologer, kStart + 62)[0].unread, 0);

    // kStart + 30 is taken as the beginning of the day; the first minute was billed at kStart,
    // before it, so only the second minute counts toward today.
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
    accounts->setOnline(guru, true, 0);
    accounts->credit(seeker, 100000, "topup", "", 0);
    // First minute billed at 0. The calls at 100 bill the minute begun at 60, and those at 200
    // bill the minutes at 120 and 180, leaving only the minute at 240 undecided.
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);
    // Both sides call now and then; the fifth minute is left for the racers.
    for (const std::int64_t at : {100, 200}) {
        accounts->consult(id, seeker, Party::Seeker, 0, at);
        accounts->consult(id, guru, Party::Astrologer, 0, at);
    }

    auto other = open();
    std::vector<std::thread> pollers;
    for (int i = 0; i < 8; ++i)
        pollers.emplace_back([&, i] {
            // Odd threads use the first store and even ones a second store on the same database,
            // so the race runs across engines as well as across threads.
            auto &side = i % 2 ? *accounts : *other;
            // Every instant here lies in the fifth minute.
            side.consult(id, seeker, Party::Seeker, 0, 299);
            if (i % 4 == 0)
                side.consultsOf(guru, Party::Astrologer, 298);
            // Ends come from alternating sides at 290 to 297; all of them, and the polls at 298
            // and 299, fall in the fifth minute, so that minute must be billed exactly once.
            side.endConsult(id, i % 2 ? seeker : guru, i % 2 ? Party::Seeker : Party::Astrologer, 0,
                            290 + i);
        });
    for (auto &poller : pollers)
        poller.join();

    // A read long after the end returns the final record, which must show five minutes and 5000
    // paise charged once.
    const auto ended = accounts->consult(id, seeker, Party::Seeker, 0, 10000).consult;
    EXPECT_EQ(ended.state, "ended");
    EXPECT_EQ(ended.minutes, 5);
    EXPECT_EQ(ended.cost, 5000);
    EXPECT_EQ(accounts->balance(seeker), 100000 - 5000);
    // The top-up, the first minute at the start, the second, the third and fourth at 200 s,
    // and the fifth once.
    EXPECT_EQ(accounts->ledger(seeker).size(), 5u);
    EXPECT_EQ(accounts->earnings(guru, 0).gross, 5000);
}

} // namespace

namespace {

// Two accounts, the second an astrologer at ₹10 a minute, and a full wallet for the first.
struct Pair
{
    Id seeker = 0;
    Id guru = 0;
};

// Creates a seeker and an astrologer at 1000 paise a minute and credits the seeker 100000 paise;
// the astrologer is left offline, for each test to switch on as it needs.
Pair seekerAndAstrologer(Store &accounts)
{
    Pair pair;
    pair.seeker =
        accounts.createAccount({.name = "Seeker", .email = "s@x.in", .passwordHash = "-"}, 0);
    pair.guru = accounts.createAccount({.name = "Guru", .email = "g@x.in", .passwordHash = "-"}, 0);
    accounts.saveAstrologer({.account = pair.guru, .name = "Guru", .rate = 1000});
    accounts.credit(pair.seeker, 100000, "topup", "", 0);
    return pair;
}

// The seeker sends one message and closes the app; the astrologer's console keeps calling.
TEST_P(StoreTest, ASeekerWhoLeftIsBilledAtMostTwoMinutesAfterTheirLastCall)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    accounts->setOnline(guru, true, 0);
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);
    accounts->postMessage(id, seeker, Party::Seeker, "Namaste", 0, 20);
    // Only the console keeps calling, every 5 s up to 1200; the seeker's last call is the message
    // at 20.
    for (std::int64_t t = 25; t <= 1200; t += 5)
        accounts->consultsOf(guru, Party::Astrologer, t);

    const auto c = accounts->consult(id, guru, Party::Astrologer, 0, 1205).consult;
    EXPECT_EQ(c.state, "ended"); // five minutes after the seeker's last call
    // The end is five minutes after the seeker's last call, 20 + 300 = 320, not the time of the
    // call that finds it ended.
    EXPECT_EQ(c.endedAt, 20 + 300);
    // The minute at 180 is not billed because it begins after 20 + 120 = 140.
    EXPECT_EQ(c.minutes, 3); // the one begun at the start, and those at 60 s and 120 s
    EXPECT_EQ(accounts->balance(seeker), 100000 - 3000);
    EXPECT_EQ(accounts->earnings(guru, 0).minutes, 3);
}

TEST_P(StoreTest, GoingOfflineMidChatStopsTheBillAtOnceAndComingBackResumesIt)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    accounts->setOnline(guru, true, 0);
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);
    // Both sides call every 3 s within [from, to), keeping each one seen at most 3 s ago.
    auto bothCall = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = from; t < to; t += 3) {
            accounts->consult(id, seeker, Party::Seeker, 0, t);
            accounts->consult(id, guru, Party::Astrologer, 0, t);
        }
    };
    bothCall(3, 150);
    accounts->setOnline(guru, false, 150);
    const auto paused = accounts->consult(id, seeker, Party::Seeker, 0, 151).consult;
    // Going offline at 150 stops billing at once: only the minutes begun at 0, 60 and 120 are
    // charged, even though the seeker is still calling.
    EXPECT_EQ(paused.minutes, 3); // begun at 0, 60 and 120 s
    EXPECT_FALSE(paused.astrologerThere);
    EXPECT_TRUE(paused.seekerThere);

    // The console still open, the chat too: an offline astrologer is not there.
    bothCall(153, 600);
    // The minutes at 180 through 600 are all decided while the astrologer is offline, so none is
    // billed, even with both sides still calling.
    EXPECT_EQ(accounts->consult(id, seeker, Party::Seeker, 0, 600).consult.minutes, 3);
    EXPECT_EQ(accounts->balance(seeker), 100000 - 3000);

    accounts->setOnline(guru, true, 601);
    // Back online at 601; the minute at 660 finds both there and is billed, bringing the total to
    // 4.
    bothCall(602, 700); // the minute begun at 660 s, with both back
    const auto resumed = accounts->consult(id, seeker, Party::Seeker, 0, 700).consult;
    EXPECT_EQ(resumed.minutes, 4);
    EXPECT_TRUE(resumed.astrologerThere);
    EXPECT_EQ(resumed.state, "active");
}

TEST_P(StoreTest, AnAnswerDaysLaterFindsTheWaitEndedUnbilled)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    // The astrologer is offline at the start, so the consultation waits instead of billing.
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);
    accounts->postMessage(id, seeker, Party::Seeker, "Will I move abroad?", 0, 10);
    constexpr std::int64_t kTwoDays = 2 * 86400;
    accounts->setOnline(guru, true, kTwoDays);
    accounts->consultsOf(guru, Party::Astrologer, kTwoDays + 1);
    // By two days later the wait has already ended, so the answer is refused.
    EXPECT_THROW(accounts->postMessage(id, guru, Party::Astrologer, "Yes", 0, kTwoDays + 5),
                 StoreRefusal);
    const auto c = accounts->consult(id, seeker, Party::Seeker, 0, kTwoDays + 10).consult;
    EXPECT_EQ(c.state, "ended");
    // The wait ends a day after the seeker's last message at 10, with no minute billed and the
    // balance untouched.
    EXPECT_EQ(c.endedAt, 10 + 86400); // a day after the last message
    EXPECT_EQ(c.minutes, 0);
    EXPECT_EQ(accounts->balance(seeker), 100000);
}

// Leave a message: answers while the other side is away cost nothing; the first moment both
// are there after the astrologer's answer makes it a chat billed by the minute.
TEST_P(StoreTest, ALeftMessageBecomesABilledChatOnlyWhenBothAreThere)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    constexpr std::int64_t kHour = 3600;
    const auto id = accounts->startConsult(seeker, guru, "", 30, 0);
    // With the astrologer offline, the new consultation stays waiting.
    EXPECT_EQ(accounts->consult(id, seeker, Party::Seeker, 0, 1).consult.state, "waiting");
    accounts->postMessage(id, seeker, Party::Seeker, "Will I move abroad?", 0, 5);

    // Twenty hours later the astrologer, online, answers; the seeker is away.
    accounts->setOnline(guru, true, 20 * kHour);
    const auto answered =
        accounts->postMessage(id, guru, Party::Astrologer, "Yes, in 2026.", 0, 20 * kHour + 10);
    // The seeker was last seen at 5, so the answer does not start a billed chat.
    EXPECT_EQ(answered.consult.state, "waiting");
    EXPECT_FALSE(answered.consult.seekerThere);
    for (std::int64_t t = 20 * kHour + 15; t < 20 * kHour + 600; t += 5)
        accounts->consultsOf(guru, Party::Astrologer, t);

    // The seeker reads it two hours later, the astrologer gone: still free.
    const auto read = accounts->consult(id, seeker, Party::Seeker, 0, 22 * kHour);
    EXPECT_EQ(read.consult.state, "waiting");
    EXPECT_FALSE(read.consult.astrologerThere);
    EXPECT_EQ(read.messages.size(), 2u);
    accounts->postMessage(id, seeker, Party::Seeker, "Thank you!", 0, 22 * kHour + 3);

    // The console's switch lapsed; back online, the console's call while the seeker's chat is
    // open makes it live.
    EXPECT_FALSE(isOnline(*accounts->astrologer(guru), 22 * kHour + 29));
    accounts->setOnline(guru, true, 22 * kHour + 30);
    accounts->consultsOf(guru, Party::Astrologer, 22 * kHour + 31);
    const auto live = accounts->consult(id, seeker, Party::Seeker, 0, 22 * kHour + 33).consult;
    EXPECT_EQ(live.state, "active");
    // The chat goes live at the console's call at 22 h + 31, the first moment both sides are
    // there, and billing counts from that moment rather than from the consultation's creation.
    EXPECT_EQ(live.startedAt, 22 * kHour + 31);
    EXPECT_EQ(live.minutes, 1);
    accounts->consult(id, guru, Party::Astrologer, 0, 22 * kHour + 60);
    const auto ended = accounts->endConsult(id, seeker, Party::Seeker, 0, 22 * kHour + 100);
    // The end at 22 h + 100 is past 22 h + 31 + 60, so a second minute is billed: 2000 paise in
    // all.
    EXPECT_EQ(ended.consult.minutes, 2);
    EXPECT_EQ(accounts->balance(seeker), 100000 - 2000);
}

TEST_P(StoreTest, TheOnlineSwitchLapsesTwoMinutesAfterTheConsolesLastCall)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    accounts->setOnline(guru, true, 1000);
    // Turning the switch on at 1000 keeps it on through 1119 and off from 1120, 120 s later.
    EXPECT_TRUE(isOnline(*accounts->astrologer(guru), 1119));
    EXPECT_FALSE(isOnline(*accounts->astrologer(guru), 1120));
    accounts->consultsOf(guru, Party::Astrologer, 1100);
    // A console call at 1100 moves the lapse to 1220.
    EXPECT_TRUE(isOnline(*accounts->astrologer(guru), 1219));

    // A console that stopped calling finds its switch off; a chat started meanwhile waits.
    const auto id = accounts->startConsult(seeker, guru, "", 30, 1300);
    EXPECT_EQ(accounts->consult(id, seeker, Party::Seeker, 0, 1300).consult.state, "waiting");
    // The console calling again at 1400, after the lapse, does not turn the switch back on, and
    // the chat started at 1300 has billed nothing.
    accounts->consultsOf(guru, Party::Astrologer, 1400);
    EXPECT_FALSE(accounts->astrologer(guru)->online);
    EXPECT_EQ(accounts->balance(seeker), 100000);
}

// One key, many racing calls: one purchase, and every call gets the first one's result.
TEST_P(StoreTest, APurchaseKeyPaysOnceHoweverTheCallsRace)
{
    auto accounts = open();
    const auto [seeker, guru] = seekerAndAstrologer(*accounts);
    accounts->setOnline(guru, true, 0);
    const Order person{
        .person = "{}", .name = "A", .dob = "1990-05-17", .tob = "08:30", .city = "Delhi"};
    constexpr int kRacers = 8;
    std::vector<Id> orders(kRacers), consults(kRacers);
    std::vector<std::string> payments(kRacers);
    std::vector<Paise> balances(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i)
        racers.emplace_back([&, i] {
            const RequestKey buy{.key = "buy-1", .fingerprint = "b"};
            const RequestKey topup{.key = "topup-1", .fingerprint = "t"};
            const RequestKey page{.key = "page-1", .fingerprint = "p"};
            const RequestKey start{.key = "start-1", .fingerprint = "s"};
            orders[i] = accounts->buyReport(seeker, 4, person, 1, &buy).order.id;
            // Each racer calls credit only after its own purchase returns, and starts its
            // consultation only after the credit, so the balance kept for the key is taken after
            // the purchase and before any minute is billed.
            balances[i] = accounts->credit(seeker, 5000, "topup", "", 2, &topup);
            payments[i] = accounts
                              ->openPayment({.id = "pay" + std::to_string(i),
                                             .account = seeker,
                                             .amount = 100,
                                             .expiresAt = 100},
                                            3, &page)
                              .id;
            consults[i] = accounts->startConsult(seeker, guru, "", 30, 4, &start);
        });
    for (auto &racer : racers)
        racer.join();
    for (int i = 1; i < kRacers; ++i) {
        EXPECT_EQ(orders[i], orders[0]);
        EXPECT_EQ(balances[i], balances[0]);
        EXPECT_EQ(payments[i], payments[0]);
        EXPECT_EQ(consults[i], consults[0]);
    }
    EXPECT_EQ(accounts->orders(seeker).size(), 1u);
    // Offer 4 charged 19900 once, and the top-up added 5000 once.
    EXPECT_EQ(balances[0], 100000 - 19900 + 5000);
    EXPECT_EQ(accounts->consultsOf(seeker, Party::Seeker, 5).size(), 1u);
    int openPayments = 0;
    for (int i = 0; i < kRacers; ++i)
        openPayments += accounts->payment("pay" + std::to_string(i)).has_value();
    EXPECT_EQ(openPayments, 1);
    // The first minute of the one consultation, and nothing more.
    EXPECT_EQ(accounts->balance(seeker), 100000 - 19900 + 5000 - 1000);

    // The key with another request is refused; another account has keys of its own.
    const RequestKey other{.key = "buy-1", .fingerprint = "another body"};
    try {
        accounts->buyReport(seeker, 4, person, 5, &other);
        ADD_FAILURE() << "a reused key was taken";
    } catch (const StoreRefusal &refusal) {
        EXPECT_EQ(refusal.kind(), Refusal::KeyReused);
    }
    // The purchase key does not store an answer of its own: keptAnswer is empty until keepAnswer
    // is called, and the first answer kept stays in place of later ones.
    EXPECT_EQ(accounts->keptAnswer(seeker, {.key = "buy-1", .fingerprint = "b"}), std::nullopt);
    accounts->keepAnswer(seeker, "buy-1", "first");
    accounts->keepAnswer(seeker, "buy-1", "second");
    EXPECT_EQ(accounts->keptAnswer(seeker, {.key = "buy-1", .fingerprint = "b"}), "first");
    accounts->credit(guru, 20000, "topup", "", 6);
    const RequestKey same{.key = "buy-1", .fingerprint = "b"};
    // Keys belong to one account: the astrologer's same key and fingerprint makes a new order and
    // is charged 19900.
    EXPECT_NE(accounts->buyReport(guru, 4, person, 7, &same).order.id, orders[0]);
    EXPECT_EQ(accounts->balance(guru), 20000 - 19900);
}

} // namespace
