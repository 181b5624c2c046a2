// The store's SQLite connection: one file in WAL mode, a write transaction holds the file's
// write lock from its start, so nothing more is needed to keep what it read unchanged.
#include "store/sql_db.h"
#include "store/store.h"

#include <sqlite3.h>

namespace store::sql {
namespace {

Error::Kind kindOf(int code)
{
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
               ? Error::Kind::Unique
               : Error::Kind::Other;
}

[[noreturn]] void raise(int code, const std::string &message)
{
    // Another process held the file past the busy timeout: the store, not the request.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        throw StoreUnavailable(message);
    throw Error(kindOf(code), message);
}

[[noreturn]] void fail(sqlite3 *db, int code)
{
    raise(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void check(sqlite3 *db, int code)
{
    if (code != SQLITE_OK)
        fail(db, code);
}

class SqliteRows final : public Rows
{
public:
    SqliteRows(sqlite3 *db, const std::string &sql, const std::vector<Value> &parameters) : _db(db)
    {
        check(db, sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &_statement,
                                     nullptr));
        int index = 1;
        for (const auto &value : parameters) {
            if (const auto *number = std::get_if<std::int64_t>(&value))
                check(db, sqlite3_bind_int64(_statement, index, *number));
            else if (const auto *text = std::get_if<std::string>(&value))
                check(db, sqlite3_bind_text(_statement, index, text->data(),
                                            static_cast<int>(text->size()), SQLITE_TRANSIENT));
            else
                check(db, sqlite3_bind_null(_statement, index));
            ++index;
        }
    }
    ~SqliteRows() override { sqlite3_finalize(_statement); }
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    bool next() override
    {
        if (_done)
            return false;
        const int code = sqlite3_step(_statement);
        if (code == SQLITE_ROW)
            return true;
        _done = true;
        if (code == SQLITE_DONE)
            return false;
        fail(_db, sqlite3_extended_errcode(_db));
    }
    std::int64_t integer(int column) const override
    {
        return sqlite3_column_int64(_statement, column);
    }
    std::string text(int column) const override
    {
        const auto *bytes = sqlite3_column_text(_statement, column);
        return bytes
                   ? std::string(reinterpret_cast<const char *>(bytes),
                                 static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)))
                   : std::string();
    }
    bool isNull(int column) const override
    {
        return sqlite3_column_type(_statement, column) == SQLITE_NULL;
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement = nullptr;
    bool _done = false;
};

class SqliteConnection final : public Connection
{
public:
    explicit SqliteConnection(const std::string &path)
    {
        const int code = sqlite3_open_v2(
            path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (code != SQLITE_OK) {
            const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
            sqlite3_close(_db);
            throw Error(Error::Kind::Other, "cannot open " + path + ": " + message);
        }
        try {
            sqlite3_extended_result_codes(_db, 1);
            // Another engine or the admin command may hold the write lock for a moment.
            check(_db, sqlite3_busy_timeout(_db, 10000));
            for (const char *pragma :
                 {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
                run(pragma);
        } catch (...) {
            sqlite3_close(_db);
            throw;
        }
    }
    ~SqliteConnection() override { sqlite3_close(_db); }
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    std::unique_ptr<Rows> query(const std::string &sql,
                                const std::vector<Value> &parameters) override
    {
        return std::make_unique<SqliteRows>(_db, sql, parameters);
    }

    // BEGIN IMMEDIATE for writes, so a transaction that reads a balance and then writes
    // holds the write lock from its start and cannot be overtaken.
    void begin(bool write) override { run(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    // A COMMIT that fails (BUSY, FULL, an I/O error, a deferred foreign key) leaves the
    // transaction open: end it here, so the connection goes back to the pool clean.
    void commit() override
    {
        const int code = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            return;
        const std::string message = sqlite3_errmsg(_db);
        rollback();
        raise(code, message);
    }
    void rollback() override
    {
        if (!sqlite3_get_autocommit(_db))
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr); // nothing to add on failure
    }

    std::string lockClause(const std::string &) const override { return {}; }
    // Still inside a transaction (a ROLLBACK that failed too): not fit for the next caller.
    bool usable() const override { return sqlite3_get_autocommit(_db) != 0; }
    void lockTable(const std::string &) override {}

    void migrate(std::span<const char *const> migrations) override
    {
        begin(true);
        try {
            const auto version = single(*this, "PRAGMA user_version").value_or(0);
            for (auto i = static_cast<std::size_t>(version); i < migrations.size(); ++i) {
                char *error = nullptr;
                if (sqlite3_exec(_db, migrations[i], nullptr, nullptr, &error) != SQLITE_OK) {
                    const std::string message = error ? error : "unknown";
                    sqlite3_free(error);
                    throw Error(Error::Kind::Other,
                                "migration " + std::to_string(i + 1) + ": " + message);
                }
            }
            if (static_cast<std::size_t>(version) < migrations.size())
                // PRAGMA takes no bound parameters; the number is our own constant.
                run("PRAGMA user_version = " + std::to_string(migrations.size()));
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void run(const std::string &sql)
    {
        check(_db, sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr));
    }

    sqlite3 *_db = nullptr;
};

} // namespace

std::unique_ptr<Connection> openSqlite(const std::string &path)
{
    return std::make_unique<SqliteConnection>(path);
}

} // namespace store::sql
