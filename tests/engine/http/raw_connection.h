/*
 * Opens a loopback TCP socket, optionally from a chosen 127/8 source address, and speaks raw bytes
 * to a test server. send pushes bytes until all are written or the peer is gone. answer reads into
 * a buffer that persists between calls until one Content-Length-framed response has arrived, then
 * removes exactly that response, so pipelined answers are taken one by one in order. closedWithin
 * waits for the server to hang up, draining whatever arrives first. Both reading paths go through
 * poll with a deadline, so a silent server ends in false or nullopt instead of a hang.
 */
#pragma once
// A plain TCP connection to a test server, for what an HTTP client library will not send:
// pipelined requests, trickled headers, chunked floods, and watching the server hang up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct RawAnswer
{
    // Left at 0 when the status line does not start with digits at the expected offset.
    int status = 0;
    // Holds the status line and headers, each ending in CRLF, without the blank line.
    std::string head;
    std::string body;
};

class RawConnection
{
public:
    // from: the client's own address, any of 127/8 ("127.0.0.2"), to act as another host.
    explicit RawConnection(int port, const char *from = nullptr)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        // With no source address the socket connects from the kernel's choice. Otherwise both
        // parsing and bind must succeed before connect, so the peer sees the chosen address.
        const bool bound =
            !from || (::inet_pton(AF_INET, from, &own.sin_addr) == 1 &&
                      ::bind(_fd, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0);
        // A throwing constructor runs no destructor, so the socket is closed here before the
        // throw.
        if (_fd < 0 || !bound ||
            ::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (_fd >= 0)
                ::close(_fd);
            throw std::runtime_error("cannot connect");
        }
    }
    ~RawConnection()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    // The source is left with -1, so only one destructor closes the socket.
    RawConnection(RawConnection &&other) noexcept
        : _fd(std::exchange(other._fd, -1)), _buffer(std::move(other._buffer))
    {
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return, not SIGPIPE.
            const auto sent = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            // A partial send advances the view and the loop sends the rest.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // One answer framed by Content-Length, or none when it does not come within the time.
    std::optional<RawAnswer> answer(std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        // One deadline covers both the header wait and the body wait.
        const auto deadline = std::chrono::steady_clock::now() + within;
        std::size_t headEnd;
        while ((headEnd = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(deadline))
                return std::nullopt;
        // The status code starts after the 9 characters of "HTTP/1.1 ", so "HTTP/1.1 413 Payload
        // Too Large" gives 413.
        RawAnswer answer{.status = std::atoi(_buffer.c_str() + 9),
                         .head = _buffer.substr(0, headEnd + 2)};
        std::size_t length = 0;
        // Both spellings are 16 characters, so the number always starts 16 past the match. With
        // neither present the body is empty.
        for (const char *name : {"Content-Length: ", "content-length: "})
            if (const auto at = answer.head.find(name); at != std::string::npos)
                length = std::strtoul(answer.head.c_str() + at + 16, nullptr, 10);
        while (_buffer.size() < headEnd + 4 + length)
            if (!readMore(deadline))
                return std::nullopt;
        answer.body = _buffer.substr(headEnd + 4, length);
        // Only this answer is removed, and bytes of a following pipelined answer stay for the next
        // call.
        _buffer.erase(0, headEnd + 4 + length);
        return answer;
    }

    // True when the server ends the connection within the time (anything it still sends
    // first is dropped).
    bool closedWithin(std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            pollfd ready{.fd = _fd, .events = POLLIN, .revents = 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A timeout or a poll error means the server did not close in time.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[4096];
            // recv returns 0 on an orderly close and -1 on a reset, and both count as closed. Data
            // is read and dropped and the loop waits again.
            if (::recv(_fd, chunk, sizeof chunk, 0) <= 0)
                return true;
        }
    }

private:
    // Appends one read's worth to the buffer. It returns false on timeout, on error, or when the
    // peer has closed (recv gives 0), which makes answer give up.
    bool readMore(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{.fd = _fd, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[65536];
        const auto got = ::recv(_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        _buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int _fd = -1;
    std::string _buffer;
};
