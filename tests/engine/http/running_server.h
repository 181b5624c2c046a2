#pragma once
// An EngineServer on 127.0.0.1 and a free port, serving on a thread for one test.
#include "http/server.h"

#include <chrono>
#include <csignal>
#include <httplib.h>
#include <stdexcept>
#include <thread>

class RunningServer
{
public:
    explicit RunningServer(http::Router router, http::ServerLimits limits = {})
        : _server(std::move(router), limits)
    {
        // The server may close a connection the test is still writing to (a body over the
        // limit): that must fail the write, not end the test binary.
        std::signal(SIGPIPE, SIG_IGN);
        _port = _server.bind("127.0.0.1", 0);
        if (_port <= 0)
            throw std::runtime_error("no free port");
        // No wait for the thread: the socket listens from bind(), so a request made before
        // the server runs waits in the backlog, and stop() before listen() ends it at once.
        _thread = std::thread([this] { _server.listen(); });
    }
    ~RunningServer()
    {
        _server.stop();
        _thread.join();
    }

    httplib::Client client() const
    {
        httplib::Client client("127.0.0.1", _port);
        client.set_read_timeout(std::chrono::seconds(60));
        return client;
    }
    int port() const { return _port; }

private:
    http::EngineServer _server;
    int _port = 0;
    std::thread _thread;
};
