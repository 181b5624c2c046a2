#include "help/ticket_store.h"

#include "help/sqlite_statement.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace help {
namespace {

constexpr const char *kWhat = "ticket store";

void check(int code, sqlite3 *db)
{
    checkSqlite(code, db, kWhat);
}

std::string ticketNumber(std::int64_t row)
{
    char text[32];
    std::snprintf(text, sizeof text, "HT-%06lld", static_cast<long long>(row));
    return text;
}

} // namespace

TicketStore::TicketStore(const std::filesystem::path &file)
{
    if (sqlite3_open_v2(file.string().c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw std::runtime_error("ticket store " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(_db, 5000);
    check(
        sqlite3_exec(_db,
                     "PRAGMA journal_mode = WAL;"
                     "CREATE TABLE IF NOT EXISTS tickets (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "created INTEGER NOT NULL, address TEXT NOT NULL, app TEXT NOT NULL, "
                     "name TEXT NOT NULL, contact TEXT NOT NULL, message TEXT NOT NULL);"
                     "CREATE INDEX IF NOT EXISTS tickets_by_address ON tickets (address, created);",
                     nullptr, nullptr, nullptr),
        _db);
}

TicketStore::~TicketStore()
{
    sqlite3_close(_db);
}

std::optional<std::string> TicketStore::add(const Ticket &ticket)
{
    std::scoped_lock lock(_mutex);
    Statement recent(_db, "SELECT COUNT(*) FROM tickets WHERE address = ? AND created > ?", kWhat);
    recent.text(1, ticket.address);
    recent.integer(2, ticket.created - kWindowSeconds);
    recent.step();
    if (recent.columnInteger(0) >= kLimit)
        return std::nullopt;
    Statement insert(_db,
                     "INSERT INTO tickets (created, address, app, name, contact, message) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     kWhat);
    insert.integer(1, ticket.created);
    insert.text(2, ticket.address);
    insert.text(3, ticket.app);
    insert.text(4, ticket.name);
    insert.text(5, ticket.contact);
    insert.text(6, ticket.message);
    insert.step();
    return ticketNumber(sqlite3_last_insert_rowid(_db));
}

std::optional<Ticket> TicketStore::find(const std::string &ticketId)
{
    std::scoped_lock lock(_mutex);
    Statement select(_db,
                     "SELECT id, created, address, app, name, contact, message FROM tickets "
                     "WHERE printf('HT-%06d', id) = ?",
                     kWhat);
    select.text(1, ticketId);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    return Ticket{.app = select.column(3),
                  .name = select.column(4),
                  .contact = select.column(5),
                  .message = select.column(6),
                  .address = select.column(2),
                  .created = select.columnInteger(1)};
}

} // namespace help
