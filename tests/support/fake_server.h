#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// One scripted answer: status, body (any bytes: JSON, HTML, invalid UTF-8), headers, and
// how long to wait before answering.
struct FakeAnswer
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json"; // "": none for an empty body, else text/plain
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
};

// A request as the server saw it; the query is decoded, in the order sent.
struct FakeRequest
{
    std::string method;
    std::string path;
    std::string target; // path and query as sent, still encoded
    std::vector<std::pair<std::string, std::string>> query;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;

    bool hasHeader(const std::string &name) const;
    std::string header(const std::string &name) const; // "" when absent
    std::string param(const std::string &name) const;  // "" when absent
    bool hasParam(const std::string &name) const;
};

// A real HTTP server on 127.0.0.1 and a free port, answering what the test scripted:
//
//   FakeServer server;
//   server.on("GET", "/api/v1/astro/meta", 200, R"({"cities":[]})");
//   Api api(server.baseUrl());
//   ... server.requests().back().param("d") ...
//
// An unscripted request gets 404 {"detail": "Not found"}. Handlers run on the server's own
// threads; every method here may be called from the test at any time.
class FakeServer
{
public:
    struct Route
    {
        std::string method;
        std::string path;
        FakeAnswer answer;
    };
    FakeServer();
    explicit FakeServer(std::vector<Route> routes);
    // On a given port (a well-known one a test means to occupy); throws when it is taken.
    explicit FakeServer(int port);
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    static Route answering(std::string path, int status, std::string body,
                           std::string method = "GET");

    FakeServer &on(const std::string &method, const std::string &path, int status,
                   std::string body);
    FakeServer &on(const std::string &method, const std::string &path, FakeAnswer answer);
    // Every later request to this route waits this long before its answer.
    FakeServer &delay(const std::string &method, const std::string &path,
                      std::chrono::milliseconds wait);

    QString baseUrl() const; // http://127.0.0.1:<port>, no trailing slash
    int port() const { return _port; }

    std::vector<FakeRequest> requests() const;
    FakeRequest lastRequest() const; // the most recent; an empty request when none
    // The most recent to one path: the program's own background fetches (the family
    // registry, content packs) reach the same server.
    FakeRequest lastRequest(const std::string &path) const;
    int count(const std::string &method, const std::string &path) const;
    void clearRequests();

    // Off: nothing listens on the port any more, so connections are refused. On: listens
    // again on the same port.
    void setReachable(bool reachable);

private:
    void start(int port);
    void stop();
    void handle(const httplib::Request &request, httplib::Response &response);

    mutable std::mutex _mutex;
    std::condition_variable _stopping;
    bool _stopped = false;
    std::map<std::pair<std::string, std::string>, FakeAnswer> _routes;
    std::vector<FakeRequest> _requests;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
};
