#pragma once
// The engine's account store: accounts, sessions, the wallet ledger, payments, astrologers,
// paid reports and consultations. Handlers speak only to this interface; SQLite is the
// backend for one engine, PostgreSQL for several. Money is integer paise everywhere inside;
// every operation that moves money is one transaction in the backend.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace store {

using Paise = std::int64_t;
using Id = std::int64_t;

// A request the store refuses for a reason the caller can tell the user.
enum class Refusal {
    Duplicate, // the e-mail or phone belongs to another account
    NotFound,  // unknown, or not visible to this account
    ShortOfMoney,
    Ended,    // the consultation is over
    NotEnded, // rating a consultation that still runs
    AlreadyRated,
    KeyReused, // an Idempotency-Key sent before with another request
};

class StoreRefusal : public std::runtime_error
{
public:
    StoreRefusal(Refusal kind, const std::string &detail) : std::runtime_error(detail), _kind(kind)
    {
    }
    Refusal kind() const { return _kind; }

private:
    Refusal _kind;
};

// The database cannot be reached, or did not answer within a few seconds; the request may
// be tried again later.
class StoreUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct NewAccount
{
    std::string name;
    std::string email; // empty when not given
    std::string phone; // empty when not given
    std::string passwordHash;
};

struct Login
{
    Id account = 0;
    std::string passwordHash;
};

struct AstrologerProfile
{
    Id account = 0; // the astrologer's id is the account's
    std::string name;
    std::string photo;
    std::string bio;
    std::string skills;
    std::string languages;
    int experience = 0;  // years
    Paise rate = 0;      // per minute
    bool online = false; // the switch; it counts only while seenAt is recent (isOnline)
    int ratingSum = 0;
    int reviews = 0;
    std::optional<std::int64_t> seenAt; // the console's or a chat's last call
};

struct Me
{
    std::string name;
    std::string email; // empty when the account has none
    std::string phone;
    Paise balance = 0;
    std::optional<AstrologerProfile> astrologer;
};

struct LedgerRow
{
    std::string kind; // topup, consult, report
    std::string ref;
    Paise amount = 0; // negative for spending
    std::int64_t at = 0;
};

// A purchase's Idempotency-Key (the client's random id for one action), scoped to the
// account, with a digest of the request that carried it. A purchase made with a key is
// recorded under it in the purchase's own transaction; a repeat with that key buys nothing
// and gets what the first bought (KeyReused when the key comes with another request).
struct RequestKey
{
    std::string key;
    std::string fingerprint;
};

struct Payment
{
    std::string id;
    Id account = 0;
    Paise amount = 0;
    std::string state; // open, paid, cancelled
    std::int64_t expiresAt = 0;
};

enum class PayOutcome { Credited, AlreadyPaid, Cancelled, Expired, Unknown };

struct ReportOffer
{
    Id id = 0;
    std::string kind; // the PDF report it renders
    std::string title;
    std::string description;
    Paise price = 0;
};

struct Order
{
    Id id = 0;
    Id account = 0;
    Id offer = 0;
    std::string kind;
    std::string title;
    std::string person; // the request body, as JSON text
    std::string name, dob, tob, city;
    std::int64_t at = 0;
};

struct Purchase
{
    Order order;
    Paise balance = 0; // right after it
};

enum class Party { Seeker, Astrologer };

struct Message
{
    Id id = 0;
    Party sender = Party::Seeker;
    std::string text;
    std::int64_t at = 0;
};

struct Consult
{
    Id id = 0;
    Id seeker = 0;
    std::string customer; // the seeker's account name
    Id astrologer = 0;
    std::string astrologerName;
    std::string astrologerPhoto;
    std::string state;         // waiting, active, ended
    std::string seekerDetails; // JSON text or empty
    Paise rate = 0;
    int commissionPercent = 0;
    int minutes = 0;
    Paise cost = 0;
    Paise earning = 0;
    Paise seekerBalance = 0;
    std::optional<int> rating;
    std::string review;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> startedAt; // billing start; none while waiting
    std::optional<std::int64_t> endedAt;
    Id astrologerLastRead = 0;
    int slots = 0; // minutes since startedAt decided, billed or passed over (see billing.h)
    std::optional<std::int64_t> seekerSeenAt;
    std::optional<std::int64_t> astrologerSeenAt; // none while the astrologer is offline
    bool astrologerOnline = false;                // the astrologer's switch
    // At the time of the answer: each side was seen within the last two minutes.
    bool seekerThere = false;
    bool astrologerThere = false;
    // Filled by consultsOf: the seeker's messages after astrologerLastRead, and the last one.
    int unread = 0;
    std::optional<Message> last;
};

// An astrologer's figures for the console.
struct Earnings
{
    Paise today = 0;  // the astrologer's share billed since the given instant
    Paise earned = 0; // the share in total
    Paise gross = 0;  // billed to seekers in total
    int minutes = 0;
    int consults = 0;
};

struct ConsultAnswer
{
    Consult consult;
    std::vector<Message> messages; // those after the asked id, oldest first
};

class Store
{
public:
    virtual ~Store() = default;

