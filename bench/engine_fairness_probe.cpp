// The engine's fairness under abuse, probed on the real program over loopback:
//  1. Panchang latency alone, then while 40 clients flood it with sign-ups (argon2id) and
//     Hindi PDFs: the heavy lane must keep the quick answers quick;
//  2. the time of a normal request from 127.0.0.2 while 1,100 connections from 127.0.0.1
//     trickle one byte of their request head every 2 s: the per-address cap and the head
//     time-out must keep a slot free for it.
// It starts rader-engine on a free port in a temporary data folder and prints the figures.
// Every loop is bounded in count and in time; nothing leaves the loopback interface.
//
//   bench_engine_fairness_probe [path/to/rader-engine]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kQuickRequests = 300;
constexpr auto kPhaseLimit = 120s; // no phase runs longer, whatever the engine does
constexpr int kFloodClients = 40;
constexpr int kTricklers = 1100;

const std::string kPanchang = "GET /api/v1/astro/panchang?d=2024-11-01&city=Delhi HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\n\r\n";
const std::string kHindiPdf =
    "GET /api/v1/astro/pdf/kundli?name=Ram&dob=1990-01-05&tob=07:05&city=Delhi&lang=hi "
    "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string signUp(const std::string &email)
{
    const auto body =
        R"({"name":"Flood","email":")" + email + R"(","phone":"","password":"secret123"})";
    return "POST /api/v1/astro/account/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A TCP connection from a chosen loopback address; -1 when it cannot be made in 5 s.
int connectFrom(int port, const char *from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&ready, 1, 5000) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A kept-alive client that reconnects when the server closes; every wait is bounded.
class Client
{
public:
    Client(int port, std::string from) : _port(port), _from(std::move(from)) {}
    ~Client() { drop(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // The answer's status; 0 when none came within the time.
    int exchange(const std::string &request, std::chrono::milliseconds within = 60s)
    {
        const auto deadline = Clock::now() + within;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (_fd < 0 && (_fd = connectFrom(_port, _from.c_str())) < 0)
                return 0;
            if (const int status = tryExchange(request, deadline); status > 0)
                return status;
            drop();
        }
        return 0;
    }

private:
    void drop()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
        _buffer.clear();
    }
    bool readMore(Clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{.fd = _fd, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1)
            return false;
        char chunk[65536];
        const auto got = ::recv(_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        _buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    int tryExchange(const std::string &request, Clock::time_point deadline)
    {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const auto n = ::send(_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            pollfd ready{.fd = _fd, .events = POLLOUT, .revents = 0};
            if (errno != EAGAIN || ::poll(&ready, 1, 1000) != 1)
                return 0;
        }
        std::size_t headEnd;
        while ((headEnd = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(deadline))
                return 0;
        const auto head = _buffer.substr(0, headEnd);
        const int status = std::atoi(head.c_str() + 9);
        std::size_t length = 0;
        if (const auto at = head.find("Content-Length: "); at != std::string::npos)
            length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
        while (_buffer.size() < headEnd + 4 + length)
            if (!readMore(deadline))
                return 0;
        _buffer.erase(0, headEnd + 4 + length);
        if (head.find("Connection: close") != std::string::npos)
            drop();
        return status;
    }

    int _port;
    std::string _from;
    int _fd = -1;
    std::string _buffer;
};

// rader-engine on a free port, ended with the probe (its stdin is our pipe).
class Engine
{
public:
    Engine(const std::string &binary, const std::filesystem::path &data)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> arguments{binary,    "--port",           "0",
                                           "--data",  data.string(),      "--payments",
                                           "instant", "--exit-with-stdin"};
        std::vector<char *> argv;
        for (auto &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        _input = input[1];
        std::string line;
        const auto deadline = Clock::now() + 30s;
        while (_pid > 0 && Clock::now() < deadline) {
            pollfd ready{.fd = output[0], .events = POLLIN, .revents = 0};
            char c;
            if (::poll(&ready, 1, 100) == 1 && ::read(output[0], &c, 1) == 1) {
                if (c == '\n')
                    break;
                line += c;
            }
        }
        ::close(output[0]);
        if (const auto colon = line.rfind(':');
            line.starts_with("listening on") && colon != std::string::npos)
            _port = std::atoi(line.c_str() + colon + 1);
    }
    ~Engine()
    {
        if (_input >= 0)
            ::close(_input);
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    int port() const { return _port; }

private:
    pid_t _pid = -1;
    int _input = -1;
    int _port = 0;
};

struct Latency
{
    double p50 = 0;
    double p99 = 0;
    double worst = 0;
    int count = 0;
    int failed = 0;
};

Latency panchangLatency(int port)
{
    Client client(port, "127.0.0.2");
    std::vector<double> times;
    Latency result;
    const auto until = Clock::now() + kPhaseLimit;
    while (static_cast<int>(times.size()) + result.failed < kQuickRequests &&
           Clock::now() < until) {
        const auto start = Clock::now();
        if (client.exchange(kPanchang) == 200)
            times.push_back(millisecondsSince(start));
        else
            ++result.failed;
    }
    if (times.empty())
        return result;
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };
    result.p50 = at(0.50);
    result.p99 = at(0.99);
    result.worst = times.back();
    result.count = static_cast<int>(times.size());
    return result;
}

void print(const char *what, const Latency &latency)
{
    std::printf("%-34s p50 %7.2f ms   p99 %7.2f ms   worst %7.2f ms   (%d answers, %d failed)\n",
                what, latency.p50, latency.p99, latency.worst, latency.count, latency.failed);
}

void probeFlood(int port)
{
    const auto alone = panchangLatency(port);
    print("Panchang alone", alone);

    std::atomic<bool> stop{false};
    std::atomic<int> signUps{0};
    std::atomic<int> pdfs{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < kFloodClients; ++i)
        flood.emplace_back([&, i] {
            // Each flooding client from its own address, as 40 people or 40 bots would be.
            Client client(port, "127.0.1." + std::to_string(10 + i));
            for (int n = 0; !stop && n < 100000; ++n) {
                const bool pdf = i % 2 == 1;
                const int status = client.exchange(
                    pdf ? kHindiPdf
                        : signUp("flood" + std::to_string(i) + "-" + std::to_string(n) + "-" +
                                 std::to_string(::getpid()) + "@example.in"));
                if (status == 200)
                    ++(pdf ? pdfs : signUps);
                else
                    ++refused;
                if (status == 0 || status == 503) // a refusal costs nothing: do not spin on it
                    std::this_thread::sleep_for(10ms);
            }
        });
    std::this_thread::sleep_for(2s); // every flooding client has work queued or running
    const auto floodStart = Clock::now();
    const auto loaded = panchangLatency(port);
    const auto floodSeconds = millisecondsSince(floodStart) / 1000;
    stop = true;
    for (auto &client : flood)
        client.join();
    print("Panchang, 40 clients flooding", loaded);
    std::printf("  flood answered meanwhile: %d sign-ups, %d Hindi PDFs (%.1f/s), %d not 200\n",
                signUps.load(), pdfs.load(), (signUps + pdfs) / std::max(floodSeconds, 0.001),
                refused.load());
    if (alone.p99 > 0)
        std::printf("  p99 loaded / alone: %.2fx (goal: at most 5x)\n", loaded.p99 / alone.p99);
}

void probeTrickle(int port)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);

    std::vector<int> tricklers;
    for (int i = 0; i < kTricklers; ++i) {
        const int fd = connectFrom(port, "127.0.0.1");
        if (fd < 0)
            continue;
        const std::string head = "GET /api/v1/astro/meta HTTP/1.1\r\nHost: x\r\nX-Trickle: ";
        if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) {
            ::close(fd);
            continue;
        }
        tricklers.push_back(fd);
    }
    std::atomic<bool> stop{false};
    const auto begun = Clock::now();
    std::thread trickle([&] {
        while (!stop && Clock::now() - begun < kPhaseLimit) {
            for (const int fd : tricklers)
                ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 20 && !stop; ++i)
                std::this_thread::sleep_for(100ms);
        }
    });
    // Open means the engine has neither closed nor reset it.
    const auto stillOpen = [&] {
        int open = 0;
        for (const int fd : tricklers) {
            pollfd state{.fd = fd, .events = POLLIN | POLLRDHUP, .revents = 0};
            char c;
            if (::poll(&state, 1, 0) == 0 ||
                (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN))
                ++open;
        }
        return open;
    };
    std::this_thread::sleep_for(3s); // past the first trickled byte
    std::printf("Trickle: %zu of %d connections from 127.0.0.1 made; %d still open after 3 s\n",
                tricklers.size(), kTricklers, stillOpen());
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        Client client(port, "127.0.0.2");
        const auto start = Clock::now();
        const int status = client.exchange(kPanchang, 60s);
        times.push_back(millisecondsSince(start));
        std::printf("  a normal request from 127.0.0.2: %d in %.1f ms\n", status, times.back());
    }
    std::this_thread::sleep_for(10s); // past the 10 s head time-out
    std::printf("  still open %.0f s after they began: %d\n", millisecondsSince(begun) / 1000,
                stillOpen());
    stop = true;
    trickle.join();
    for (const int fd : tricklers)
        ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string binary = argc > 1 ? argv[1] : RADER_ENGINE_BINARY;
    auto data =
        std::filesystem::temp_directory_path() / ("rader-fairness-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    {
        Engine engine(binary, data);
        if (engine.port() <= 0) {
            std::fprintf(stderr, "the engine did not start: %s\n", binary.c_str());
            return 1;
        }
        std::printf("rader-engine on 127.0.0.1:%d, %u hardware threads\n", engine.port(),
                    std::thread::hardware_concurrency());
        probeFlood(engine.port());
        probeTrickle(engine.port());
    }
    std::filesystem::remove_all(data);
    return 0;
}
