#include "support/fake_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Each char goes through unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Returns -1 for a non-hex character so the caller can leave a malformed escape as literal text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a space, %XX a byte.
std::string formDecode(const std::string &text)
{
    std::string out;
    // A "%" is decoded only when two hex digits follow it, so "a%2Fb+c" becomes "a/b c" while "%4"
    // or "%zz" stay as they are.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes the text after the first "?" and splits it at "&". Empty parts are skipped, and a part
// without "=" gets an empty value, so "/x?a=1&&b" gives (a, 1) and (b, "").
std::vector<std::pair<std::string, std::string>> queryOf(const std::string &target)
{
    std::vector<std::pair<std::string, std::string>> items;
    const auto mark = target.find('?');
    if (mark == std::string::npos)
        return items;
    std::string rest = target.substr(mark + 1);
    std::size_t start = 0;
    // Using <= visits a trailing part after the last "&". Capping end at the size handles the
    // final part, where find returns npos.
    while (start <= rest.size()) {
        const auto end = std::min(rest.find('&', start), rest.size());
        const std::string part = rest.substr(start, end - start);
        if (!part.empty()) {
            const auto eq = part.find('=');
            items.emplace_back(formDecode(part.substr(0, eq)),
                               eq == std::string::npos ? "" : formDecode(part.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

} // namespace

// Header names are stored lowercased by handle, so lowering the asked name makes lookups
// case-insensitive.
bool FakeRequest::hasHeader(const std::string &name) const
{
    return headers.count(lower(name)) > 0;
}

std::string FakeRequest::header(const std::string &name) const
{
    const auto found = headers.find(lower(name));
    return found == headers.end() ? std::string() : found->second;
}

bool FakeRequest::hasParam(const std::string &name) const
{
    return std::any_of(query.begin(), query.end(), [&](const auto &p) { return p.first == name; });
}

// Returns the first matching value, or empty when the name is absent. hasParam tells an absent
// name from an empty value.
std::string FakeRequest::param(const std::string &name) const
{
    for (const auto &[key, value] : query)
        if (key == name)
            return value;
    return {};
}

FakeServer::FakeServer() : FakeServer(std::vector<Route>{}) {}

// Routes are registered before start, so the first request already sees them. Port 0 asks for any
// free port.
FakeServer::FakeServer(std::vector<Route> routes)
{
    for (auto &route : routes)
        on(route.method, route.path, std::move(route.answer));
    start(0);
}

FakeServer::FakeServer(int port)
{
    start(port);
}

FakeServer::~FakeServer()
{
    stop();
}

FakeServer::Route FakeServer::answering(std::string path, int status, std::string body,
                                        std::string method)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return Route{std::move(method), std::move(path), std::move(answer)};
}

FakeServer &FakeServer::on(const std::string &method, const std::string &path, int status,
                           std::string body)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return on(method, path, std::move(answer));
}

// Replaces any earlier answer for the same method and path.
FakeServer &FakeServer::on(const std::string &method, const std::string &path, FakeAnswer answer)
{
    std::scoped_lock lock(_mutex);
    _routes[{method, path}] = std::move(answer);
    return *this;
}

// Throws when the route is not scripted yet, because the wait is stored on the existing answer.
FakeServer &FakeServer::delay(const std::string &method, const std::string &path,
                              std::chrono::milliseconds wait)
{
    std::scoped_lock lock(_mutex);
    auto found = _routes.find({method, path});
    if (found == _routes.end())
        throw std::logic_error("delay: script the route first");
    found->second.delay = wait;
    return *this;
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

std::vector<FakeRequest> FakeServer::requests() const
{
    std::scoped_lock lock(_mutex);
    return _requests;
}

FakeRequest FakeServer::lastRequest() const
{
    std::scoped_lock lock(_mutex);
    return _requests.empty() ? FakeRequest{} : _requests.back();
}

FakeRequest FakeServer::lastRequest(const std::string &path) const
{
    std::scoped_lock lock(_mutex);
    for (auto it = _requests.rbegin(); it != _requests.rend(); ++it)
        if (it->path == path)
            return *it;
    return {};
}

int FakeServer::count(const std::string &method, const std::string &path) const
{
    std::scoped_lock lock(_mutex);
    return int(std::count_if(_requests.begin(), _requests.end(), [&](const FakeRequest &r) {
        return r.method == method && r.path == path;
    }));
}

void FakeServer::clearRequests()
{
    std::scoped_lock lock(_mutex);
    _requests.clear();
}

// Does nothing when the state already matches. A restart reuses _port, so a baseUrl handed out
// earlier stays valid.
void FakeServer::setReachable(bool reachable)
{
    if (reachable == bool(_server))
        return;
    if (reachable)
        start(_port);
    else
        stop();
}

void FakeServer::start(int port)
{
    auto server = std::make_unique<httplib::Server>();
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    server->Patch(".*", handler);
    server->Options(".*", handler);
    // One request per connection: nothing lingers when the server is switched off.
    server->set_keep_alive_max_count(1);
    // With port 0 the system picks a free port. An explicit port that fails to bind yields -1.
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("FakeServer: cannot bind 127.0.0.1");
    {
        std::scoped_lock lock(_mutex);
        _stopped = false;
    }
    _port = bound;
    // The thread gets the raw pointer while the unique_ptr keeps ownership. stop joins the thread
    // before the server is released.
    _thread = std::thread([raw = server.get()] { raw->listen_after_bind(); });
    // stop() does nothing before the server runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to five seconds, because calling stop on a server that is not yet running would
    // not end a later listen.
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _server = std::move(server);
    if (!_server->is_running()) {
        stop();
        throw std::runtime_error("FakeServer: the server did not start");
    }
}

// Setting _stopped and notifying wakes delayed handlers, so the join below does not wait out their
// delays.
void FakeServer::stop()
{
    {
        std::scoped_lock lock(_mutex);
        _stopped = true; // delayed answers give up their wait
    }
    _stopping.notify_all();
    if (_server)
        _server->stop();
    if (_thread.joinable())
        _thread.join();
    _server.reset();
}

void FakeServer::handle(const httplib::Request &request, httplib::Response &response)
{
    FakeRequest seen;
    seen.method = request.method;
    seen.path = request.path;
    seen.target = request.target;
    seen.query = queryOf(request.target);
    for (const auto &[name, value] : request.headers)
        seen.headers.emplace(lower(name), value);
    seen.body = request.body;

    FakeAnswer answer;
    {
        std::unique_lock lock(_mutex);
        // Unscripted requests are recorded too, so count and lastRequest include requests answered
        // with 404.
        _requests.push_back(seen);
        const auto found = _routes.find({request.method, request.path});
        if (found != _routes.end()) {
            answer = found->second;
        } else {
            answer.status = 404;
            answer.body = R"({"detail": "Not found"})";
        }
        // wait_for releases _mutex while waiting, so other requests and stop can proceed, and it
        // ends early once _stopped is set.
        if (answer.delay.count() > 0)
            _stopping.wait_for(lock, answer.delay, [this] { return _stopped; });
    }
    response.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        response.set_header(name, value);
    // With no content type only the body is set. Otherwise set_content sends the body with that
    // Content-Type.
    if (answer.contentType.empty())
        response.body = answer.body;
    else
        response.set_content(answer.body, answer.contentType);
}
