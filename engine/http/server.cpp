#include "http/server.h"

#include <httplib.h>

#include <string>
#include <utility>

namespace http {
namespace {

// Paths are matched by the library with std::regex before our router sees them; its
// recursive matcher must never meet a path long enough to exhaust a worker's stack.
constexpr std::size_t kMaxPathLength = 1024;

void writeJson(httplib::Response &res, const Response &answer)
{
    res.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        res.set_header(name, value);
    res.set_content(jsonText(answer.body), "application/json; charset=utf-8");
}

std::string statusDetail(int status)
{
    switch (status) {
    case 400:
        return "Malformed request: its first line, headers or body length cannot be read";
    case 404:
        return "Not found";
    case 413:
        return "The request body is too large";
    case 414:
        return "The request address is too long";
    default:
        return "Request failed (" + std::to_string(status) + ")";
    }
}

} // namespace

EngineServer::EngineServer(Router router, std::size_t maxBodyBytes)
    : _router(std::move(router)), _server(std::make_unique<httplib::Server>())
{
    _server->set_payload_max_length(maxBodyBytes);
    _server->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (req.path.size() <= kMaxPathLength)
            return httplib::Server::HandlerResponse::Unhandled;
        writeJson(res, errorResponse(Status::NotFound, "Not found"));
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto serve = [this](const httplib::Request &req, httplib::Response &res) {
        Request request{.method = req.method, .path = req.path, .body = req.body};
        for (const auto &[name, value] : req.params)
            request.query.emplace(name, value);
        writeJson(res, _router.dispatch(std::move(request)));
    };
    // "[\s\S]*": "." would leave paths with a decoded line break to the library's 404.
    const std::string any = R"([\s\S]*)";
    _server->Get(any, serve);
    _server->Post(any, serve);
    _server->Put(any, serve);
    _server->Patch(any, serve);
    _server->Delete(any, serve);
    _server->Options(any, serve);
    // Whatever the library refuses itself (a malformed request line, a body over the limit,
    // an address too long) still answers in our error shape.
    const httplib::Server::HandlerWithResponse onError = [](const httplib::Request &,
                                                            httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const int status = res.status;
        writeJson(res, {.status = status, .body = {{"detail", statusDetail(status)}}});
        return httplib::Server::HandlerResponse::Handled;
    };
    _server->set_error_handler(onError);
}

EngineServer::~EngineServer()
{
    stop();
}

int EngineServer::bind(const std::string &address, int port)
{
    if (port == 0)
        return _server->bind_to_any_port(address);
    return _server->bind_to_port(address, port) ? port : -1;
}

bool EngineServer::listen()
{
    return _server->listen_after_bind();
}

void EngineServer::stop()
{
    _server->stop();
}

bool EngineServer::isRunning() const
{
    return _server->is_running();
}

} // namespace http
