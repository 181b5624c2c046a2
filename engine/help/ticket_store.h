#pragma once
// Support tickets in a SQLite file of the engine's data folder, with the per-address limit
// counted from the stored rows, so a restart does not reset it.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace help {

struct Ticket
{
    std::string app;
    std::string name;
    std::string contact;
    std::string message;
    std::string address;      // the sender's network address
    std::int64_t created = 0; // seconds since 1970-01-01 UTC
};

class TicketStore
{
public:
    // Tickets one address may send within kWindowSeconds.
    static constexpr int kLimit = 5;
    static constexpr std::int64_t kWindowSeconds = 600;

    explicit TicketStore(const std::filesystem::path &file);
    ~TicketStore();
    TicketStore(const TicketStore &) = delete;
    TicketStore &operator=(const TicketStore &) = delete;

    // The new ticket's number ("HT-000001"), or none when its address is over the limit.
    std::optional<std::string> add(const Ticket &ticket);
    // The stored ticket with this number; none when there is none.
    std::optional<Ticket> find(const std::string &ticketId);

private:
    sqlite3 *_db = nullptr;
    std::mutex _mutex;
};

} // namespace help
