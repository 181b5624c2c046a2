// The account store's logic on a SQL database, whichever backend gives the connections.
// Lock order, which keeps PostgreSQL's row locks free of deadlocks: the accounts table (new
// accounts), then consultations by falling id, then payments, then accounts by rising id,
// then astrologers.
#include "store/billing.h"
#include "store/schema.h"
#include "store/sql_db.h"
#include "store/store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace store {
namespace {

using sql::Connection;
using sql::execute;
using sql::single;
using sql::Statement;

// Per engine: a fleet of engines shares the server's max_connections (100 by default).
constexpr std::size_t kPostgresConnections = 8;
constexpr std::size_t kMessagesPerAnswer = 500;
constexpr std::int64_t kFailureMemorySeconds = 24 * 3600;
// A caller waits this long for a free connection.
constexpr auto kPoolWait = std::chrono::seconds(5);

std::optional<std::string> orNull(const std::string &text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

const char *senderWord(Party party)
{
    return party == Party::Seeker ? "user" : "astro";
}

Paise balanceOf(Connection &db, Id account)
{
    return single(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = ?", account)
        .value_or(0);
}

// Inside a write transaction: the account's money waits for this transaction from here on.
void lockAccount(Connection &db, Id account)
{
    single(db, "SELECT id FROM accounts WHERE id = ?" + db.lockClause("accounts"), account);
}

Id addLedgerRow(Connection &db, Id account, const std::string &kind, const std::string &ref,
                Paise amount, std::int64_t now)
{
    return single(db,
                  "INSERT INTO ledger(account_id, kind, ref, amount, at) VALUES (?, ?, ?, ?, ?) "
                  "RETURNING id",
                  account, kind, ref, amount, now)
        .value_or(0);
}

// What a key bought before, read under the account's lock (which orders every purchase of
// the account, so a racing twin finds the first one's row); KeyReused for another request.
struct KeptRequest
{
    std::string ref;
    std::optional<Paise> balance;
};

std::optional<KeptRequest> keptIn(Connection &db, Id account, const RequestKey &key)
{
    Statement row(db, "SELECT fingerprint, ref, balance FROM request_keys "
                      "WHERE account_id = ? AND key = ?");
    row.bind(account).bind(key.key);
    if (!row.step())
        return std::nullopt;
    if (row.text(0) != key.fingerprint)
        throw StoreRefusal(Refusal::KeyReused,
                           "This Idempotency-Key was already used for another request.");
    KeptRequest kept{.ref = row.text(1)};
    if (!row.isNull(2))
        kept.balance = row.integer(2);
    while (row.step()) {
    }
    return kept;
}

void recordKey(Connection &db, Id account, const RequestKey &key, const char *kind,
               const std::string &ref, std::optional<Paise> balance, std::int64_t now)
{
    execute(db,
            "INSERT INTO request_keys(account_id, key, fingerprint, kind, ref, balance, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            account, key.key, key.fingerprint, kind, ref, balance, now);
}

constexpr const char *kAstrologerColumns =
    "account_id, name, photo, bio, skills, languages, experience, rate, online, rating_sum, "
    "reviews, seen_at";

std::optional<std::int64_t> optionalInteger(const Statement &row, int column)
{
    return row.isNull(column) ? std::nullopt : std::optional<std::int64_t>(row.integer(column));
}

AstrologerProfile readAstrologer(const Statement &row)
{
    return {.account = row.integer(0),
            .name = row.text(1),
            .photo = row.text(2),
            .bio = row.text(3),
            .skills = row.text(4),
            .languages = row.text(5),
            .experience = static_cast<int>(row.integer(6)),
            .rate = row.integer(7),
            .online = row.integer(8) != 0,
            .ratingSum = static_cast<int>(row.integer(9)),
            .reviews = static_cast<int>(row.integer(10)),
            .seenAt = optionalInteger(row, 11)};
}

constexpr const char *kConsultSelect =
    "SELECT c.id, c.seeker_id, s.name, c.astrologer_id, a.name, a.photo, c.state, "
    "c.seeker_details, c.rate, c.commission_percent, c.minutes, c.cost, c.earning, c.rating, "
    "c.review, c.created_at, c.started_at, c.ended_at, c.astrologer_last_read, c.slots, "
    "c.seeker_seen_at, c.astrologer_seen_at, a.online "
    "FROM consults c JOIN accounts s ON s.id = c.seeker_id "
    "JOIN astrologers a ON a.account_id = c.astrologer_id ";

Consult readConsult(const Statement &row)
{
    Consult c{.id = row.integer(0),
              .seeker = row.integer(1),
              .customer = row.text(2),
              .astrologer = row.integer(3),
              .astrologerName = row.text(4),
              .astrologerPhoto = row.text(5),
              .state = row.text(6),
              .seekerDetails = row.text(7),
              .rate = row.integer(8),
              .commissionPercent = static_cast<int>(row.integer(9)),
              .minutes = static_cast<int>(row.integer(10)),
              .cost = row.integer(11),
              .earning = row.integer(12),
              .review = row.text(14),
              .createdAt = row.integer(15),
              .startedAt = optionalInteger(row, 16),
              .endedAt = optionalInteger(row, 17),
              .astrologerLastRead = row.integer(18),
              .slots = static_cast<int>(row.integer(19)),
              .seekerSeenAt = optionalInteger(row, 20),
              .astrologerSeenAt = optionalInteger(row, 21),
              .astrologerOnline = row.integer(22) != 0};
    if (!row.isNull(13))
        c.rating = static_cast<int>(row.integer(13));
    return c;
}

// Locked against other writers when called in a write transaction.
std::optional<Consult> loadConsult(Connection &db, Id id)
{
    Statement row(db, std::string(kConsultSelect) + "WHERE c.id = ?" + db.lockClause("c"));
    row.bind(id);
    if (!row.step())
        return std::nullopt;
    return readConsult(row);
}

// The side whose call is being settled: there at "now", and marked seen. The astrologer
// counts only while online; `answering` is their message about to be posted.
struct Visit
{
    std::optional<Party> side;
    bool answering = false;
};

// Writes what settle may have changed.
void saveConsult(Connection &db, const Consult &c)
{
    execute(db,
            "UPDATE consults SET state = ?, started_at = ?, ended_at = ?, slots = ?, minutes = ?, "
            "cost = ?, earning = ?, seeker_seen_at = ?, astrologer_seen_at = ? WHERE id = ?",
            c.state, c.startedAt, c.endedAt, c.slots, c.minutes, c.cost, c.earning, c.seekerSeenAt,
            c.astrologerSeenAt, c.id);
}

// Bills what has come due by the rule in billing.h, ends what is over, then marks the calling
// side seen; inside the caller's write transaction.
void settle(Connection &db, Consult &c, std::int64_t now, Visit visit = {})
{
    if (c.state == "ended")
        return;
    const Presence seen{c.seekerSeenAt, c.astrologerOnline ? c.astrologerSeenAt : std::nullopt};
    if (c.state == "waiting") {
        // Messages left for each other cost nothing; once the astrologer has answered, the
        // first moment both are there starts the per-minute bill.
        Statement activity(db, "SELECT MAX(at), MAX(CASE WHEN sender = 'astro' THEN 1 ELSE 0 "
                               "END) FROM messages WHERE consult_id = ?");
        activity.bind(c.id);
        std::int64_t last = c.createdAt;
        bool answered = visit.answering;
        if (activity.step() && !activity.isNull(0)) {
            last = std::max(last, activity.integer(0));
            answered = answered || activity.integer(1) != 0;
        }
        if (now >= last + kWaitingLasts) {
            c.state = "ended";
            c.endedAt = last + kWaitingLasts;
        } else if (answered && bothThere(seen, visit.side, now)) {
            c.state = "active";
            c.startedAt = now;
            c.slots = 0;
        }
    }
    if (c.state == "active") {
        lockAccount(db, c.seeker);
        const auto bill = billDue({.startedAt = c.startedAt.value_or(c.createdAt),
                                   .slots = c.slots,
                                   .rate = c.rate,
                                   .commissionPercent = c.commissionPercent},
                                  seen, visit.side, balanceOf(db, c.seeker), now);
        if (bill.cost > 0) {
            addLedgerRow(db, c.seeker, "consult", c.astrologerName, -bill.cost, now);
            execute(db,
                    "INSERT INTO earnings(astrologer_id, consult_id, minutes, gross, amount, at) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    c.astrologer, c.id, bill.minutes, bill.cost, bill.earning, now);
        }
        c.slots += bill.slots;
        c.minutes += bill.minutes;
        c.cost += bill.cost;
        c.earning += bill.earning;
        if (bill.ends) {
            c.state = "ended";
            c.endedAt = bill.endsAt;
        }
    }
    if (c.state != "ended") {
        if (visit.side == Party::Seeker)
            c.seekerSeenAt = now;
        else if (visit.side == Party::Astrologer)
            c.astrologerSeenAt = now;
    }
    saveConsult(db, c);
}

// Who is there as the answer leaves: what the seeker's chat shows as "the astrologer went
// offline".
void notePresence(Consult &c, std::int64_t now)
{
    const bool open = c.state != "ended";
    c.seekerThere = open && isThere(c.seekerSeenAt, now);
    c.astrologerThere = open && c.astrologerOnline && isThere(c.astrologerSeenAt, now);
}

// Whether an astrologer's call counts as them being there: the switch is on and the console
// or a chat called within two minutes. Read before the consultations are settled.
bool astrologerIsOnline(Connection &db, Id astrologer, std::int64_t now)
{
    Statement row(db, "SELECT online, seen_at FROM astrologers WHERE account_id = ?");
    row.bind(astrologer);
    if (!row.step())
        return false;
    return isOnline({.online = row.integer(0) != 0, .seenAt = optionalInteger(row, 1)}, now);
}

// Records the astrologer's call: it keeps them online, or turns off a switch that a console
// which stopped calling left on. Takes the astrologer's row lock, so it comes last.
void recordAstrologerCall(Connection &db, Id astrologer, bool online, std::int64_t now)
{
    if (online)
        execute(db, "UPDATE astrologers SET seen_at = ? WHERE account_id = ?", now, astrologer);
    else
        execute(db, "UPDATE astrologers SET online = 0 WHERE account_id = ? AND online = 1",
                astrologer);
}

std::vector<Message> messagesAfter(Connection &db, Id consult, Id after)
{
    Statement rows(db, "SELECT id, sender, text, at FROM messages WHERE consult_id = ? AND id > ? "
                       "ORDER BY id LIMIT ?");
    rows.bind(consult).bind(after).bind(static_cast<std::int64_t>(kMessagesPerAnswer));
    std::vector<Message> messages;
    while (rows.step())
        messages.push_back({.id = rows.integer(0),
                            .sender = rows.text(1) == "user" ? Party::Seeker : Party::Astrologer,
                            .text = rows.text(2),
                            .at = rows.integer(3)});
    return messages;
}

class SqlStore final : public Store
{
public:
    using Connect = std::function<std::unique_ptr<Connection>()>;

    // queueWriters: the backend lets one writer in at a time anyway, so this process's
    // writers wait on a mutex rather than in the database's busy handler.
    SqlStore(Connect connect, std::size_t poolSize, bool queueWriters)
        : _connect(std::move(connect)), _poolSize(poolSize), _queueWriters(queueWriters)
    {
        Lease lease(*this);
        lease.db.migrate(kMigrations);
    }

    Id createAccount(const NewAccount &account, std::int64_t now) override
    {
        Write w(*this);
        w.db.lockTable("accounts"); // the check below spans two unique columns
        const auto taken = single(w.db,
                                  "SELECT id FROM accounts WHERE email = ? OR phone = ? "
                                  "OR email = ? OR phone = ?",
                                  orNull(account.email), orNull(account.phone),
                                  orNull(account.phone), orNull(account.email));
        if (taken)
            throw StoreRefusal(Refusal::Duplicate,
                               "An account with this email or phone number already exists.");
        const Id id = single(w.db,
                             "INSERT INTO accounts(name, email, phone, password_hash, created_at) "
                             "VALUES (?, ?, ?, ?, ?) RETURNING id",
                             account.name, orNull(account.email), orNull(account.phone),
                             account.passwordHash, now)
                          .value_or(0);
        w.commit();
        return id;
    }

    std::optional<Login> findLogin(const std::string &emailOrPhone) override
    {
        Read r(*this);
        Statement row(r.db, "SELECT id, password_hash FROM accounts WHERE email = ? OR phone = ? "
                            "ORDER BY id LIMIT 1");
        row.bind(emailOrPhone).bind(emailOrPhone);
        if (!row.step())
            return std::nullopt;
        return Login{.account = row.integer(0), .passwordHash = row.text(1)};
    }

    void addSession(const std::string &tokenHash, Id account, std::int64_t expiresAt) override
    {
        Write w(*this);
        execute(w.db, "INSERT INTO sessions(token_hash, account_id, expires_at) VALUES (?, ?, ?)",
                tokenHash, account, expiresAt);
        w.commit();
    }

    std::optional<Id> sessionAccount(const std::string &tokenHash, std::int64_t now) override
    {
        Read r(*this);
        return single(r.db,
                      "SELECT account_id FROM sessions WHERE token_hash = ? AND expires_at > ?",
                      tokenHash, now);
    }

    void removeSession(const std::string &tokenHash) override
    {
        Write w(*this);
        execute(w.db, "DELETE FROM sessions WHERE token_hash = ?", tokenHash);
        w.commit();
    }

    int purgeExpired(std::int64_t now) override
    {
        Write w(*this);
        const auto gone =
            single(w.db, "SELECT COUNT(*) FROM sessions WHERE expires_at <= ?", now).value_or(0);
        execute(w.db, "DELETE FROM sessions WHERE expires_at <= ?", now);
        execute(w.db, "DELETE FROM login_failures WHERE at < ?", now - kFailureMemorySeconds);
        w.commit();
        return static_cast<int>(gone);
    }

    Me me(Id account) override
    {
        Read r(*this);
        Statement row(r.db, "SELECT name, email, phone FROM accounts WHERE id = ?");
        row.bind(account);
        if (!row.step())
            throw StoreRefusal(Refusal::NotFound, "This account no longer exists.");
        Me me{.name = row.text(0),
              .email = row.text(1),
              .phone = row.text(2),
              .balance = balanceOf(r.db, account)};
        me.astrologer = astrologerIn(r.db, account);
        return me;
    }

    Attempts failures(const std::string &scope, const std::string &key, std::int64_t since) override
    {
        Read r(*this);
        Statement row(r.db, "SELECT COUNT(*), COALESCE(MIN(at), 0), COALESCE(MAX(at), 0) FROM "
                            "login_failures WHERE scope = ? AND key = ? AND at > ?");
        row.bind(scope).bind(key).bind(since);
        Attempts attempts;
        if (row.step())
            attempts = {.count = static_cast<int>(row.integer(0)),
                        .first = row.integer(1),
                        .last = row.integer(2)};
        return attempts;
    }

    void addFailure(const std::string &scope, const std::string &key, std::int64_t now) override
    {
        Write w(*this);
        execute(w.db, "INSERT INTO login_failures(scope, key, at) VALUES (?, ?, ?)", scope, key,
                now);
        // Counts look back minutes, not days: older rows only take space.
        execute(w.db, "DELETE FROM login_failures WHERE at < ?", now - kFailureMemorySeconds);
        w.commit();
    }

    void clearFailures(const std::string &scope, const std::string &key) override
    {
        Write w(*this);
        execute(w.db, "DELETE FROM login_failures WHERE scope = ? AND key = ?", scope, key);
        w.commit();
    }

    Paise balance(Id account) override
    {
        Read r(*this);
        return balanceOf(r.db, account);
    }

    std::vector<LedgerRow> ledger(Id account) override
    {
        Read r(*this);
        Statement rows(r.db, "SELECT kind, ref, amount, at FROM ledger WHERE account_id = ? "
                             "ORDER BY id DESC LIMIT 1000");
        rows.bind(account);
        std::vector<LedgerRow> ledger;
        while (rows.step())
            ledger.push_back({.kind = rows.text(0),
                              .ref = rows.text(1),
                              .amount = rows.integer(2),
                              .at = rows.integer(3)});
        return ledger;
    }

    Paise credit(Id account, Paise amount, const std::string &kind, const std::string &ref,
                 std::int64_t now, const RequestKey *key) override
    {
        Write w(*this);
        lockAccount(w.db, account);
        if (key)
            if (const auto kept = keptIn(w.db, account, *key))
                return kept->balance.value_or(0);
        const Id row = addLedgerRow(w.db, account, kind, ref, amount, now);
        const auto balance = balanceOf(w.db, account);
        if (key)
            recordKey(w.db, account, *key, "topup", std::to_string(row), balance, now);
        w.commit();
        return balance;
    }

    Paise debit(Id account, Paise amount, const std::string &kind, const std::string &ref,
                std::int64_t now) override
    {
        Write w(*this);
        lockAccount(w.db, account);
        const auto balance = balanceOf(w.db, account);
        if (balance < amount)
            throw StoreRefusal(Refusal::ShortOfMoney, "Your wallet balance is too low.");
        addLedgerRow(w.db, account, kind, ref, -amount, now);
        w.commit();
        return balance - amount;
    }

    Payment openPayment(const Payment &payment, std::int64_t now, const RequestKey *key) override
    {
        Write w(*this);
        if (key) {
            lockAccount(w.db, payment.account);
            if (const auto kept = keptIn(w.db, payment.account, *key)) {
                auto first = paymentIn(w.db, kept->ref, "");
                if (first)
                    return *first;
            }
        }
        execute(w.db,
                "INSERT INTO payments(id, account_id, amount, state, created_at, expires_at) "
                "VALUES (?, ?, ?, 'open', ?, ?)",
                payment.id, payment.account, payment.amount, now, payment.expiresAt);
        if (key)
            recordKey(w.db, payment.account, *key, "topup", payment.id, std::nullopt, now);
        w.commit();
        return payment;
    }

    std::optional<Payment> payment(const std::string &id) override
    {
        Read r(*this);
        return paymentIn(r.db, id, "");
    }

    PayOutcome completePayment(const std::string &id, std::int64_t now) override
    {
        Write w(*this);
        const auto found = paymentIn(w.db, id, w.db.lockClause("payments"));
        if (!found)
            return PayOutcome::Unknown;
        if (found->state == "paid")
            return PayOutcome::AlreadyPaid;
        if (found->state == "cancelled")
            return PayOutcome::Cancelled;
        if (found->expiresAt <= now)
            return PayOutcome::Expired;
        const Id row =
            addLedgerRow(w.db, found->account, "topup", "Test payment", found->amount, now);
        execute(w.db, "UPDATE payments SET state = 'paid', ledger_id = ? WHERE id = ?", row, id);
        w.commit();
        return PayOutcome::Credited;
    }

    bool cancelPayment(const std::string &id) override
    {
        Write w(*this);
        const bool cancelled = single(w.db,
                                      "UPDATE payments SET state = 'cancelled' "
                                      "WHERE id = ? AND state = 'open' RETURNING 1",
                                      id)
                                   .has_value();
        w.commit();
        return cancelled;
    }

    std::optional<Id> findAccount(const std::string &emailOrPhone) override
    {
        Read r(*this);
        return single(r.db, "SELECT id FROM accounts WHERE email = ? OR phone = ? ORDER BY id",
                      emailOrPhone, emailOrPhone);
    }

    void saveAstrologer(const AstrologerProfile &p) override
    {
        Write w(*this);
        execute(w.db,
                "INSERT INTO astrologers(account_id, name, photo, bio, skills, languages, "
                "experience, rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(account_id) DO UPDATE SET name = excluded.name, "
                "photo = excluded.photo, bio = excluded.bio, skills = excluded.skills, "
                "languages = excluded.languages, experience = excluded.experience, "
                "rate = excluded.rate",
                p.account, p.name, p.photo, p.bio, p.skills, p.languages, p.experience, p.rate);
        w.commit();
    }

    std::vector<AstrologerProfile> astrologers() override
    {
        Read r(*this);
        Statement rows(r.db, (std::string("SELECT ") + kAstrologerColumns +
                              " FROM astrologers ORDER BY online DESC, name, account_id")
                                 .c_str());
        std::vector<AstrologerProfile> list;
        while (rows.step())
            list.push_back(readAstrologer(rows));
        return list;
    }

    std::optional<AstrologerProfile> astrologer(Id id) override
    {
        Read r(*this);
        return astrologerIn(r.db, id);
    }

    void setOnline(Id astrologer, bool online, std::int64_t now) override
    {
        Write w(*this);
        if (!online) {
            // Billed up to now with the astrologer as last seen; from here on not there.
            auto running =
                lockConsults(w.db, "WHERE c.astrologer_id = ? AND c.state <> 'ended'", astrologer);
            for (auto &c : running) {
                settle(w.db, c, now);
                c.astrologerSeenAt.reset();
                saveConsult(w.db, c);
            }
        }
        execute(w.db, "UPDATE astrologers SET online = ?, seen_at = ? WHERE account_id = ?",
                online ? 1 : 0, now, astrologer);
        w.commit();
    }

    void setProfileTexts(Id astrologer, const std::string &bio, const std::string &languages,
                         const std::string &skills) override
    {
        Write w(*this);
        execute(w.db,
                "UPDATE astrologers SET bio = ?, languages = ?, skills = ? WHERE account_id = ?",
                bio, languages, skills, astrologer);
        w.commit();
    }

    std::vector<ReportOffer> reportOffers() override
    {
        Read r(*this);
        Statement rows(r.db, "SELECT id, kind, title, description, price FROM report_offers "
                             "ORDER BY id");
        std::vector<ReportOffer> offers;
        while (rows.step())
            offers.push_back(readOffer(rows));
        return offers;
    }

    Purchase buyReport(Id account, Id offer, const Order &details, std::int64_t now,
                       const RequestKey *key) override
    {
        Write w(*this);
        if (key) {
            lockAccount(w.db, account);
            if (const auto kept = keptIn(w.db, account, *key)) {
                Statement first(w.db, std::string(kOrderSelect) + "WHERE id = ?");
                first.bind(static_cast<std::int64_t>(std::stoll(kept->ref)));
                if (first.step())
                    return {.order = readOrder(first), .balance = kept->balance.value_or(0)};
            }
        }
        Statement row(w.db, "SELECT id, kind, title, description, price FROM report_offers "
                            "WHERE id = ?");
        row.bind(offer);
        if (!row.step())
            throw StoreRefusal(Refusal::NotFound, "There is no such report.");
        const auto found = readOffer(row);
        lockAccount(w.db, account);
        if (balanceOf(w.db, account) < found.price)
            throw StoreRefusal(Refusal::ShortOfMoney,
                               "Your wallet balance is too low for this report. Add money first.");
        const Id ledgerRow = addLedgerRow(w.db, account, "report", found.title, -found.price, now);
        Order order = details;
        order.id = single(w.db,
                          "INSERT INTO report_orders(account_id, offer_id, kind, title, person, "
                          "name, dob, tob, city, at, ledger_id) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                          account, offer, found.kind, found.title, details.person, details.name,
                          details.dob, details.tob, details.city, now, ledgerRow)
                       .value_or(0);
        order.account = account;
        order.offer = offer;
        order.kind = found.kind;
        order.title = found.title;
        order.at = now;
        const auto balance = balanceOf(w.db, account);
        if (key)
            recordKey(w.db, account, *key, "buy", std::to_string(order.id), balance, now);
        w.commit();
        return {.order = order, .balance = balance};
    }

    std::vector<Order> orders(Id account) override
    {
        Read r(*this);
        Statement rows(
            r.db, (std::string(kOrderSelect) + "WHERE account_id = ? ORDER BY id DESC").c_str());
        rows.bind(account);
        std::vector<Order> list;
        while (rows.step())
            list.push_back(readOrder(rows));
        return list;
    }

    std::optional<Order> order(Id id) override
    {
        Read r(*this);
        Statement row(r.db, (std::string(kOrderSelect) + "WHERE id = ?").c_str());
        row.bind(id);
        if (!row.step())
            return std::nullopt;
        return readOrder(row);
    }

    Id startConsult(Id seeker, Id astrologer, const std::string &seekerDetails,
                    int commissionPercent, std::int64_t now, const RequestKey *key) override
    {
        Write w(*this);
        const auto profile = astrologerIn(w.db, astrologer);
        if (!profile)
            throw StoreRefusal(Refusal::NotFound, "There is no such astrologer.");
        lockAccount(w.db, seeker);
        if (key)
            if (const auto kept = keptIn(w.db, seeker, *key))
                return static_cast<Id>(std::stoll(kept->ref));
        if (profile->rate > 0 && balanceOf(w.db, seeker) < profile->rate)
            throw StoreRefusal(Refusal::ShortOfMoney,
                               "Your balance does not cover one minute with this astrologer. "
                               "Add money to your wallet.");
        // With an online astrologer the chat is live at once, and the console's last call
        // counts as the astrologer being there; with an offline one it waits for an answer.
        const bool live = isOnline(*profile, now);
        const Id id =
            single(w.db,
                   "INSERT INTO consults(seeker_id, astrologer_id, state, seeker_details, rate, "
                   "commission_percent, created_at, started_at, seeker_seen_at, "
                   "astrologer_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                   seeker, astrologer, live ? "active" : "waiting", seekerDetails, profile->rate,
                   commissionPercent, now, live ? std::optional<std::int64_t>(now) : std::nullopt,
                   now, live ? profile->seenAt : std::nullopt)
                .value_or(0);
        if (key)
            recordKey(w.db, seeker, *key, "consult", std::to_string(id), std::nullopt, now);
        auto c = loadConsult(w.db, id);
        settle(w.db, *c, now, {.side = Party::Seeker});
        w.commit();
        return id;
    }

    ConsultAnswer consult(Id id, Id viewer, Party party, Id after, std::int64_t now) override
    {
        Write w(*this);
        auto c = partyConsult(w.db, id, viewer, party);
        const bool online = party == Party::Astrologer && astrologerIsOnline(w.db, viewer, now);
        settle(w.db, c, now, visitBy(party, online));
        auto answer = answerFor(w.db, c, party, after, now);
        if (party == Party::Astrologer)
            recordAstrologerCall(w.db, viewer, online, now);
        w.commit();
        return answer;
    }

    ConsultAnswer postMessage(Id id, Id viewer, Party party, const std::string &text, Id after,
                              std::int64_t now) override
    {
        Write w(*this);
        auto c = partyConsult(w.db, id, viewer, party);
        const bool online = party == Party::Astrologer && astrologerIsOnline(w.db, viewer, now);
        settle(w.db, c, now, visitBy(party, online));
        if (c.state == "ended") {
            w.commit(); // the bill that ended it stands
            throw StoreRefusal(Refusal::Ended, "This consultation has ended.");
        }
        // The astrologer's answer may make a waiting consultation live.
        if (c.state == "waiting" && party == Party::Astrologer)
            settle(w.db, c, now, {.side = visitBy(party, online).side, .answering = true});
        // The answer that started billing may have found no money for its first minute.
        if (c.state != "ended")
            execute(w.db, "INSERT INTO messages(consult_id, sender, text, at) VALUES (?, ?, ?, ?)",
                    c.id, senderWord(party), text, now);
        auto answer = answerFor(w.db, c, party, after, now);
        if (party == Party::Astrologer)
            recordAstrologerCall(w.db, viewer, online, now);
        w.commit();
        return answer;
    }

    ConsultAnswer endConsult(Id id, Id viewer, Party party, Id after, std::int64_t now) override
    {
        Write w(*this);
        auto c = partyConsult(w.db, id, viewer, party);
        const bool online = party == Party::Astrologer && astrologerIsOnline(w.db, viewer, now);
        settle(w.db, c, now, visitBy(party, online));
        if (c.state != "ended") {
            c.state = "ended";
            c.endedAt = now;
            saveConsult(w.db, c);
        }
        auto answer = answerFor(w.db, c, party, after, now);
        if (party == Party::Astrologer)
            recordAstrologerCall(w.db, viewer, online, now);
        w.commit();
        return answer;
    }

    ConsultAnswer rateConsult(Id id, Id seeker, int rating, const std::string &review,
                              std::int64_t now) override
    {
        Write w(*this);
        auto c = partyConsult(w.db, id, seeker, Party::Seeker);
        settle(w.db, c, now);
        if (c.state != "ended")
            throw StoreRefusal(Refusal::NotEnded, "End the consultation before rating it.");
        if (c.rating)
            throw StoreRefusal(Refusal::AlreadyRated, "You have already rated this consultation.");
        execute(w.db, "UPDATE consults SET rating = ?, review = ? WHERE id = ?", rating, review,
                c.id);
        execute(w.db,
                "UPDATE astrologers SET rating_sum = rating_sum + ?, reviews = reviews + 1 "
                "WHERE account_id = ?",
                rating, c.astrologer);
        c.rating = rating;
        c.review = review;
        auto answer = answerFor(w.db, c, Party::Seeker, 0, now);
        answer.messages.clear();
        w.commit();
        return answer;
    }

    std::vector<Consult> consultsOf(Id account, Party party, std::int64_t now) override
    {
        Write w(*this);
        // The console's list is the astrologer being there in each; the seeker's list is not
        // their chat.
        const bool online = party == Party::Astrologer && astrologerIsOnline(w.db, account, now);
        auto list = lockConsults(
            w.db, party == Party::Seeker ? "WHERE c.seeker_id = ?" : "WHERE c.astrologer_id = ?",
            account);
        for (auto &c : list)
            settle(w.db, c, now, party == Party::Astrologer ? visitBy(party, online) : Visit{});
        const auto balance = balanceOf(w.db, account);
        for (auto &c : list) {
            notePresence(c, now);
            c.seekerBalance = party == Party::Seeker ? balance : balanceOf(w.db, c.seeker);
            c.unread = static_cast<int>(
                single(w.db,
                       "SELECT COUNT(*) FROM messages WHERE consult_id = ? AND sender = 'user' "
                       "AND id > ?",
                       c.id, c.astrologerLastRead)
                    .value_or(0));
            Statement last(w.db, "SELECT id, sender, text, at FROM messages WHERE consult_id = ? "
                                 "ORDER BY id DESC LIMIT 1");
            last.bind(c.id);
            if (last.step())
                c.last =
                    Message{.id = last.integer(0),
                            .sender = last.text(1) == "user" ? Party::Seeker : Party::Astrologer,
                            .text = last.text(2),
                            .at = last.integer(3)};
        }
        if (party == Party::Astrologer)
            recordAstrologerCall(w.db, account, online, now);
        w.commit();
        return list;
    }

    Earnings earnings(Id astrologer, std::int64_t todayStart) override
    {
        Read r(*this);
        Earnings figures;
        Statement totals(r.db, "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(gross), 0), "
                               "COALESCE(SUM(minutes), 0), COALESCE(SUM(CASE WHEN at >= ? THEN "
                               "amount ELSE 0 END), 0) FROM earnings WHERE astrologer_id = ?");
        totals.bind(todayStart).bind(astrologer);
        if (totals.step()) {
            figures.earned = totals.integer(0);
            figures.gross = totals.integer(1);
            figures.minutes = static_cast<int>(totals.integer(2));
            figures.today = totals.integer(3);
        }
        figures.consults = static_cast<int>(
            single(r.db, "SELECT COUNT(*) FROM consults WHERE astrologer_id = ?", astrologer)
                .value_or(0));
        return figures;
    }

    std::optional<std::string> keptAnswer(Id account, const RequestKey &key) override
    {
        Read r(*this);
        if (!keptIn(r.db, account, key))
            return std::nullopt;
        Statement row(r.db, "SELECT answer FROM request_keys WHERE account_id = ? AND key = ?");
        row.bind(account).bind(key.key);
        if (!row.step() || row.isNull(0))
            return std::nullopt;
        return row.text(0);
    }

    void keepAnswer(Id account, const std::string &key, const std::string &answer) override
    {
        Write w(*this);
        execute(w.db,
                "UPDATE request_keys SET answer = ? WHERE account_id = ? AND key = ? "
                "AND answer IS NULL",
                answer, account, key);
        w.commit();
    }

private:
    // A connection borrowed from the pool for one call.
    struct Lease
    {
        SqlStore &store;
        bool probe = false;
        std::unique_ptr<Connection> link;
        Connection &db;
        explicit Lease(SqlStore &owner) : store(owner), link(owner.take(probe)), db(*link) {}
        ~Lease() { store.give(std::move(link), probe); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
    };
    // One transaction, rolled back unless committed.
    struct Transaction
    {
        Connection &db;
        bool open = true;
        Transaction(Connection &link, bool write) : db(link) { db.begin(write); }
        ~Transaction()
        {
            if (open)
                db.rollback();
        }
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit()
        {
            db.commit(); // when it throws, the destructor rolls back what a backend left open
            open = false;
        }
    };
    struct Read
    {
        Lease lease;
        Connection &db;
        Transaction transaction;
        explicit Read(SqlStore &owner) : lease(owner), db(lease.db), transaction(db, false) {}
    };
    struct Write
    {
        std::unique_lock<std::mutex> turn;
        Lease lease;
        Connection &db;
        Transaction transaction;
        explicit Write(SqlStore &owner)
            : turn(owner._queueWriters ? std::unique_lock(owner._writing)
                                       : std::unique_lock<std::mutex>()),
              lease(owner), db(lease.db), transaction(db, true)
        {
        }
        void commit() { transaction.commit(); }
    };

    // After a link failed, one caller at a time tries the database again while the others
    // are told "unavailable" at once: a frozen or unreachable server holds one engine worker,
    // not all of them, and the first call after it is back succeeds.
    std::unique_ptr<Connection> take(bool &probe)
    {
        std::unique_lock lock(_poolMutex);
        if (_suspect) {
            if (_probing)
                throw StoreUnavailable("the database failed a moment ago");
            _probing = probe = true;
        }
        try {
            if (!_poolFree.wait_for(lock, kPoolWait,
                                    [this] { return !_idle.empty() || _open < _poolSize; }))
                throw StoreUnavailable("every database connection is busy");
            if (!_idle.empty()) {
                auto link = std::move(_idle.back());
                _idle.pop_back();
                return link;
            }
            ++_open;
            lock.unlock();
            try {
                return _connect();
            } catch (const StoreUnavailable &) {
                lock.lock();
                --_open;
                _suspect = true;
                _poolFree.notify_one();
                throw;
            } catch (...) {
                lock.lock();
                --_open;
                _poolFree.notify_one();
                throw;
            }
        } catch (...) {
            if (!lock.owns_lock())
                lock.lock();
            if (probe)
                _probing = probe = false;
            throw;
        }
    }

    void give(std::unique_ptr<Connection> link, bool probe)
    {
        const bool keep = link->usable(); // a lost server link is dropped, the next call redials
        if (!keep)
            link.reset();
        std::scoped_lock lock(_poolMutex);
        if (keep) {
            _idle.push_back(std::move(link));
        } else {
            --_open;
        }
        // A link that came back whole clears the doubt; one that did not raises it.
        _suspect = !keep;
        if (probe)
            _probing = false;
        _poolFree.notify_one();
    }

    static std::optional<AstrologerProfile> astrologerIn(Connection &db, Id id)
    {
        Statement row(db, (std::string("SELECT ") + kAstrologerColumns +
                           " FROM astrologers WHERE account_id = ?")
                              .c_str());
        row.bind(id);
        if (!row.step())
            return std::nullopt;
        return readAstrologer(row);
    }

    static std::optional<Payment> paymentIn(Connection &db, const std::string &id,
                                            const std::string &lock)
    {
        Statement row(db, "SELECT id, account_id, amount, state, expires_at FROM payments "
                          "WHERE id = ?" +
                              lock);
        row.bind(id);
        if (!row.step())
            return std::nullopt;
        return Payment{.id = row.text(0),
                       .account = row.integer(1),
                       .amount = row.integer(2),
                       .state = row.text(3),
                       .expiresAt = row.integer(4)};
    }

    static ReportOffer readOffer(const Statement &row)
    {
        return {.id = row.integer(0),
                .kind = row.text(1),
                .title = row.text(2),
                .description = row.text(3),
                .price = row.integer(4)};
    }

    static constexpr const char *kOrderSelect =
        "SELECT id, account_id, offer_id, kind, title, person, name, dob, tob, city, at "
        "FROM report_orders ";

    static Order readOrder(const Statement &row)
    {
        return {.id = row.integer(0),
                .account = row.integer(1),
                .offer = row.integer(2),
                .kind = row.text(3),
                .title = row.text(4),
                .person = row.text(5),
                .name = row.text(6),
                .dob = row.text(7),
                .tob = row.text(8),
                .city = row.text(9),
                .at = row.integer(10)};
    }

    // The consultation when the viewer is its party of that side; NotFound to anyone else,
    // so another account cannot even learn that it exists.
    static Consult partyConsult(Connection &db, Id id, Id viewer, Party party)
    {
        auto c = loadConsult(db, id);
        if (!c || (party == Party::Seeker ? c->seeker : c->astrologer) != viewer)
            throw StoreRefusal(Refusal::NotFound, "There is no such consultation.");
        return *c;
    }

    static Visit visitBy(Party party, bool astrologerOnline)
    {
        if (party == Party::Astrologer && !astrologerOnline)
            return {};
        return {.side = party};
    }

    // The newest 200 consultations the condition picks, locked by falling id, and then the
    // accounts of the seekers whose bills may move, by rising id, before any bill.
    static std::vector<Consult> lockConsults(Connection &db, const std::string &where, Id owner)
    {
        Statement rows(db, std::string(kConsultSelect) + where + " ORDER BY c.id DESC LIMIT 200" +
                               db.lockClause("c"));
        rows.bind(owner);
        std::vector<Consult> list;
        std::set<Id> seekers;
        while (rows.step()) {
            list.push_back(readConsult(rows));
            if (list.back().state != "ended")
                seekers.insert(list.back().seeker);
        }
        for (const Id seeker : seekers)
            lockAccount(db, seeker);
        return list;
    }

    static ConsultAnswer answerFor(Connection &db, Consult &c, Party party, Id after,
                                   std::int64_t now)
    {
        notePresence(c, now);
        c.seekerBalance = balanceOf(db, c.seeker);
        ConsultAnswer answer{.consult = c, .messages = messagesAfter(db, c.id, after)};
        if (party == Party::Astrologer) {
            const auto last = single(db, "SELECT MAX(id) FROM messages WHERE consult_id = ?", c.id);
            if (last && *last > c.astrologerLastRead) {
                execute(db, "UPDATE consults SET astrologer_last_read = ? WHERE id = ?", *last,
                        c.id);
                answer.consult.astrologerLastRead = *last;
            }
        }
        return answer;
    }

    Connect _connect;
    std::size_t _poolSize;
    bool _queueWriters;
    std::mutex _writing;
    std::mutex _poolMutex;
    std::condition_variable _poolFree;
    std::vector<std::unique_ptr<Connection>> _idle;
    std::size_t _open = 0;
    bool _suspect = false; // the last link returned had failed, or a dial failed
    bool _probing = false; // while suspect: one caller is trying the database
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string &path)
{
    return std::make_unique<SqlStore>([path] { return sql::openSqlite(path); }, 4, true);
}

std::unique_ptr<Store> openPostgresStore(const std::string &url)
{
    // Several engines write at once here; the server's row locks order them.
    return std::make_unique<SqlStore>([url] { return sql::openPostgres(url); },
                                      kPostgresConnections, false);
}

bool isPostgresUrl(const std::string &database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

} // namespace store
