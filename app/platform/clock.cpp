#include "platform/clock.h"

namespace Clock {
namespace {
std::optional<QDateTime> &pinned()
{
    static std::optional<QDateTime> value;
    return value;
}
} // namespace

QDateTime nowUtc()
{
    if (pinned())
        return *pinned();
    return QDateTime::currentDateTimeUtc();
}

void setForTests(std::optional<QDateTime> fixed)
{
    if (fixed)
        fixed = fixed->toUTC();
    pinned() = fixed;
}

} // namespace Clock
