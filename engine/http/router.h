#pragma once
// The engine's table of routes: a handler takes a parsed request and returns a status with a
// JSON body. Every failure becomes {"detail": ...}; dispatch never throws.
#include "http/http_error.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Request
{
    std::string method; // upper case; HEAD is served as GET
    std::string path;   // decoded, without the query
    std::multimap<std::string, std::string> query;
    std::string body;
    // Header names in lower case.
    std::multimap<std::string, std::string> headers;
    // The peer's numeric address ("127.0.0.1", "::1"); empty when unknown.
    std::string remoteAddress;
    // How the client reached us: "https" behind a TLS proxy that says so, else "http".
    std::string scheme = "http";
    // Values of the pattern's {name} segments, and "*" for the rest of a path after a
    // trailing "*".
    std::map<std::string, std::string, std::less<>> captures;

    // The first value given for the name; none when absent.
    std::optional<std::string> param(std::string_view name) const;
    // The first value of a header, named in any case.
    std::optional<std::string> header(std::string_view name) const;
    // A cookie's value from the "Cookie" headers; none when absent.
    std::optional<std::string> cookie(std::string_view name) const;
};

struct Response
{
    int status = 200;
    nlohmann::ordered_json body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A document that is not JSON (a PDF report): sent as is with its type instead of body.
    std::optional<std::string> bytes;
    std::string contentType;
};

using Handler = std::function<Response(const Request &)>;

// Which workers compute a route's answers. Heavy work (password hashing, PDFs, the long
// searches) holds a core for tens or hundreds of milliseconds; it has its own bounded lane so
// that a flood of it never queues a quick answer behind it.
enum class Lane { Quick, Heavy };

Response errorResponse(Status status, const std::string &detail);

// The body as UTF-8 JSON text; bytes that are not UTF-8 (a city name in a query, say)
// become U+FFFD instead of failing the answer.
std::string jsonText(const nlohmann::ordered_json &body);

// Text from a request made safe for one log line: control bytes and backslashes become
// \xNN escapes, so a "%0a" in a path cannot start a forged line.
std::string logText(std::string_view text);

class Router
{
public:
    // pattern: "/api/v1/astro/meta", "/api/v1/astro/report/{kind}", "/static/*".
    void add(std::string method, std::string pattern, Handler handler, Lane lane = Lane::Quick);
    // Moves the route added with this method and pattern; false when there is none.
    bool setLane(std::string_view method, std::string_view pattern, Lane lane);
    // The lane of the route that answers this method and path; Quick when none does (a 404
    // or 405 is quick).
    Lane laneOf(std::string_view method, std::string_view path) const;

    // 404 when no pattern matches the path, 405 (with "Allow") when one matches but not for
    // this method, the handler's HttpError as its status, any other exception as 500. A body
    // nested deeper than kMaxJsonDepth is 400 before any handler builds it.
    Response dispatch(Request request) const;

private:
    struct Route
    {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
        Lane lane = Lane::Quick;
    };
    static bool matches(const Route &route, const std::vector<std::string_view> &segments,
                        Request *request);

    std::vector<Route> _routes;
};

} // namespace http
