/*
 * Matches request paths against registered route patterns and turns each request into exactly one
 * Response. Paths and patterns are both cut into segments by splitPath. A pattern segment in
 * braces captures the path segment, and a trailing "*" captures the rest of the path. Routes are
 * tried in the order they were added, and the first route whose segments and method fit gets the
 * request. dispatch catches every exception a handler throws and turns it into a JSON error;
 * internalError writes a log line that only a short reference ties to the client's answer.
 */
#include "http/router.h"

#include "http/fields.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <exception>
#include <random>

namespace http {
namespace {

// Empty segments vanish, so "//a//b/" gives ["a", "b"] and "/" gives none. The views point into
// the caller's buffer, which must outlive the result.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const auto end = path.find('/');
        segments.push_back(path.substr(0, end));
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    }
    return segments;
}

// For path "/static/css/a.css" and from = 1, the result is "css/a.css". Repeated or trailing
// slashes in the request are not kept.
std::string rest(const std::vector<std::string_view> &segments, std::size_t from)
{
    std::string joined;
    for (auto i = from; i < segments.size(); ++i) {
        if (i > from)
            joined += '/';
        joined += segments[i];
    }
    return joined;
}

// Ties the answer the client shows to the line in the engine's log, without telling the
// client anything about our code.
std::string failureReference()
{
    // The start is random in 20 bits and each call takes the next value atomically. The 24-bit
    // mask keeps the text at "E" plus six hex digits, which fits the buffer.
    static std::atomic<unsigned> next{static_cast<unsigned>(std::random_device{}()) & 0xFFFFFu};
    char text[16];
    std::snprintf(text, sizeof text, "E%06X", next++ & 0xFFFFFFu);
    return text;
}

Response internalError(const Request &request, const char *what)
{
    // Method, path and message pass through logText, so request text cannot break the log line.
    // The client gets only the reference.
    const auto reference = failureReference();
    std::fprintf(stderr, "rader-engine: %s: %s %s failed: %s\n", reference.c_str(),
                 logText(request.method).c_str(), logText(request.path).c_str(),
                 logText(what).c_str());
    return errorResponse(Status::InternalError, "Internal error (reference " + reference + ")");
}

} // namespace

std::optional<std::string> Request::param(std::string_view name) const
{
    const auto found = query.find(std::string(name));
    if (found == query.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> Request::header(std::string_view name) const
{
    // The server stores header names in lower case, so the lookup name is lowered to match in any
    // case.
    std::string lower(name);
    for (auto &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = headers.find(lower);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> Request::cookie(std::string_view name) const
{
    // Every Cookie header is scanned. The first pair whose name matches exactly wins, and a pair
    // without '=' is skipped. The value comes back as sent.
    const auto [from, to] = headers.equal_range("cookie");
    for (auto it = from; it != to; ++it) {
        std::string_view rest = it->second;
        while (!rest.empty()) {
            const auto end = rest.find(';');
            auto pair = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            const auto equals = pair.find('=');
            if (equals != std::string_view::npos && pair.substr(0, equals) == name)
                return std::string(pair.substr(equals + 1));
        }
    }
    return std::nullopt;
}

Response errorResponse(Status status, const std::string &detail)
{
    return {.status = static_cast<int>(status), .body = {{"detail", detail}}};
}

std::string jsonText(const nlohmann::ordered_json &body)
{
    // Compact output; the replace handler swaps invalid UTF-8 instead of throwing.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string logText(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, so input that already reads "\x0A" cannot pass for an
        // escape: "a\nb" becomes "a\x0Ab".
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            safe += escape;
        } else {
            safe += c;
        }
    }
    return safe;
}

void Router::add(std::string method, std::string pattern, Handler handler, Lane lane)
{
    std::vector<std::string> segments;
    for (const auto segment : splitPath(pattern))
        segments.emplace_back(segment);
    // Insertion order is kept, and laneOf and dispatch both take the first match.
    _routes.push_back({std::move(method), std::move(segments), std::move(handler), lane});
}

bool Router::setLane(std::string_view method, std::string_view pattern, Lane lane)
{
    const auto segments = splitPath(pattern);
    for (auto &route : _routes) {
        // Segments are compared literally, so "{kind}" must be spelled as when added. Slash
        // differences do not matter.
        if (route.method == method && std::equal(route.segments.begin(), route.segments.end(),
                                                 segments.begin(), segments.end())) {
            route.lane = lane;
            return true;
        }
    }
    return false;
}

Lane Router::laneOf(std::string_view method, std::string_view path) const
{
    const auto segments = splitPath(path);
    // HEAD maps to GET just as in dispatch, so the lane found is the lane of the handler that
    // runs.
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (const auto &route : _routes)
        if (route.method == wanted && matches(route, segments, nullptr))
            return route.lane;
    return Lane::Quick;
}

bool Router::matches(const Route &route, const std::vector<std::string_view> &segments,
                     Request *request)
{
    const auto &pattern = route.segments;
    const bool open = !pattern.empty() && pattern.back() == "*";
    const auto fixed = open ? pattern.size() - 1 : pattern.size();
    if (open ? segments.size() < fixed : segments.size() != fixed)
        return false;
    for (std::size_t i = 0; i < fixed; ++i) {
        const auto &part = pattern[i];
        // "{}" has size 2 and is matched literally.
        const bool capture = part.size() > 2 && part.front() == '{' && part.back() == '}';
        if (!capture && part != segments[i])
            return false;
    }
    // Captures are written only after the whole pattern fits, so a failed match leaves the request
    // untouched.
    if (request) {
        for (std::size_t i = 0; i < fixed; ++i) {
            const auto &part = pattern[i];
            if (part.size() > 2 && part.front() == '{' && part.back() == '}')
                request->captures[part.substr(1, part.size() - 2)] = std::string(segments[i]);
        }
        if (open)
            request->captures["*"] = rest(segments, fixed);
    }
    return true;
}

Response Router::dispatch(Request request) const
{
    const auto segments = splitPath(request.path);
    const auto method = request.method == "HEAD" ? std::string("GET") : request.method;
    std::string allowed;
    for (const auto &route : _routes) {
        if (!matches(route, segments, nullptr))
            continue;
        // A path match under another method only adds to the Allow list.
        if (route.method != method) {
            allowed += (allowed.empty() ? "" : ", ") + route.method;
            continue;
        }
        matches(route, segments, &request);
        try {
            // Inside the try, so a refusal of the body becomes an error response like a handler's.
            refuseDeepJson(request.body);
            return route.handler(request);
        } catch (const HttpError &error) {
            return errorResponse(error.status(), error.what());
        } catch (const std::exception &error) {
            // A fault of ours, not of the request: keep serving, and leave a trace.
            return internalError(request, error.what());
        } catch (...) {
            return internalError(request, "unknown exception");
        }
    }
    // No path matched at all gives 404. POST to a GET-only route gives 405 with "Allow: GET".
    if (allowed.empty())
        return errorResponse(Status::NotFound, "Not found: " + request.path);
    auto response = errorResponse(Status::MethodNotAllowed,
                                  request.method + " is not allowed here; use " + allowed);
    response.headers.emplace_back("Allow", allowed);
    return response;
}

} // namespace http
