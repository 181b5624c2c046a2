#pragma once

#include "platform/json_view.h"

#include <QString>

// How readings write values that may be missing.

// The mark of a missing value: "—".
QString dash();
// The text, or "—" when it is empty (a missing value shows a dash, not an empty row).
QString orDash(const QString &text);
// A number of a reading: rounded to `digits` decimals, whole numbers without a
// decimal point, others without trailing zeros (12.0 → "12", 12.34 → "12.3"); an absent
// value is "—", any other value that is not a number shows its text form.
QString fmtNum(const JsonView &value, int digits = 1);
QString fmtNum(double value, int digits = 1);
