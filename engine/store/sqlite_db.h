#pragma once
// Thin RAII over SQLite for the store's backend: a connection, statements with bound
// parameters only, and explicit transactions. Every failing return code throws.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace store::sqlite {

class Error : public std::runtime_error
{
public:
    Error(int code, const std::string &what) : std::runtime_error(what), _code(code) {}
    int code() const { return _code; }

private:
    int _code;
};

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(std::int64_t value);
    Statement &bind(int value) { return bind(static_cast<std::int64_t>(value)); }
    Statement &bind(const std::string &value);
    Statement &bind(const char *value) { return bind(std::string(value)); }
    Statement &bind(std::nullopt_t);
    Statement &bind(const std::optional<std::int64_t> &value);
    Statement &bind(const std::optional<std::string> &value);

    // True while there is a row to read.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement = nullptr;
    int _next = 1;
};

// Runs a statement with its parameters bound in order.
template <class... Args> void execute(sqlite3 *db, const char *sql, const Args &...args)
{
    Statement statement(db, sql);
    (statement.bind(args), ...);
    statement.run();
}

// The one row's first column, or none.
template <class... Args>
std::optional<std::int64_t> single(sqlite3 *db, const char *sql, const Args &...args)
{
    Statement statement(db, sql);
    (statement.bind(args), ...);
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    return statement.integer(0);
}

// BEGIN IMMEDIATE for writes, so a transaction that reads a balance and then writes holds
// the write lock from its start and cannot be overtaken; rolled back unless committed.
class Transaction
{
public:
    Transaction(sqlite3 *db, bool write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    sqlite3 *_db;
    bool _open = true;
};

sqlite3 *openConnection(const std::string &path);

} // namespace store::sqlite
