#pragma once
// rader-engine's HTTP server: libmicrohttpd in front of a route table. One network thread
// (epoll) reads every connection; a complete request is parked (suspended) while a bounded
// pool of workers computes its answer, so slow or idle clients cost a socket, not a thread.
// Heavy routes have workers of their own (see Lane). What the handlers share must be safe to
// share between workers.
#include "http/router.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
    // Connections one address may hold; once three quarters of maxConnections are taken, an
    // address gets no more past the smaller number, so that the last slots are left for new
    // addresses. Past either the connection is closed at once. The trusted proxy, which
    // carries every client, is held to neither.
    unsigned maxConnectionsPerAddress = 64;
    unsigned maxConnectionsPerAddressWhenBusy = 8;
    // Seconds a connection may stay silent, kept alive or in the middle of a request.
    unsigned idleTimeoutSeconds = 10;
    // A request head must be complete this long after the connection opened or its last
    // answer went out, however steadily its bytes trickle in; else the connection is closed.
    std::chrono::milliseconds headTimeout = std::chrono::seconds(10);
    unsigned workers = 0; // the quick lane; 0: one per hardware thread
    // The heavy lane; 0: half the hardware threads, at least one. They run at a lower CPU
    // priority, so quick answers go first when both want a core.
    unsigned heavyWorkers = 0;
    // Requests waiting for a worker of each lane; more are answered 503 at once.
    std::size_t maxQueuedRequests = 256;
    std::size_t maxQueuedHeavyRequests = 64;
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
    struct Peer;             // one open connection
    friend struct Callbacks; // the library's C callbacks, in server.cpp

    std::optional<Response> refusal(MHD_Connection *connection, const char *url,
                                    const char *method) const;
    // The request is complete: park the connection while a worker of its route's lane
    // computes the answer.
    void dispatch(MHD_Connection *connection, Exchange *exchange);

    // The connection limits, kept by the network thread's callbacks.
    bool admits(const std::string &address);
    void opened(MHD_Connection *connection, void **context);
    void closed(void **context);
    void awaitHead(MHD_Connection *connection, bool awaiting);
    // Cuts the connections whose request head is overdue; called from listen()'s thread.
    void closeSlowHeads();

    Router _router;
    ServerLimits _limits;
    std::unique_ptr<WorkQueue> _work;
    std::unique_ptr<WorkQueue> _heavyWork;
    std::mutex _peersMutex;
    std::unordered_set<Peer *> _peers;
    std::unordered_map<std::string, unsigned> _perAddress;
    int _listenSocket = -1;
    MHD_Daemon *_daemon = nullptr;
    std::atomic<bool> _running{false};
    std::mutex _stopMutex;
    std::condition_variable _stopped;
    bool _stopRequested = false;
};

} // namespace http
