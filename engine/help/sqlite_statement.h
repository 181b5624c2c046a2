#pragma once
// A prepared SQLite statement with bound parameters, for the help index and ticket file;
// every failed call becomes an exception naming `what`.
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace help {

inline void checkSqlite(int code, sqlite3 *db, const char *what)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql, const char *what) : _db(db), _what(what)
    {
        checkSqlite(sqlite3_prepare_v2(db, sql, -1, &_handle, nullptr), db, what);
    }
    ~Statement() { sqlite3_finalize(_handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void text(int index, const std::string &value)
    {
        checkSqlite(
            sqlite3_bind_text(_handle, index, value.data(), int(value.size()), SQLITE_TRANSIENT),
            _db, _what);
    }
    void integer(int index, std::int64_t value)
    {
        checkSqlite(sqlite3_bind_int64(_handle, index, value), _db, _what);
    }
    // SQLITE_ROW or SQLITE_DONE.
    int step()
    {
        const int code = sqlite3_step(_handle);
        checkSqlite(code, _db, _what);
        return code;
    }
    void reset()
    {
        sqlite3_reset(_handle);
        sqlite3_clear_bindings(_handle);
    }
    std::string column(int index) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_handle, index));
        return text ? std::string(text, std::size_t(sqlite3_column_bytes(_handle, index)))
                    : std::string();
    }
    std::int64_t columnInteger(int index) const { return sqlite3_column_int64(_handle, index); }

private:
    sqlite3 *_db;
    const char *_what;
    sqlite3_stmt *_handle = nullptr;
};

} // namespace help