    // Accounts and sessions. Throws Duplicate.
    virtual Id createAccount(const NewAccount &account, std::int64_t now) = 0;
    // By e-mail or phone, exactly as stored.
    virtual std::optional<Login> findLogin(const std::string &emailOrPhone) = 0;
    virtual void addSession(const std::string &tokenHash, Id account, std::int64_t expiresAt) = 0;
    virtual std::optional<Id> sessionAccount(const std::string &tokenHash, std::int64_t now) = 0;
    virtual void removeSession(const std::string &tokenHash) = 0;
    // Deletes the sessions expired by now and the sign-in counts too old to matter; returns
    // how many sessions went.
    virtual int purgeExpired(std::int64_t now) = 0;
    virtual Me me(Id account) = 0;

    // Attempts (failed sign-ins, sign-ups) counted per scope and key: how many since the
    // instant, the first and the last of them.
    struct Attempts
    {
        int count = 0;
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    virtual Attempts failures(const std::string &scope, const std::string &key,
                              std::int64_t since) = 0;
    virtual void addFailure(const std::string &scope, const std::string &key, std::int64_t now) = 0;
    virtual void clearFailures(const std::string &scope, const std::string &key) = 0;

    // The wallet: the balance is the sum of the ledger; each call is one transaction.
    virtual Paise balance(Id account) = 0;
    virtual std::vector<LedgerRow> ledger(Id account) = 0; // newest first
    virtual Paise credit(Id account, Paise amount, const std::string &kind, const std::string &ref,
                         std::int64_t now, const RequestKey *key = nullptr) = 0;
    // Throws ShortOfMoney, writing nothing, when the balance is below the amount.
    virtual Paise debit(Id account, Paise amount, const std::string &kind, const std::string &ref,
                        std::int64_t now) = 0;

    // Payments through a payment page: credited at most once.
    // With a key used before: the first payment, and no new one.
    virtual Payment openPayment(const Payment &payment, std::int64_t now,
                                const RequestKey *key = nullptr) = 0;
    virtual std::optional<Payment> payment(const std::string &id) = 0;
    virtual PayOutcome completePayment(const std::string &id, std::int64_t now) = 0;
    virtual bool cancelPayment(const std::string &id) = 0;

    // Astrologers. The admin's add replaces the profile's admin-set fields.
    virtual std::optional<Id> findAccount(const std::string &emailOrPhone) = 0;
    virtual void saveAstrologer(const AstrologerProfile &profile) = 0;
    virtual std::vector<AstrologerProfile> astrologers() = 0; // online first
    virtual std::optional<AstrologerProfile> astrologer(Id id) = 0;
    // Going offline first bills the running consultations up to now: no minute after it.
    virtual void setOnline(Id astrologer, bool online, std::int64_t now) = 0;
    virtual void setProfileTexts(Id astrologer, const std::string &bio,
                                 const std::string &languages, const std::string &skills) = 0;

    // Paid reports. buyReport debits the price and records the order in one transaction
    // (throws NotFound, ShortOfMoney).
    virtual std::vector<ReportOffer> reportOffers() = 0;
    virtual Purchase buyReport(Id account, Id offer, const Order &details, std::int64_t now,
                               const RequestKey *key = nullptr) = 0;
    virtual std::vector<Order> orders(Id account) = 0; // newest first
    virtual std::optional<Order> order(Id id) = 0;

    // Consultations (the rule is in billing.h). Every read or write first settles the bill up
    // to "now", in the same transaction, so racing calls bill each minute once; a call of one
    // side's chat marks that side seen (the astrologer only while online), and the console's
    // list marks the astrologer seen in each. A consultation not of this party is NotFound.
    virtual Id startConsult(Id seeker, Id astrologer, const std::string &seekerDetails,
                            int commissionPercent, std::int64_t now,
                            const RequestKey *key = nullptr) = 0;
    virtual ConsultAnswer consult(Id id, Id viewer, Party party, Id after, std::int64_t now) = 0;
    virtual ConsultAnswer postMessage(Id id, Id viewer, Party party, const std::string &text,
                                      Id after, std::int64_t now) = 0;
    virtual ConsultAnswer endConsult(Id id, Id viewer, Party party, Id after, std::int64_t now) = 0;
    virtual ConsultAnswer rateConsult(Id id, Id seeker, int rating, const std::string &review,
                                      std::int64_t now) = 0;
    virtual std::vector<Consult> consultsOf(Id account, Party party, std::int64_t now) = 0;
    virtual Earnings earnings(Id astrologer, std::int64_t todayStart) = 0;

    // The answer kept for a key's first request; none before it is kept (throws KeyReused).
    virtual std::optional<std::string> keptAnswer(Id account, const RequestKey &key) = 0;
    // Keeps the answer of the key's first request; a later one never replaces it.
    virtual void keepAnswer(Id account, const std::string &key, const std::string &answer) = 0;
};

// The SQLite backend on one file (created and migrated when needed): WAL, synchronous=FULL,
// a small pool of connections with a busy timeout.
std::unique_ptr<Store> openSqliteStore(const std::string &path);

// The PostgreSQL backend, for several engines on one database (migrated when needed): a
// "postgresql://user:password@host:port/database" URL, libpq's parameters allowed after "?".
std::unique_ptr<Store> openPostgresStore(const std::string &url);
bool isPostgresUrl(const std::string &database);

} // namespace store
