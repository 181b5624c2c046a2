#pragma once

#include <QDateTime>

#include <optional>

// The one source of "now". Tests pin it; everything else reads it.
namespace Clock {
QDateTime nowUtc();
void setForTests(std::optional<QDateTime> fixed);
} // namespace Clock
