// The store's PostgreSQL connection through libpq. A write transaction runs at READ COMMITTED
// and takes row locks (SELECT ... FOR UPDATE) on what it reads before it writes; error texts
// come from the server and never carry the connection URL or its password. No call waits on
// the server for more than a few seconds: a server that is down, frozen or unreachable makes
// the call throw StoreUnavailable instead of holding the engine's worker.
#include "store/sql_db.h"
#include "store/store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <regex>
#include <unordered_map>
#include <utility>

namespace store::sql {
namespace {

// How long one statement may take before the server cancels it, and before the engine stops
// waiting for a server that does not answer at all (stopped, or its host gone).
constexpr int kStatementMilliseconds = 4000;
constexpr int kWaitMilliseconds = 5000;
// Migrations run once at start, possibly after another engine's; they may take longer.
constexpr int kMigrationWaitMilliseconds = 120000;

// Defaults for every connection; the URL's own parameters come last and win.
constexpr std::array<std::pair<const char *, const char *>, 7> kLinkDefaults{{
    {"connect_timeout", "3"},
    {"keepalives", "1"},
    {"keepalives_idle", "10"},
    {"keepalives_interval", "5"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "10000"},
    {"options", "-c statement_timeout=4000 -c lock_timeout=4000"},
}};
static_assert(kStatementMilliseconds < kWaitMilliseconds);

// PostgreSQL's SQLSTATE classes that say "try the transaction again" or "duplicate".
Error::Kind kindOf(const char *state)
{
    const std::string code = state ? state : "";
    if (code == "40001" || code == "40P01")
        return Error::Kind::Conflict;
    if (code == "23505")
        return Error::Kind::Unique;
    return Error::Kind::Other;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// "?" placeholders as PostgreSQL's "$1", "$2"...; a "?" inside a quoted literal stays.
std::string numbered(const std::string &sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    char quote = 0;
    for (const char c : sql) {
        if (quote) {
            quote = c == quote ? 0 : quote;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(next++);
        } else {
            out += c;
        }
    }
    return out;
}

class Result
{
public:
    explicit Result(PGresult *result) : _result(result) {}
    ~Result() { PQclear(_result); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *get() const { return _result; }
    PGresult *release() { return std::exchange(_result, nullptr); }

private:
    PGresult *_result;
};

class PostgresRows final : public Rows
{
public:
    explicit PostgresRows(PGresult *result) : _result(result), _count(PQntuples(result)) {}
    ~PostgresRows() override { PQclear(_result); }
    PostgresRows(const PostgresRows &) = delete;
    PostgresRows &operator=(const PostgresRows &) = delete;

    bool next() override { return ++_row < _count; }
    std::int64_t integer(int column) const override
    {
        // Text form: a bigint, or a numeric without decimals (what SUM of bigints gives).
        const char *text = PQgetvalue(_result, _row, column);
        const char *end = text + PQgetlength(_result, _row, column);
        std::int64_t value = 0;
        if (std::from_chars(text, end, value).ec != std::errc())
            throw Error(Error::Kind::Other, "not an integer in column " + std::to_string(column));
        return value;
    }
    std::string text(int column) const override
    {
        return {PQgetvalue(_result, _row, column),
                static_cast<std::size_t>(PQgetlength(_result, _row, column))};
    }
    bool isNull(int column) const override { return PQgetisnull(_result, _row, column) != 0; }

private:
    PGresult *_result;
    int _count;
    int _row = -1;
};

void ignoreNotice(void *, const char *) {}

class PostgresConnection final : public Connection
{
public:
    explicit PostgresConnection(const std::string &url) : _link(connect(url))
    {
        if (!_link)
            throw Error(Error::Kind::Other, "cannot reach PostgreSQL: out of memory");
        if (PQstatus(_link) != CONNECTION_OK) {
            // libpq names the host, port and user here, never the password.
            const auto message = trimmed(PQerrorMessage(_link));
            PQfinish(_link);
            throw StoreUnavailable("cannot reach PostgreSQL: " + message);
        }
        // "relation already exists, skipping" and the like are not for the engine's log.
        PQsetNoticeProcessor(_link, ignoreNotice, nullptr);
    }
    ~PostgresConnection() override { PQfinish(_link); }
    PostgresConnection(const PostgresConnection &) = delete;
    PostgresConnection &operator=(const PostgresConnection &) = delete;

    std::unique_ptr<Rows> query(const std::string &sql,
                                const std::vector<Value> &parameters) override
    {
        std::vector<std::string> texts(parameters.size());
        std::vector<const char *> values(parameters.size(), nullptr);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (const auto *number = std::get_if<std::int64_t>(&parameters[i]))
                texts[i] = std::to_string(*number);
            else if (const auto *text = std::get_if<std::string>(&parameters[i]))
                texts[i] = *text;
            else
                continue; // NULL
            values[i] = texts[i].c_str();
        }
        const auto &name = prepared(sql);
        Result result(wait(PQsendQueryPrepared(_link, name.c_str(), static_cast<int>(values.size()),
                                               values.data(), nullptr, nullptr, 0)));
        check(result.get());
        return std::make_unique<PostgresRows>(result.release());
    }

    void begin(bool write) override
    {
        // A read sees one snapshot across its statements; a write locks what it reads.
        const char *sql = write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY";
        try {
            run(sql);
        } catch (const StoreUnavailable &) {
            // A pooled link the server dropped (it restarted): nothing was done on it yet, so
            // dial again once and go on. A server that stays silent is not dialled again.
            if (_frozen)
                throw;
            PQreset(_link);
            _prepared.clear();
            if (PQstatus(_link) != CONNECTION_OK)
                throw StoreUnavailable("cannot reach PostgreSQL: " +
                                       trimmed(PQerrorMessage(_link)));
            run(sql);
        }
    }
    void commit() override { run("COMMIT"); }
    void rollback() override
    {
        if (_frozen || PQstatus(_link) != CONNECTION_OK)
            return; // the server ends the transaction when the link closes
        try {
            run("ROLLBACK");
        } catch (const std::exception &) {
            // Then the link is unusable and the pool drops it.
        }
    }

    std::string lockClause(const std::string &tables) const override
    {
        return " FOR UPDATE OF " + tables;
    }
    void lockTable(const std::string &table) override
    {
        // Waits for other writers of the table, yet not for row locks taken with FOR UPDATE.
        run("LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE");
    }

    void migrate(std::span<const char *const> migrations) override
    {
        const WaitLonger longer(*this, kMigrationWaitMilliseconds);
        run("BEGIN");
        try {
            // Another engine may be migrating: wait for its lock as long as the engine waits.
            run("SET LOCAL statement_timeout = " + std::to_string(kMigrationWaitMilliseconds));
            run("SET LOCAL lock_timeout = " + std::to_string(kMigrationWaitMilliseconds));
            // Engines starting at once on a new database take turns; the key is our own.
            run("SELECT pg_advisory_xact_lock(7207419)");
            run("CREATE TABLE IF NOT EXISTS schema_version(version BIGINT NOT NULL)");
            const auto version =
                single(*this, "SELECT MAX(version) FROM schema_version").value_or(0);
            for (auto i = static_cast<std::size_t>(version); i < migrations.size(); ++i) {
                Result result(wait(PQsendQuery(_link, postgresSchema(migrations[i]).c_str())));
                if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
                    PQresultStatus(result.get()) != PGRES_TUPLES_OK)
                    throw Error(Error::Kind::Other,
                                "migration " + std::to_string(i + 1) + ": " +
                                    trimmed(PQresultErrorMessage(result.get())));
            }
            if (static_cast<std::size_t>(version) < migrations.size()) {
                run("DELETE FROM schema_version");
                execute(*this, "INSERT INTO schema_version(version) VALUES (?)",
                        static_cast<std::int64_t>(migrations.size()));
            }
            run("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    bool usable() const override
    {
        return !_frozen && PQstatus(_link) == CONNECTION_OK &&
               PQtransactionStatus(_link) == PQTRANS_IDLE;
    }

private:
    struct WaitLonger
    {
        PostgresConnection &link;
        int before;
        WaitLonger(PostgresConnection &owner, int milliseconds)
            : link(owner), before(std::exchange(owner._waitMilliseconds, milliseconds))
        {
        }
        ~WaitLonger() { link._waitMilliseconds = before; }
    };

    static PGconn *connect(const std::string &url)
    {
        std::vector<const char *> keys;
        std::vector<const char *> values;
        for (const auto &[key, value] : kLinkDefaults) {
            keys.push_back(key);
            values.push_back(value);
        }
        keys.insert(keys.end(), {"dbname", nullptr});
        values.insert(values.end(), {url.c_str(), nullptr});
        return PQconnectdbParams(keys.data(), values.data(), 1);
    }

    // The result of what was just sent, waiting at most the time-out; a server that stays
    // silent leaves the link unusable (its answer may still come), and the pool drops it.
    PGresult *wait(int sent)
    {
        if (_frozen)
            throw StoreUnavailable("PostgreSQL did not answer in time");
        if (!sent)
            throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(_link)));
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(_waitMilliseconds);
        PGresult *kept = nullptr;
        for (;;) {
            while (PQisBusy(_link)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                pollfd ready{.fd = PQsocket(_link), .events = POLLIN, .revents = 0};
                const int polled = left > 0 ? ::poll(&ready, 1, static_cast<int>(left)) : 0;
                if (polled < 0 && errno == EINTR)
                    continue;
                if (polled <= 0) {
                    PQclear(kept);
                    _frozen = true;
                    throw StoreUnavailable("PostgreSQL did not answer in time");
                }
                if (!PQconsumeInput(_link)) {
                    PQclear(kept);
                    throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(_link)));
                }
            }
            PGresult *result = PQgetResult(_link);
            if (!result)
                break;
            // Of several results (a migration's statements) the first failure, else the last.
            if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
                PQclear(result);
            } else {
                PQclear(kept);
                kept = result;
            }
        }
        if (!kept && PQstatus(_link) != CONNECTION_OK)
            throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(_link)));
        return kept;
    }

    void check(PGresult *result)
    {
        const auto status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const auto message = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(_link));
        // The link is gone, or the server is shutting down or cancelled a statement that ran
        // past statement_timeout or waited past lock_timeout: the store, not the request.
        const std::string code = state ? state : "";
        if (PQstatus(_link) != CONNECTION_OK || code.starts_with("08") || code.starts_with("57") ||
            code == "55P03")
            throw StoreUnavailable("PostgreSQL: " + message);
        throw Error(kindOf(state), message);
    }

    void run(const std::string &sql)
    {
        Result result(wait(PQsendQuery(_link, sql.c_str())));
        check(result.get());
    }

    // Each statement text is parsed and planned once per connection.
    const std::string &prepared(const std::string &sql)
    {
        const auto found = _prepared.find(sql);
        if (found != _prepared.end())
            return found->second;
        auto name = "s" + std::to_string(_prepared.size());
        Result result(wait(PQsendPrepare(_link, name.c_str(), numbered(sql).c_str(), 0, nullptr)));
        check(result.get());
        return _prepared.emplace(sql, std::move(name)).first->second;
    }

    PGconn *_link;
    std::unordered_map<std::string, std::string> _prepared;
    int _waitMilliseconds = kWaitMilliseconds;
    bool _frozen = false; // a statement's answer never came: the link cannot be used again
};

} // namespace

std::string postgresSchema(const std::string &migration)
{
    // The migrations write their types in capitals and their literals in lower case.
    auto schema = std::regex_replace(migration, std::regex(R"(\bINTEGER PRIMARY KEY\b)"),
                                     "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    schema = std::regex_replace(schema, std::regex(R"(\bINTEGER\b)"), "BIGINT");
    return std::regex_replace(schema, std::regex(R"(\bTEXT\b)"), "TEXT COLLATE \"C\"");
}

std::unique_ptr<Connection> openPostgres(const std::string &url)
{
    return std::make_unique<PostgresConnection>(url);
}

} // namespace store::sql
