#pragma once

#include "family/tavo_profile.h"

#include <QCoroTask>

#include <functional>

class AppContext;

// Selects a tab of the home shell by its index.
using TavoTabSelector = std::function<void(int index)>;

// Wires the app into the family once, after the saved people are loaded: the details it
// shares, the profile take-over, the start link and links that arrive later.
void hookUpTavo(AppContext &context, TavoTabSelector selectTab);
// Acts on one incoming link.
QCoro::Task<> handleTavoLink(AppContext &context, TavoTabSelector selectTab, TavoLinkIn link);
