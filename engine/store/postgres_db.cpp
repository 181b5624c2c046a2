// The store's PostgreSQL connection through libpq. A write transaction runs at READ COMMITTED
// and takes row locks (SELECT ... FOR UPDATE) on what it reads before it writes; error texts
// come from the server and never carry the connection URL or its password.
#include "store/sql_db.h"

#include <libpq-fe.h>

#include <charconv>
#include <regex>
#include <unordered_map>
#include <utility>

namespace store::sql {
namespace {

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
    explicit PostgresConnection(const std::string &url) : _link(PQconnectdb(url.c_str()))
    {
        if (!_link)
            throw Error(Error::Kind::Other, "cannot reach PostgreSQL: out of memory");
        if (PQstatus(_link) != CONNECTION_OK) {
            // libpq names the host, port and user here, never the password.
            const auto message = trimmed(PQerrorMessage(_link));
            PQfinish(_link);
            throw Error(Error::Kind::Other, "cannot reach PostgreSQL: " + message);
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
        Result result(PQexecPrepared(_link, prepared(sql).c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0));
        check(result.get());
        return std::make_unique<PostgresRows>(result.release());
    }

    void begin(bool write) override
    {
        // A read sees one snapshot across its statements; a write locks what it reads.
        run(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    }
    void commit() override { run("COMMIT"); }
    void rollback() override { Result ignored(PQexec(_link, "ROLLBACK")); }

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
        run("BEGIN");
        try {
            // Engines starting at once on a new database take turns; the key is our own.
            run("SELECT pg_advisory_xact_lock(7207419)");
            run("CREATE TABLE IF NOT EXISTS schema_version(version BIGINT NOT NULL)");
            const auto version =
                single(*this, "SELECT MAX(version) FROM schema_version").value_or(0);
            for (auto i = static_cast<std::size_t>(version); i < migrations.size(); ++i) {
                Result result(PQexec(_link, postgresSchema(migrations[i]).c_str()));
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
        return PQstatus(_link) == CONNECTION_OK && PQtransactionStatus(_link) == PQTRANS_IDLE;
    }

private:
    void check(PGresult *result)
    {
        const auto status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        throw Error(kindOf(PQresultErrorField(result, PG_DIAG_SQLSTATE)),
                    trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(_link)));
    }

    void run(const std::string &sql)
    {
        Result result(PQexec(_link, sql.c_str()));
        check(result.get());
    }

    // Each statement text is parsed and planned once per connection.
    const std::string &prepared(const std::string &sql)
    {
        const auto found = _prepared.find(sql);
        if (found != _prepared.end())
            return found->second;
        auto name = "s" + std::to_string(_prepared.size());
        Result result(PQprepare(_link, name.c_str(), numbered(sql).c_str(), 0, nullptr));
        check(result.get());
        return _prepared.emplace(sql, std::move(name)).first->second;
    }

    PGconn *_link;
    std::unordered_map<std::string, std::string> _prepared;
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
