// The account store on its own: the wallet under concurrent debits, the billing rule, and
// migrations on an existing file.
#include "store/billing.h"
#include "store/sqlite_db.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace store;

std::string freshFile(const std::string &name)
{
    const auto folder = std::filesystem::path(testing::TempDir()) /
                        ("store-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return (folder / "accounts.sqlite3").string();
}

TEST(Wallet, ConcurrentDebitsNeverOverdrawAndTheLedgerSumsToTheBalance)
{
    const auto path = freshFile("debits");
    auto wallet = openSqliteStore(path);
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

    // A second store on the same file (another process, the admin command) sees the same.
    EXPECT_EQ(openSqliteStore(path)->balance(account), 2);
}

TEST(Wallet, APaymentCreditsOnceHoweverOftenItIsPaid)
{
    auto wallet = openSqliteStore(freshFile("payment"));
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

TEST(Store, ReopeningAnExistingFileKeepsItsDataAndVersion)
{
    const auto path = freshFile("reopen");
    {
        auto first = openSqliteStore(path);
        first->createAccount({.name = "A", .email = "a@x.in", .passwordHash = "-"}, 0);
    }
    auto again = openSqliteStore(path);
    EXPECT_TRUE(again->findAccount("a@x.in"));
    auto *db = sqlite::openConnection(path);
    EXPECT_EQ(sqlite::single(db, "PRAGMA user_version"), 1);
    EXPECT_EQ(sqlite::single(db, "SELECT COUNT(*) FROM report_offers"), 4);
    sqlite3_close(db);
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

// What the astrologer's console will read: unread counts, the last message and earnings.
TEST(Consults, TheAstrologerSeesUnreadMessagesAndEarnings)
{
    auto accounts = store::openSqliteStore(freshFile("console"));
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
