#pragma once
// "rader-engine admin ...": the operator's commands on the account store of a data folder.
// They work while an engine serves the same folder (SQLite in WAL mode).
#include <cstdio>
#include <string>
#include <vector>

namespace http {

// The store's file inside a data folder.
std::string accountStorePath(const std::string &dataDir);

// The arguments after "admin"; the exit code (0 done, 1 failed, 2 bad arguments).
int runAdmin(const std::vector<std::string> &arguments, const std::string &defaultDataDir,
             std::FILE *out, std::FILE *err);

std::string adminUsageText();

} // namespace http
