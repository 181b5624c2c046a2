#include "store/billing.h"

#include <algorithm>
#include <limits>

namespace store {
namespace {

// The smallest whole k with k * d >= n, for d > 0.
std::int64_t ceilDiv(std::int64_t n, std::int64_t d)
{
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

} // namespace

bool isThere(std::optional<std::int64_t> seen, std::int64_t at)
{
    return seen && at < *seen + kThereFor;
}

bool bothThere(const Presence &seen, std::optional<Party> caller, std::int64_t now)
{
    return (caller == Party::Seeker || isThere(seen.seeker, now)) &&
           (caller == Party::Astrologer || isThere(seen.astrologer, now));
}

bool isOnline(const AstrologerProfile &astrologer, std::int64_t now)
{
    return astrologer.online && isThere(astrologer.seenAt, now);
}

Paise astrologerShare(Paise rate, int commissionPercent)
{
    return rate * (100 - commissionPercent) / 100;
}

Bill billDue(const Meter &meter, const Presence &seen, std::optional<Party> caller, Paise balance,
             std::int64_t now)
{
    Bill bill;
    // The seeker's absence ends the consultation, counted from the start at the earliest (a
    // waiting consultation turns live when the seeker comes back).
    const auto gone =
        std::max(seen.seeker.value_or(meter.startedAt), meter.startedAt) + kSeekerGoneAfter;
    const bool seekerGone = now >= gone;
    // Minutes k from meter.slots to last begin at startedAt + 60 k, before "now" and the end.
    const auto limit = seekerGone ? gone - 1 : now;
    if (limit >= meter.startedAt) {
        const auto last = (limit - meter.startedAt) / kMinute;
        const auto first = static_cast<std::int64_t>(meter.slots);
        if (last >= first) {
            bill.slots = static_cast<int>(last - first + 1);
            // Both were there, by what was seen before, until the earlier absence began.
            std::int64_t billed = 0;
            if (seen.seeker && seen.astrologer) {
                const auto together = std::min(*seen.seeker, *seen.astrologer) + kThereFor;
                const auto before = ceilDiv(together - meter.startedAt, kMinute);
                billed = std::max<std::int64_t>(0, std::min(last + 1, before) - first);
            }
            // The minute that begins with this very call, when only the caller makes it both.
            const auto current = (now - meter.startedAt) / kMinute;
            const bool callerMinute = !seekerGone && (now - meter.startedAt) % kMinute == 0 &&
                                      current >= first && current >= first + billed &&
                                      bothThere(seen, caller, now);
            const auto due = billed + (callerMinute ? 1 : 0);
            const auto affordable = meter.rate > 0 ? std::max<Paise>(balance, 0) / meter.rate
                                                   : std::numeric_limits<std::int64_t>::max();
            const auto paid = std::min(due, affordable);
            bill.minutes = static_cast<int>(paid);
            bill.cost = paid * meter.rate;
            bill.earning = paid * astrologerShare(meter.rate, meter.commissionPercent);
            if (paid < due) {
                // It ends where the first minute it cannot pay begins.
                bill.ends = true;
                bill.endsAt = paid < billed ? meter.startedAt + kMinute * (first + paid) : now;
                bill.endsAt = std::min(bill.endsAt, now);
                return bill;
            }
        }
    }
    if (seekerGone) {
        bill.ends = true;
        bill.endsAt = gone;
    }
    return bill;
}

std::optional<std::int64_t> allowedMinutes(int billed, Paise rate, Paise balance)
{
    if (rate <= 0)
        return std::nullopt;
    return billed + std::max<Paise>(balance, 0) / rate;
}

} // namespace store
