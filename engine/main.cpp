// rader-engine: the local astrology server of Rader.
#include "astro/ephemeris.h"
#include "http/account_routes.h"
#include "http/admin_command.h"
#include "http/astro_routes.h"
#include "http/command_line.h"
#include "http/help_routes.h"
#include "http/server.h"
#include "http/static_routes.h"

#include <QStandardPaths>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler writes it");

extern "C" void onStopSignal(int)
{
    stopRequested = true;
}

// Each connection is a descriptor: let the server's connection limit, not the default of
// 1024 descriptors, be what bounds them.
void allowManyConnections()
{
    rlimit files{};
    constexpr rlim_t kWanted = 4096;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kWanted) {
        files.rlim_cur = std::min(files.rlim_max, kWanted);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Routes whose answer holds a core for tens of milliseconds or more: password hashing
// (argon2id, 64 MiB each), PDF reports, and the searches over many days or a whole year.
// They get the server's heavy lane, so a flood of them never queues a Panchang, a Kundli or
// a chat poll behind it.
constexpr std::array<std::pair<const char *, const char *>, 8> kHeavyRoutes{{
    {"POST", "/api/v1/astro/account/register"},
    {"POST", "/api/v1/astro/account/login"},
    {"GET", "/api/v1/astro/pdf/{kind}"},
    {"GET", "/api/v1/astro/orders/{id}/pdf"},
    {"GET", "/api/v1/astro/muhurta"},
    {"GET", "/api/v1/astro/medini"},
    {"GET", "/api/v1/astro/medini/year"},
    {"POST", "/api/v1/astro/varshaphal"},
}};

void putHeavyRoutesInTheirLane(http::Router &router)
{
    for (const auto &[method, pattern] : kHeavyRoutes)
        if (!router.setLane(method, pattern, http::Lane::Heavy))
            throw std::logic_error(std::string("no route ") + method + " " + pattern);
}

// Blocks until standard input ends or fails, then asks the server to stop. Whatever the
// parent writes is ignored.
void stopAtEndOfInput()
{
    char buffer[256];
    for (;;) {
        const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    stopRequested = true;
}

std::filesystem::path defaultDataDir()
{
    const auto base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "rader-engine";
}

} // namespace

int main(int argc, char **argv)
{
    // The data folder holds password hashes, sessions and the wallet ledger: whatever the
    // engine (or its admin command) creates is its user's alone, whatever the umask.
    ::umask(S_IRWXG | S_IRWXO);
    if (argc > 1 && std::string(argv[1]) == "admin")
        return http::runAdmin(std::vector<std::string>(argv + 2, argv + argc),
                              defaultDataDir().string(), stdout, stderr);
    const auto line = http::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::fputs(http::usageText().c_str(), stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "rader-engine: %s\n%s", line.error.c_str(), http::usageText().c_str());
        return 2;
    }

    // The folder holds the account store; a bad path shows at start-up.
    const auto dataDir =
        line.dataDir.empty() ? defaultDataDir() : std::filesystem::path(line.dataDir);
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (error) {
        std::fprintf(stderr, "rader-engine: cannot use the data folder %s: %s\n",
                     dataDir.string().c_str(), error.message().c_str());
        return 1;
    }
    // A folder made before, or by hand, is closed to others too. One we may use but not
    // change (another user's) still serves: what we create in it is ours alone.
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        std::fprintf(stderr, "rader-engine: cannot make the data folder %s private: %s\n",
                     http::logText(dataDir.string()).c_str(), error.message().c_str());

    allowManyConnections();
    try {
        astro::Ephemeris ephemeris(line.ephemeris);
        http::Clock clock = http::systemClock;
        if (line.now && line.clockSpeed > 0)
            clock = [start = *line.now, speed = line.clockSpeed,
                     began = std::chrono::steady_clock::now()] {
                const auto real = std::chrono::steady_clock::now() - began;
                return start +
                       std::chrono::duration_cast<std::chrono::seconds>(real * speed).count();
            };
        else if (line.now)
            clock = [now = *line.now] { return now; };
        const auto accounts = line.database.empty()
                                  ? store::openSqliteStore(http::accountStorePath(dataDir.string()))
                                  : store::openPostgresStore(line.database);
        http::Router router;
        http::addAstroRoutes(router, ephemeris, clock);
        http::HelpService help(dataDir, clock);
        http::addHelpRoutes(router, help);
        http::addAccountRoutes(router, *accounts, ephemeris, clock,
                               {.payments = line.instantPayments
                                                ? http::AccountSettings::Payments::Instant
                                                : http::AccountSettings::Payments::TestPage,
                                .commissionPercent = line.commissionPercent,
                                .publicUrl = line.publicUrl});
        // Files published into the data folder come before the ones the engine ships.
        http::addStaticRoutes(router, {dataDir / "static", http::builtInStaticDir()});
        putHeavyRoutesInTheirLane(router);
        http::EngineServer server(std::move(router), {.trustedProxy = line.trustedProxy});
        const int port = server.bind(line.address, line.port);
        if (port < 0) {
            std::fprintf(stderr, "rader-engine: cannot listen on %s port %d\n",
                         line.address.c_str(), line.port);
            return 1;
        }

        std::signal(SIGINT, onStopSignal);
        std::signal(SIGTERM, onStopSignal);
        if (line.exitWithStdin)
            std::thread(stopAtEndOfInput).detach(); // may block in read() until the exit
        std::atomic<bool> done{false};
        // stop() is not safe inside a signal handler; a watcher calls it instead, and again
        // until the server has really stopped, since it does nothing before listening began.
        std::thread watcher([&] {
            while (!done) {
                if (stopRequested)
                    server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });

        // An IPv6 address goes in brackets, as in any URL.
        const auto host =
            line.address.find(':') == std::string::npos ? line.address : "[" + line.address + "]";
        if (!line.warning.empty())
            std::fprintf(stderr, "rader-engine: %s\n", line.warning.c_str());
        std::printf("listening on http://%s:%d\n", host.c_str(), port);
        std::fflush(stdout);
        const bool served = server.listen();
        done = true;
        watcher.join();
        return served || stopRequested ? 0 : 1;
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "rader-engine: %s\n", failure.what());
        return 1;
    }
}
