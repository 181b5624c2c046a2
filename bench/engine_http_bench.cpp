// The engine's answers through its real HTTP server on loopback, asked the way the app asks:
// the latency of one request on a kept-alive connection, and the rate of answers with 1, 8
// and 64 clients at once. The client is a plain socket with Nagle off that sends each request
// in one write, so what is measured is the server.
#include "astro/ephemeris.h"
#include "http/astro_routes.h"
#include "http/server.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::int64_t kNow = 1730440000; // 2024-11-01 11:16 IST

const std::string kPanchang = "GET /api/v1/astro/panchang?d=2024-11-01&city=Delhi HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\n\r\n";
const std::string kMuhurta =
    "GET /api/v1/astro/muhurta?activity=marriage&start=2024-11-01&days=60&city=Delhi "
    "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kKundliBody = R"({"name":"A","dob":"1990-01-05","tob":"07:05","city":"Delhi"})";
const std::string kKundli = "POST /api/v1/astro/kundli HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(kKundliBody.size()) + "\r\n\r\n" + kKundliBody;

// One engine for the whole run, serving on a thread.
class Engine
{
public:
    Engine()
    {
        http::Router router;
        http::addAstroRoutes(router, _ephemeris, [] { return kNow; });
        _server = std::make_unique<http::EngineServer>(std::move(router));
        _port = _server->bind("127.0.0.1", 0);
        if (_port <= 0)
            throw std::runtime_error("no free port");
        _thread = std::thread([this] { _server->listen(); }); // requests wait in the backlog
    }
    ~Engine()
    {
        _server->stop();
        _thread.join();
    }
    int port() const { return _port; }

private:
    astro::Ephemeris _ephemeris;
    std::unique_ptr<http::EngineServer> _server;
    int _port = 0;
    std::thread _thread;
};

Engine &engine()
{
    static Engine running;
    return running;
}

// A kept-alive connection; it reconnects when the server has closed it.
class Connection
{
public:
    explicit Connection(int port) : _port(port) {}
    ~Connection() { drop(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The status of the answer, or 0 when none came even on a fresh connection.
    int exchange(const std::string &request)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (_fd < 0 && !open())
                return 0;
            if (const int status = tryExchange(request); status > 0)
                return status;
            drop();
        }
        return 0;
    }

private:
    bool open()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            drop();
            return false;
        }
        return true;
    }
    void drop()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
        _buffer.clear();
    }

    int tryExchange(const std::string &request)
    {
        if (::send(_fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
            return 0;
        std::size_t headEnd;
        while ((headEnd = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore())
                return 0;
        const std::string head = _buffer.substr(0, headEnd);
        const int status = std::atoi(head.c_str() + 9);
        std::size_t length = 0;
        const auto lengthAt = head.find("Content-Length: ");
        if (lengthAt != std::string::npos)
            length = std::strtoul(head.c_str() + lengthAt + 16, nullptr, 10);
        while (_buffer.size() < headEnd + 4 + length)
            if (!readMore())
                return 0;
        _buffer.erase(0, headEnd + 4 + length);
        if (head.find("Connection: close") != std::string::npos)
            drop();
        return status;
    }
    bool readMore()
    {
        char chunk[65536];
        const auto got = ::recv(_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        _buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int _port;
    int _fd = -1;
    std::string _buffer;
};

void askRepeatedly(benchmark::State &state, const std::string &request)
{
    Connection connection(engine().port());
    for (auto _ : state) {
        if (connection.exchange(request) != 200) {
            state.SkipWithError("no 200 answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_KeptAlivePanchangDay(benchmark::State &state)
{
    askRepeatedly(state, kPanchang);
}
BENCHMARK(BM_KeptAlivePanchangDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeptAliveKundli(benchmark::State &state)
{
    askRepeatedly(state, kKundli);
}
BENCHMARK(BM_KeptAliveKundli)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeptAliveMuhurta60Days(benchmark::State &state)
{
    askRepeatedly(state, kMuhurta);
}
BENCHMARK(BM_KeptAliveMuhurta60Days)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ephemeris-bound answers: the rate shows whether clients wait on each other.
void BM_ConcurrentPanchangDay(benchmark::State &state)
{
    askRepeatedly(state, kPanchang);
}
BENCHMARK(BM_ConcurrentPanchangDay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8)
    ->Threads(64);

// Cheap answers: the rate shows the transport's own cost.
void BM_ConcurrentKundli(benchmark::State &state)
{
    askRepeatedly(state, kKundli);
}
BENCHMARK(BM_ConcurrentKundli)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8)
    ->Threads(64);

} // namespace

BENCHMARK_MAIN();
