#pragma once
// rader-engine's HTTP server: libmicrohttpd in front of a route table. One network thread
// (epoll) reads every connection; a complete request is parked (suspended) while a bounded
// pool of workers computes its answer, so slow or idle clients cost a socket, not a thread.
// What the handlers share must be safe to share between workers.
#include "http/router.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct MHD_Daemon;
struct MHD_Connection;

namespace http {

inline constexpr std::size_t kMaxBodyBytes = 1 << 20;

struct ServerLimits
{
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // A body over the limit is still read (and dropped) up to this much, so that a client
    // that sends its whole request before reading sees the 413; past it the connection is cut.
    std::size_t maxDrainBytes = 8 * kMaxBodyBytes;
    unsigned maxConnections = 1000;
    // Seconds a connection may stay silent, kept alive or in the middle of a request.
    unsigned idleTimeoutSeconds = 10;
    unsigned workers = 0; // 0: one per hardware thread
    // Requests waiting for a worker; more are answered 503 at once.
    std::size_t maxQueuedRequests = 256;
    std::size_t maxHeaderCount = 64;
    std::size_t maxHeaderBytes = 16 * 1024;   // names and values together
    std::size_t maxTargetBytes = 8 * 1024;    // path and query
    std::size_t connectionMemory = 64 * 1024; // the library's own cap on one request's head
    // The reverse proxy in front of a fleet: requests from this address count as coming from
    // the client its X-Forwarded-For names. Empty: the peer is the client.
    std::string trustedProxy;
};

// The client's address for rate limits: the peer, or behind the trusted proxy the last
// address of the request's last X-Forwarded-For header, the one that proxy appended
// (addresses before it are the client's own word).
std::string clientAddress(const std::string &peer, const Request &request,
                          const std::string &trustedProxy);
// "https" when the trusted proxy's X-Forwarded-Proto says the client came over TLS; else
// "http". The proxy's address matches an IPv4 peer also in its IPv6 form ::ffff:a.b.c.d.
std::string clientScheme(const std::string &peer, const Request &request,
                         const std::string &trustedProxy);

class WorkQueue;

class EngineServer
{
public:
    explicit EngineServer(Router router, ServerLimits limits = {});
    ~EngineServer();
    EngineServer(const EngineServer &) = delete;
    EngineServer &operator=(const EngineServer &) = delete;

    // Binds the address; port 0 takes any free port. Returns the port, or -1 on failure (the
    // port is taken, the address is not this machine's).
    int bind(const std::string &address, int port);
    // Serves until stop(); false when it could not serve.
    bool listen();
    // Ends listen() from any thread; called before listen(), listen() returns at once.
    void stop();
    bool isRunning() const;

private:
    struct Exchange;         // one request on its way through the server
    friend struct Callbacks; // the library's C callbacks, in server.cpp

    std::optional<Response> refusal(MHD_Connection *connection, const char *url,
                                    const char *method) const;
    // The request is complete: park the connection while a worker computes the answer.
    void dispatch(MHD_Connection *connection, Exchange *exchange);

    Router _router;
    ServerLimits _limits;
    std::unique_ptr<WorkQueue> _work;
    int _listenSocket = -1;
    MHD_Daemon *_daemon = nullptr;
    std::atomic<bool> _running{false};
    std::mutex _stopMutex;
    std::condition_variable _stopped;
    bool _stopRequested = false;
};

} // namespace http
