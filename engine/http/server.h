#pragma once
// rader-engine's HTTP server: cpp-httplib in front of a route table. Handlers run on the
// library's thread pool, so what they share must be safe to share (the ephemeris serialises
// its own calls).
#include "http/router.h"

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace http {

inline constexpr std::size_t kMaxBodyBytes = 1 << 20;

class EngineServer
{
public:
    explicit EngineServer(Router router, std::size_t maxBodyBytes = kMaxBodyBytes);
    ~EngineServer();
    EngineServer(const EngineServer &) = delete;
    EngineServer &operator=(const EngineServer &) = delete;

    // Binds the address; port 0 takes any free port. Returns the port, or -1 on failure.
    int bind(const std::string &address, int port);
    // Serves until stop(); false when it could not serve.
    bool listen();
    // Ends listen() from any thread; does nothing before listen() has started running.
    void stop();
    bool isRunning() const;

private:
    Router _router;
    std::unique_ptr<httplib::Server> _server;
};

} // namespace http
