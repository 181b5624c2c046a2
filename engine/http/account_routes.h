#pragma once
// The paid side under /api/v1/astro/: accounts, the wallet, astrologers, paid reports and
// consultations; and the built-in test payment provider's pages under /pay/.
#include "astro/ephemeris.h"
#include "http/astro_routes.h"
#include "http/router.h"
#include "store/store.h"

#include <cstdint>
#include <string>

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
    // Failed sign-ins within the window, counted per account and address and per address:
    // past the free ones, each failure doubles the wait before the next try from there (1 s,
    // 2 s, 4 s ... up to the window).
    int pairFreeFailures = 3;
    int addressFreeFailures = 10;
    std::int64_t failureWindowSeconds = 15 * 60;
    // New accounts per address within the window.
    int signupsPerAddress = 10;
    std::int64_t signupWindowSeconds = 3600;
    // The address the engine is reached at from outside ("https://astro.example.in"), for the
    // payment page's link; empty: the scheme and Host of the request.
    std::string publicUrl;
};

// The store, ephemeris and clock must outlive the router.
void addAccountRoutes(Router &router, store::Store &store, astro::Ephemeris &ephemeris, Clock clock,
                      AccountSettings settings = {});

// Rupees as the client reads them: a whole number when there are no paise.
nlohmann::ordered_json rupees(store::Paise paise);

// "2025-03-05T08:37:00Z"
std::string isoUtc(std::int64_t seconds);

} // namespace http
