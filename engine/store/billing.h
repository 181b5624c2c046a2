#pragma once
// The billing rule of a consultation, shared by every store backend.
//
// A side is there while it has been seen within the last two minutes: the seeker by a call of
// their chat, the astrologer by a call of the console or of their chat while their "online"
// switch is on. An active consultation counts minutes of the server's clock from the start of
// billing; a minute is billed, at the rate fixed at the start, when both sides are there as it
// begins, so billing pauses as soon as either side has gone two minutes without a call and
// resumes with the next minute both are back. When the wallet cannot pay for such a minute the
// consultation ends where that minute begins; when the seeker has not been seen for five
// minutes it ends then. The astrologer's share of a minute is the rate less the platform's
// commission, rounded down to whole paise.
#include "store/store.h"

#include <cstdint>
#include <optional>

namespace store {

inline constexpr std::int64_t kThereFor = 120;           // a side not seen longer is away
inline constexpr std::int64_t kSeekerGoneAfter = 300;    // an active consultation then ends
inline constexpr std::int64_t kWaitingLasts = 24 * 3600; // a waiting one ends unbilled after
inline constexpr std::int64_t kMinute = 60;

// When each side was last seen before the call being settled; the astrologer none while the
// switch is off.
struct Presence
{
    std::optional<std::int64_t> seeker;
    std::optional<std::int64_t> astrologer;
};

bool isThere(std::optional<std::int64_t> seen, std::int64_t at);

// Both sides are there at "now"; the side making the call (if any) is there.
bool bothThere(const Presence &seen, std::optional<Party> caller, std::int64_t now);

// An active consultation's billing so far.
struct Meter
{
    std::int64_t startedAt = 0;
    int slots = 0; // minutes since startedAt already decided, billed or passed over
    Paise rate = 0;
    int commissionPercent = 0;
};

struct Bill
{
    int slots = 0;     // minutes decided now, billed or passed over
    int minutes = 0;   // minutes to bill now
    Paise cost = 0;    // what the seeker pays for them
    Paise earning = 0; // the astrologer's share of it
    bool ends = false; // the money ran out or the seeker has gone
    std::int64_t endsAt = 0;
};

// The astrologer's switch is on and their console or a chat has called within two minutes.
bool isOnline(const AstrologerProfile &astrologer, std::int64_t now);

Paise astrologerShare(Paise rate, int commissionPercent);

// What to bill at "now" for the minutes begun since the last decision (a clock behind the
// start decides nothing; racing calls each find the minutes already decided).
Bill billDue(const Meter &meter, const Presence &seen, std::optional<Party> caller, Paise balance,
             std::int64_t now);

// The whole minutes the consultation may last with the balance: none for a free one.
std::optional<std::int64_t> allowedMinutes(int billed, Paise rate, Paise balance);

} // namespace store
