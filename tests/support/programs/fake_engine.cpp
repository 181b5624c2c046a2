// Stands in for rader-engine where tests check how the app finds, starts and stops it: the
// same command line and first output line, and a meta answer naming the engine. Knobs:
//   FAKE_ENGINE_VERSION       the version it reports (this build's when unset)
//   FAKE_ENGINE_IGNORE_STDIN  keeps running when its input closes
//   FAKE_ENGINE_IGNORE_TERM   ignores SIGTERM
//   FAKE_ENGINE_PID_FILE      where it writes its process id once listening
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char **argv)
{
    int port = 8765;
    bool exitWithStdin = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--exit-with-stdin")
            exitWithStdin = true;
    }
    if (std::getenv("FAKE_ENGINE_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);
    const char *version = std::getenv("FAKE_ENGINE_VERSION");

    httplib::Server server;
    server.Get("/api/v1/astro/meta", [&](const httplib::Request &, httplib::Response &response) {
        const nlohmann::json meta{
            {"engine", {{"name", "rader-engine"}, {"version", version ? version : RADER_VERSION}}},
            {"cities", nlohmann::json::array()}};
        response.set_content(meta.dump(), "application/json");
    });
    // An answer that takes a while, for requests still in flight when the app closes.
    server.Get("/slow", [](const httplib::Request &, httplib::Response &response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.set_content("{}", "application/json");
    });
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound < 0)
        return 1;
    if (const char *pidFile = std::getenv("FAKE_ENGINE_PID_FILE"))
        std::ofstream(pidFile) << getpid() << '\n';
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    if (exitWithStdin && !std::getenv("FAKE_ENGINE_IGNORE_STDIN")) {
        std::thread([] {
            char buffer[256];
            while (read(0, buffer, sizeof buffer) > 0) {
            }
            _exit(0);
        }).detach();
    }
    return server.listen_after_bind() ? 0 : 1;
}
