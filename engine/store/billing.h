#pragma once
// The billing rule of a consultation, shared by every store backend: while active, each
// started minute (by the server's clock, from the start of billing) costs the rate; when the
// wallet cannot pay for the minute that has started, the consultation ends at the last paid
// minute. The astrologer's share of a minute is the rate less the platform's commission,
// rounded down to whole paise.
#include "store/store.h"

#include <cstdint>
#include <optional>

namespace store {

struct Bill
{
    int minutes = 0;   // minutes to bill now
    Paise cost = 0;    // what the seeker pays for them
    Paise earning = 0; // the astrologer's share of it
    bool ends = false; // the money ran out
    std::int64_t endsAt = 0;
};

// Minutes started by "now" for billing that began at startedAt (the first minute starts at
// once; a clock that went back still counts that one).
int minutesStarted(std::int64_t startedAt, std::int64_t now);

Paise astrologerShare(Paise rate, int commissionPercent);

// What to bill now for an active consultation that has billed `billed` minutes so far.
Bill billDue(std::int64_t startedAt, int billed, Paise rate, int commissionPercent, Paise balance,
             std::int64_t now);

// The whole minutes the consultation may last with the balance: none for a free one.
std::optional<std::int64_t> allowedMinutes(int billed, Paise rate, Paise balance);

} // namespace store
