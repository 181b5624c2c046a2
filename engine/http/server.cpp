#include "http/server.h"

#include "http/work_queue.h"

#include <microhttpd.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace http {
namespace {

// Room for a burst of clients connecting at once; the kernel caps it at somaxconn.
constexpr int kListenBacklog = 1024;

// The heavy lane's nice value: a quick answer that wants a core gets it about ten times as
// often as a heavy one (Linux's scheduler weighs nice 10 at a tenth of nice 0).
constexpr int kHeavyNiceness = 10;

using SteadyClock = std::chrono::steady_clock;

constexpr std::array kMethods{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};

MHD_Result send(MHD_Connection *connection, const Response &answer, bool close)
{
    const auto text = answer.bytes ? std::string() : jsonText(answer.body);
    const auto &payload = answer.bytes ? *answer.bytes : text;
    auto *response = MHD_create_response_from_buffer(
        payload.size(), const_cast<char *>(payload.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, "Content-Type",
                            answer.bytes ? answer.contentType.c_str()
                                         : "application/json; charset=utf-8");
    for (const auto &[name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    // After a refusal the rest of the stream cannot be trusted to start a new request.
    if (close)
        MHD_add_response_header(response, "Connection", "close");
    const auto queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

struct HeadSize
{
    std::size_t count = 0;
    std::size_t bytes = 0;
};

MHD_Result addHeader(void *size, MHD_ValueKind, const char *, std::size_t keySize, const char *,
                     std::size_t valueSize)
{
    auto &head = *static_cast<HeadSize *>(size);
    ++head.count;
    head.bytes += keySize + valueSize;
    return MHD_YES;
}

MHD_Result addQuery(void *request, MHD_ValueKind, const char *key, std::size_t keySize,
                    const char *value, std::size_t valueSize)
{
    static_cast<Request *>(request)->query.emplace(
        std::string(key, keySize), value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

MHD_Result addRequestHeader(void *request, MHD_ValueKind, const char *key, std::size_t keySize,
                            const char *value, std::size_t valueSize)
{
    std::string name(key, keySize);
    for (auto &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static_cast<Request *>(request)->headers.emplace(
        std::move(name), value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

std::string numericAddress(const sockaddr *address)
{
    if (!address)
        return {};
    const socklen_t size =
        address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(address, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return host;
}

std::string peerAddress(MHD_Connection *connection)
{
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? numericAddress(info->client_addr) : std::string();
}

int socketOf(MHD_Connection *connection)
{
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// The client has closed its end (or the connection broke) while its request waited: nobody
// would read the answer. A client that only half-closes after its request counts as gone too.
bool clientLeft(int socket)
{
    pollfd state{.fd = socket, .events = POLLRDHUP, .revents = 0};
    return socket >= 0 && ::poll(&state, 1, 0) > 0 &&
           (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

namespace {

// An IPv4 peer of a socket listening on IPv6 reads "::ffff:a.b.c.d": it is a.b.c.d.
std::string plainAddress(const std::string &address)
{
    constexpr std::string_view kMapped = "::ffff:";
    if (address.size() > kMapped.size() && address.find('.') != std::string::npos &&
        std::equal(kMapped.begin(), kMapped.end(), address.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return address.substr(kMapped.size());
    return address;
}

bool fromTrustedProxy(const std::string &peer, const std::string &trustedProxy)
{
    return !trustedProxy.empty() && plainAddress(peer) == plainAddress(trustedProxy);
}

} // namespace

std::string clientScheme(const std::string &peer, const Request &request,
                         const std::string &trustedProxy)
{
    if (!fromTrustedProxy(peer, trustedProxy))
        return "http";
    auto proto = request.header("x-forwarded-proto").value_or("");
    for (auto &c : proto)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return proto == "https" ? "https" : "http";
}

std::string clientAddress(const std::string &rawPeer, const Request &request,
                          const std::string &trustedProxy)
{
    const auto peer = plainAddress(rawPeer);
    if (!fromTrustedProxy(peer, trustedProxy))
        return peer;
    const auto [first, end] = request.headers.equal_range("x-forwarded-for");
    if (first == end)
        return peer;
    const auto &list = std::prev(end)->second;
    const auto comma = list.rfind(',');
    auto last = comma == std::string::npos ? list : list.substr(comma + 1);
    const auto from = last.find_first_not_of(" \t");
    const auto to = last.find_last_not_of(" \t");
    last = from == std::string::npos ? std::string() : last.substr(from, to - from + 1);
    // A bounded key: the value goes into the store as the failure counter's name.
    return last.empty() || last.size() > 64 ? peer : last;
}

struct EngineServer::Exchange
{
    Request request;
    std::size_t received = 0; // body bytes read so far
    bool tooLarge = false;
    // Set by the worker before it resumes the connection; the resume orders it for the reader.
    std::atomic<bool> answered{false};
    Response answer;
    bool closeAfter = false;
    bool abandoned = false; // the client left before a worker took the request
};

struct EngineServer::Peer
{
    std::string address;
    int socket = -1;
    bool counted = false; // held to the per-address limits
    // Since when a request head is awaited; none while a request is read or answered.
    std::optional<SteadyClock::time_point> awaitingHead;
};

struct Callbacks
{
    static MHD_Result onRequest(void *self, MHD_Connection *connection, const char *url,
                                const char *method, const char *, const char *upload,
                                std::size_t *uploadSize, void **context)
    {
        auto &server = *static_cast<EngineServer *>(self);
        auto *exchange = static_cast<EngineServer::Exchange *>(*context);
        if (!exchange) { // the head has arrived, the body (if any) has not
            server.awaitHead(connection, false);
            if (const auto refused = server.refusal(connection, url, method))
                return send(connection, *refused, true);
            exchange = new EngineServer::Exchange;
            *context = exchange;
            exchange->request.method = method;
            exchange->request.path = url;
            MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, addQuery,
                                        &exchange->request);
            MHD_get_connection_values_n(connection, MHD_HEADER_KIND, addRequestHeader,
                                        &exchange->request);
            const auto peer = peerAddress(connection);
            exchange->request.remoteAddress =
                clientAddress(peer, exchange->request, server._limits.trustedProxy);
            exchange->request.scheme =
                clientScheme(peer, exchange->request, server._limits.trustedProxy);
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            // A chunked body has no size up front: keep reading, but stop keeping it once it
            // is over the limit, and stop reading it once past what is worth draining.
            const auto &limits = server._limits;
            auto &body = exchange->request.body;
            exchange->received += *uploadSize;
            if (exchange->received > limits.maxBodyBytes + limits.maxDrainBytes)
                return MHD_NO;
            if (exchange->received > limits.maxBodyBytes) {
                exchange->tooLarge = true;
                std::string().swap(body);
            } else {
                body.append(upload, *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->tooLarge)
            return send(connection,
                        errorResponse(Status::PayloadTooLarge, "The request body is too large"),
                        true);
        if (exchange->answered)
            return exchange->abandoned ? MHD_NO
                                       : send(connection, exchange->answer, exchange->closeAfter);
        server.dispatch(connection, exchange);
        return MHD_YES;
    }

    static void onCompleted(void *self, MHD_Connection *connection, void **context,
                            MHD_RequestTerminationCode)
    {
        delete static_cast<EngineServer::Exchange *>(*context);
        *context = nullptr;
        // A kept-alive connection now waits for its next request's head.
        static_cast<EngineServer *>(self)->awaitHead(connection, true);
    }

    static MHD_Result onAccept(void *self, const sockaddr *address, socklen_t)
    {
        return static_cast<EngineServer *>(self)->admits(numericAddress(address)) ? MHD_YES
                                                                                  : MHD_NO;
    }

    static void onConnection(void *self, MHD_Connection *connection, void **context,
                             MHD_ConnectionNotificationCode code)
    {
        auto &server = *static_cast<EngineServer *>(self);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            server.closed(context);
            return;
        }
        // Answers are small and go out whole; without this a kept-alive client's next answer
        // can wait for its delayed acknowledgement.
        const int on = 1;
        if (const int socket = socketOf(connection); socket >= 0)
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        server.opened(connection, context);
    }
};

EngineServer::EngineServer(Router router, ServerLimits limits)
    : _router(std::move(router)), _limits(limits),
      _work(std::make_unique<WorkQueue>(limits.workers, limits.maxQueuedRequests)),
      _heavyWork(std::make_unique<WorkQueue>(
          limits.heavyWorkers ? limits.heavyWorkers
                              : std::max(1u, std::thread::hardware_concurrency() / 2),
          limits.maxQueuedHeavyRequests, kHeavyNiceness))
{
}

EngineServer::~EngineServer()
{
    stop();
    if (_listenSocket >= 0 && !_daemon)
        ::close(_listenSocket);
}

std::optional<Response> EngineServer::refusal(MHD_Connection *connection, const char *url,
                                              const char *method) const
{
    const std::string_view name(method);
    if (std::find(kMethods.begin(), kMethods.end(), name) == kMethods.end())
        return errorResponse(Status::NotImplemented, std::string(name) + " is not supported");

    HeadSize query;
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, addHeader, &query);
    if (std::strlen(url) + query.bytes + 2 * query.count > _limits.maxTargetBytes)
        return errorResponse(Status::UriTooLong, "The request address is too long");

    HeadSize head;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, addHeader, &head);
    if (head.count > _limits.maxHeaderCount || head.bytes > _limits.maxHeaderBytes)
        return errorResponse(Status::HeaderFieldsTooLarge, "The request has too many headers");

    // A declared length past what would be drained is refused before the body is read; the
    // library itself refuses one it cannot read.
    const char *length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length && std::strtoull(length, nullptr, 10) > _limits.maxBodyBytes + _limits.maxDrainBytes)
        return errorResponse(Status::PayloadTooLarge, "The request body is too large");
    return std::nullopt;
}

void EngineServer::dispatch(MHD_Connection *connection, Exchange *exchange)
{
    const auto lane = _router.laneOf(exchange->request.method, exchange->request.path);
    auto &work = lane == Lane::Heavy ? *_heavyWork : *_work;
    const int socket = socketOf(connection);
    // Suspended before the worker can see it, so that its resume always finds it parked.
    MHD_suspend_connection(connection);
    const bool queued = work.tryPost([this, connection, exchange, socket] {
        // A parked connection is not polled, so the library cannot tell that its client left;
        // look before spending a worker on an answer nobody reads.
        if (clientLeft(socket)) {
            exchange->abandoned = true;
        } else {
            try {
                exchange->answer = _router.dispatch(std::move(exchange->request));
            } catch (...) { // dispatch answers its handlers' failures; this is out of memory
                exchange->answer = errorResponse(Status::InternalError, "Internal error");
                exchange->closeAfter = true;
            }
        }
        exchange->answered = true;
        MHD_resume_connection(connection);
    });
    if (queued)
        return;
    exchange->answer =
        errorResponse(Status::ServiceUnavailable, "The engine is busy; try again in a moment");
    exchange->answer.headers.emplace_back("Retry-After", "1");
    exchange->closeAfter = true;
    exchange->answered = true;
    MHD_resume_connection(connection);
}

bool EngineServer::admits(const std::string &address)
{
    if (!_limits.trustedProxy.empty() && address == _limits.trustedProxy)
        return true;
    std::scoped_lock lock(_peersMutex);
    const bool busy = _peers.size() >= _limits.maxConnections / 4 * 3;
    const auto held = _perAddress.find(address);
    const unsigned holding = held == _perAddress.end() ? 0 : held->second;
    return holding < (busy ? std::min(_limits.maxConnectionsPerAddressWhenBusy,
                                      _limits.maxConnectionsPerAddress)
                           : _limits.maxConnectionsPerAddress);
}

void EngineServer::opened(MHD_Connection *connection, void **context)
{
    auto *peer = new Peer{.address = peerAddress(connection),
                          .socket = socketOf(connection),
                          .awaitingHead = SteadyClock::now()};
    peer->counted = _limits.trustedProxy.empty() || peer->address != _limits.trustedProxy;
    *context = peer;
    std::scoped_lock lock(_peersMutex);
    _peers.insert(peer);
    if (peer->counted)
        ++_perAddress[peer->address];
}

void EngineServer::closed(void **context)
{
    auto *peer = static_cast<Peer *>(*context);
    if (!peer) // the library gave up on the connection before it started
        return;
    {
        // Before the library closes the socket, so closeSlowHeads never shuts a reused one.
        std::scoped_lock lock(_peersMutex);
        _peers.erase(peer);
        if (peer->counted) {
            const auto held = _perAddress.find(peer->address);
            if (held != _perAddress.end() && --held->second == 0)
                _perAddress.erase(held);
        }
    }
    delete peer;
    *context = nullptr;
}

void EngineServer::awaitHead(MHD_Connection *connection, bool awaiting)
{
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto *peer = info ? static_cast<Peer *>(info->socket_context) : nullptr;
    if (!peer)
        return;
    std::scoped_lock lock(_peersMutex);
    peer->awaitingHead = awaiting ? std::optional(SteadyClock::now()) : std::nullopt;
}

void EngineServer::closeSlowHeads()
{
    const auto now = SteadyClock::now();
    std::scoped_lock lock(_peersMutex);
    for (auto *peer : _peers) {
        if (!peer->awaitingHead || now - *peer->awaitingHead < _limits.headTimeout)
            continue;
        // The library owns the socket and reads its end: it sees the connection end and
        // cleans up as for any client that hung up.
        ::shutdown(peer->socket, SHUT_RDWR);
        peer->awaitingHead.reset();
    }
}

int EngineServer::bind(const std::string &address, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (auto *candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
        fd = ::socket(candidate->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // A restarted engine may take its port while old connections linger; unlike
        // SO_REUSEPORT this never lets a second engine listen beside a running one.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 ||
            ::listen(fd, kListenBacklog) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &size);
    const auto bytes = bound.ss_family == AF_INET6
                           ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                           : reinterpret_cast<sockaddr_in *>(&bound)->sin_port;
    if (_listenSocket >= 0)
        ::close(_listenSocket);
    _listenSocket = fd;
    return ntohs(bytes);
}

bool EngineServer::listen()
{
    if (_listenSocket < 0)
        return false;
    constexpr unsigned kFlags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    _daemon = MHD_start_daemon(kFlags, 0, &Callbacks::onAccept, this, &Callbacks::onRequest, this,
                               MHD_OPTION_LISTEN_SOCKET, _listenSocket, MHD_OPTION_CONNECTION_LIMIT,
                               _limits.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
                               _limits.idleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                               _limits.connectionMemory, MHD_OPTION_NOTIFY_COMPLETED,
                               &Callbacks::onCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
                               &Callbacks::onConnection, this, MHD_OPTION_END);
    if (!_daemon)
        return false;
    _running = true;
    // This thread keeps the head time-out: a trickling client resets the library's idle
    // timer with every byte.
    const auto sweep = std::clamp<std::chrono::milliseconds>(
        _limits.headTimeout / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
    for (;;) {
        {
            std::unique_lock lock(_stopMutex);
            if (_stopped.wait_for(lock, sweep, [this] { return _stopRequested; }))
                break;
        }
        closeSlowHeads();
    }
    // Answer what the workers hold (each resumes its connection) before the library, which
    // must find no connection parked, shuts down; it closes the listening socket too.
    _work->close();
    _heavyWork->close();
    MHD_stop_daemon(_daemon);
    _daemon = nullptr;
    _listenSocket = -1;
    _running = false;
    return true;
}

void EngineServer::stop()
{
    {
        std::scoped_lock lock(_stopMutex);
        _stopRequested = true;
    }
    _stopped.notify_all();
}

bool EngineServer::isRunning() const
{
    return _running;
}

} // namespace http
