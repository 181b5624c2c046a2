#pragma once
// What the store's logic needs from a SQL database, whichever it is: statements with bound
// parameters only (written with "?" placeholders and RETURNING for new ids, which SQLite and
// PostgreSQL both read), transactions, row locks and migrations. Every failure throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace store::sql {

class Error : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        Conflict, // a deadlock or serialisation failure: the whole transaction may be retried
        Unique,   // a unique constraint refused the row
    };
    Error(Kind kind, const std::string &what) : std::runtime_error(what), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

// The rows of one statement, read forwards.
class Rows
{
public:
    virtual ~Rows() = default;
    virtual bool next() = 0; // true while there is a row to read
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual bool isNull(int column) const = 0;
};

class Connection
{
public:
    virtual ~Connection() = default;

    virtual std::unique_ptr<Rows> query(const std::string &sql,
                                        const std::vector<Value> &parameters) = 0;

    // A write transaction holds what it reads still until it ends (see lockClause).
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0; // never throws

    // Appended to a SELECT in a write transaction so the rows of the named tables stay as
    // read until the commit ("FOR UPDATE OF c"); empty where a write transaction already
    // excludes every other writer.
    virtual std::string lockClause(const std::string &tables) const = 0;
    // Makes concurrent inserts into the table wait for this transaction (to check a value
    // across rows that no unique index covers); nothing where writers are excluded anyway.
    virtual void lockTable(const std::string &table) = 0;

    // Runs the migrations not yet run, once even when several processes start at once.
    virtual void migrate(std::span<const char *const> migrations) = 0;

    // False once the link to the server is gone: the pool drops such a connection.
    virtual bool usable() const { return true; }
};

// A statement with its parameters bound in order; runs on the first step().
class Statement
{
public:
    Statement(Connection &db, std::string sql) : _db(db), _sql(std::move(sql)) {}

    Statement &bind(std::int64_t value)
    {
        _parameters.emplace_back(value);
        return *this;
    }
    Statement &bind(int value) { return bind(static_cast<std::int64_t>(value)); }
    Statement &bind(const std::string &value)
    {
        _parameters.emplace_back(value);
        return *this;
    }
    Statement &bind(const char *value) { return bind(std::string(value)); }
    Statement &bind(std::nullopt_t)
    {
        _parameters.emplace_back(nullptr);
        return *this;
    }
    template <class T> Statement &bind(const std::optional<T> &value)
    {
        return value ? bind(*value) : bind(std::nullopt);
    }

    bool step()
    {
        if (!_rows)
            _rows = _db.query(_sql, _parameters);
        return _rows->next();
    }
    void run()
    {
        while (step()) {
        }
    }

    std::int64_t integer(int column) const { return _rows->integer(column); }
    std::string text(int column) const { return _rows->text(column); }
    bool isNull(int column) const { return _rows->isNull(column); }

private:
    Connection &_db;
    std::string _sql;
    std::vector<Value> _parameters;
    std::unique_ptr<Rows> _rows;
};

// Runs a statement with its parameters bound in order.
template <class... Args> void execute(Connection &db, std::string sql, const Args &...args)
{
    Statement statement(db, std::move(sql));
    (statement.bind(args), ...);
    statement.run();
}

// The first row's first column, or none; the statement runs to its end.
template <class... Args>
std::optional<std::int64_t> single(Connection &db, std::string sql, const Args &...args)
{
    Statement statement(db, std::move(sql));
    (statement.bind(args), ...);
    std::optional<std::int64_t> value;
    if (statement.step() && !statement.isNull(0))
        value = statement.integer(0);
    while (statement.step()) {
    }
    return value;
}

std::unique_ptr<Connection> openSqlite(const std::string &path);
// A "postgresql://" or "postgres://" URL, or libpq's key=value form.
std::unique_ptr<Connection> openPostgres(const std::string &url);

// A migration written for SQLite in PostgreSQL's types: INTEGER is 64 bits, an INTEGER
// PRIMARY KEY draws from an identity, TEXT compares byte-wise as in SQLite.
std::string postgresSchema(const std::string &migration);

} // namespace store::sql
