#include "http/static_routes.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace http {

namespace {

namespace fs = std::filesystem;

bool endsWith(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The request's path relative to a root, when every segment is a plain name: no "..", ".",
// empty segments, backslashes or NULs, and nothing absolute.
std::optional<fs::path> safeRelative(const std::string &rest)
{
    if (rest.empty() || rest.size() > 1024 || rest.front() == '/')
        return std::nullopt;
    fs::path relative;
    std::string_view left(rest);
    while (!left.empty()) {
        const auto slash = left.find('/');
        const std::string_view segment = left.substr(0, slash);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos)
            return std::nullopt;
        relative /= std::string(segment);
        left = slash == std::string_view::npos ? std::string_view() : left.substr(slash + 1);
    }
    return relative;
}

// The file under the root (a folder's index.html for a folder), once links are resolved;
// none when it lies outside the root, is not a regular file or is missing.
std::optional<fs::path> resolveUnder(const fs::path &root, const fs::path &relative)
{
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    fs::path file = fs::canonical(base / relative, error);
    if (!error && fs::is_directory(file, error))
        file = fs::canonical(file / "index.html", error); // a web page's folder
    if (error)
        return std::nullopt;
    const auto [baseEnd, fileAt] =
        std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (baseEnd != base.end() || fileAt == file.end())
        return std::nullopt; // a link that leads out of the root
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

std::string entityTag(const fs::path &file, std::uintmax_t size)
{
    std::error_code error;
    const auto written = fs::last_write_time(file, error);
    const auto ticks = error ? 0 : written.time_since_epoch().count();
    std::ostringstream tag;
    tag << '"' << std::hex << size << '-' << ticks << '"';
    return tag.str();
}

Response serve(const std::vector<fs::path> &roots, const Request &request)
{
    const auto found = request.captures.find("*");
    const auto relative =
        found == request.captures.end() ? std::nullopt : safeRelative(found->second);
    if (!relative)
        return errorResponse(Status::NotFound, "Not found");
    for (const auto &root : roots) {
        const auto file = resolveUnder(root, *relative);
        if (!file)
            continue;
        std::error_code error;
        const auto size = fs::file_size(*file, error);
        if (error || size > kMaxStaticFileBytes)
            return errorResponse(Status::NotFound, "Not found");
        Response response;
        const std::string tag = entityTag(*file, size);
        // Short enough that a new registry reaches clients within minutes; the client's
        // minute-stamped query asks past any cache anyway.
        response.headers = {{"Cache-Control", "public, max-age=60"}, {"ETag", tag}};
        response.contentType = staticContentType(file->filename().string());
        if (request.header("If-None-Match") == tag) {
            response.status = 304;
            response.bytes = std::string();
            return response;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            return errorResponse(Status::NotFound, "Not found");
        response.bytes = std::move(bytes);
        return response;
    }
    return errorResponse(Status::NotFound, "Not found");
}

} // namespace

std::string staticContentType(const std::string &name)
{
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".tar.gz", "application/gzip"},
        {".json", "application/json; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".zip", "application/zip"},
        {".sig", "application/octet-stream"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto &[ending, type] : types)
        if (endsWith(name, ending))
            return std::string(type);
    return "application/octet-stream";
}

void addStaticRoutes(Router &router, std::vector<fs::path> roots)
{
    router.add("GET", "/static/*", [roots = std::move(roots)](const Request &request) {
        return serve(roots, request);
    });
}

fs::path builtInStaticDir(const fs::path &program)
{
    const fs::path beside = program.parent_path() / "static";
    const fs::path shared = program.parent_path().parent_path() / "share" / "rader-engine" / "static";
    std::error_code error;
    return !fs::is_directory(beside, error) && fs::is_directory(shared, error) ? shared : beside;
}

fs::path builtInStaticDir()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path("static") : builtInStaticDir(self);
}

} // namespace http
