#pragma once

#include "platform/json_view.h"

#include <QString>

// Money and server times as every consultation screen shows them.

// "₹" and the amount: a whole value without decimals, any other with exactly two, no
// thousands separators (₹200, ₹12.50, ₹-50). A value that is not a number is read from its
// text form, and counts as 0 when that fails.
QString rupees(double value);
QString rupees(const JsonView &value);

// A server time stamp in Indian Standard Time: "5 Mar 2025, 14:07". A stamp without a zone
// is UTC; a text that is no time stamp comes back unchanged.
QString fmtIst(const QString &stamp);

// The minutes a balance pays for at a rate, the fraction dropped; "∞" for a free rate.
QString minutesFor(double balance, double rate);
