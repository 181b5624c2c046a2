#pragma once
// The help service under /api/v1/help/ and the Help Center page at /help/.
#include "help/help_index.h"
#include "help/rate_limit.h"
#include "help/ticket_store.h"
#include "http/router.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace http {

// What the help routes share: the topic index, the ticket file and the question limit.
struct HelpService
{
    // Questions one address may ask per minute.
    static constexpr int kQuestionsPerMinute = 30;

    HelpService(const std::filesystem::path &dataDir, std::function<std::int64_t()> clock);

    help::HelpIndex index;
    help::TicketStore tickets;
    help::RateLimit questions{kQuestionsPerMinute, 60};
    std::function<std::int64_t()> clock;
};

// GET /api/v1/help/app/{app}, POST /api/v1/help/ask, POST /api/v1/help/ticket, GET /help.
// The service must outlive the router.
void addHelpRoutes(Router &router, HelpService &service);

} // namespace http
