#pragma once
// GET /static/*: files published under the data folder's "static", then the engine's own
// built-in static folder (the family registry and web pages).
#include "http/router.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace http {

// Files past this size are not served: every answer is held in memory whole.
inline constexpr std::uintmax_t kMaxStaticFileBytes = 64u * 1024 * 1024;

// The content type for a file name by its ending; "application/octet-stream" when unknown.
std::string staticContentType(const std::string &name);

// Roots are searched in order; a missing root is skipped.
void addStaticRoutes(Router &router, std::vector<std::filesystem::path> roots);

// "<folder of the running engine>/static", where the build puts the built-in files.
std::filesystem::path builtInStaticDir();

} // namespace http
