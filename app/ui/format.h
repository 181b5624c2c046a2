#pragma once

#include "platform/json_view.h"

#include <QString>

// How readings write values that may be missing.

// The mark of a missing value: "—".
QString dash();
// The text, or "—" when it is empty (a missing value shows a dash, not an empty row).
QString orDash(const QString &text);
