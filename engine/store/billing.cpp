#include "store/billing.h"

#include <algorithm>

namespace store {

int minutesStarted(std::int64_t startedAt, std::int64_t now)
{
    if (now < startedAt)
        return 1;
    return static_cast<int>(std::min<std::int64_t>((now - startedAt) / 60 + 1, 1'000'000));
}

Paise astrologerShare(Paise rate, int commissionPercent)
{
    return rate * (100 - commissionPercent) / 100;
}

Bill billDue(std::int64_t startedAt, int billed, Paise rate, int commissionPercent, Paise balance,
             std::int64_t now)
{
    Bill bill;
    const int due = minutesStarted(startedAt, now) - billed;
    if (due <= 0)
        return bill;
    const std::int64_t affordable = rate > 0 ? std::max<Paise>(balance, 0) / rate : due;
    bill.minutes = static_cast<int>(std::min<std::int64_t>(due, affordable));
    bill.cost = bill.minutes * rate;
    bill.earning = bill.minutes * astrologerShare(rate, commissionPercent);
    if (bill.minutes < due) {
        bill.ends = true;
        // The last paid minute ran out before "now".
        bill.endsAt = std::min(now, startedAt + 60 * std::int64_t(billed + bill.minutes));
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
