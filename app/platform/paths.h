#pragma once

#include <QString>

// The platform's folders. Each exists when returned, except where noted.
namespace Paths {
QString appData();   // this app's private data folder (owner only), made at the first call
QString downloads(); // the user's Downloads folder; empty when the platform has none
QString temp();      // the temporary folder
QString assets();    // data/assets beside the app library (need not exist)
} // namespace Paths
