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

// The built-in files of an engine program: "<its folder>/static" as in a build folder or
// the desktop package, else "<its folder>/../share/rader-engine/static" as installed in
// /usr/bin; the first when neither exists.
std::filesystem::path builtInStaticDir(const std::filesystem::path &program);
// builtInStaticDir of the running engine.
std::filesystem::path builtInStaticDir();

} // namespace http
