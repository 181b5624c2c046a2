#include "store/sqlite_db.h"

namespace store::sqlite {
namespace {

[[noreturn]] void fail(sqlite3 *db, int code)
{
    throw Error(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void check(sqlite3 *db, int code)
{
    if (code != SQLITE_OK)
        fail(db, code);
}

} // namespace

Statement::Statement(sqlite3 *db, const char *sql) : _db(db)
{
    check(db, sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(_statement);
}

Statement &Statement::bind(std::int64_t value)
{
    check(_db, sqlite3_bind_int64(_statement, _next++, value));
    return *this;
}

Statement &Statement::bind(const std::string &value)
{
    check(_db, sqlite3_bind_text(_statement, _next++, value.data(), static_cast<int>(value.size()),
                                 SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(std::nullopt_t)
{
    check(_db, sqlite3_bind_null(_statement, _next++));
    return *this;
}

Statement &Statement::bind(const std::optional<std::int64_t> &value)
{
    return value ? bind(*value) : bind(std::nullopt);
}

Statement &Statement::bind(const std::optional<std::string> &value)
{
    return value ? bind(*value) : bind(std::nullopt);
}

bool Statement::step()
{
    const int code = sqlite3_step(_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(_db, code);
}

void Statement::run()
{
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

std::string Statement::text(int column) const
{
    const auto *bytes = sqlite3_column_text(_statement, column);
    return bytes ? std::string(reinterpret_cast<const char *>(bytes),
                               static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)))
                 : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

Transaction::Transaction(sqlite3 *db, bool write) : _db(db)
{
    check(db, sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr));
}

Transaction::~Transaction()
{
    if (_open)
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr); // nothing to add on failure
}

void Transaction::commit()
{
    check(_db, sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr));
    _open = false;
}

sqlite3 *openConnection(const std::string &path)
{
    sqlite3 *db = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        throw Error(code, "cannot open " + path + ": " + message);
    }
    try {
        // Another engine or the admin command may hold the write lock for a moment.
        check(db, sqlite3_busy_timeout(db, 10000));
        for (const char *pragma :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
            check(db, sqlite3_exec(db, pragma, nullptr, nullptr, nullptr));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

} // namespace store::sqlite
