#pragma once
// The paid side under /api/v1/astro/: accounts, the wallet, astrologers, paid reports and
// consultations; and the built-in test payment provider's pages under /pay/.
#include "astro/ephemeris.h"
#include "http/astro_routes.h"
#include "http/router.h"
#include "store/store.h"

#include <cstdint>

namespace http {

inline constexpr char kSessionCookie[] = "shop_session";

struct AccountSettings
{
    // TestPage: top-ups go through the built-in test payment page; Instant: credited at once
    // (tests, demos). Both are test providers: no real money moves.
    enum class Payments { TestPage, Instant } payments = Payments::TestPage;
    int commissionPercent = 30;                   // the platform's share of each minute
    std::int64_t sessionSeconds = 30 * 24 * 3600; // a sign-in lasts 30 days
    std::int64_t paymentSeconds = 30 * 60;        // a payment page is open 30 minutes
    int accountFailures = 5;                      // failed sign-ins per account ...
    int addressFailures = 20;                     // ... and per address ...
    std::int64_t failureWindowSeconds = 15 * 60;  // ... within this window
};

// The store, ephemeris and clock must outlive the router.
void addAccountRoutes(Router &router, store::Store &store, astro::Ephemeris &ephemeris, Clock clock,
                      AccountSettings settings = {});

// Rupees as the client reads them: a whole number when there are no paise.
nlohmann::ordered_json rupees(store::Paise paise);

// "2025-03-05T08:37:00Z"
std::string isoUtc(std::int64_t seconds);

} // namespace http
