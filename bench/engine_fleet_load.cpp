// A fleet's load on loopback: N consultations whose chats poll every 3 s, plus Panchang and
// Kundli traffic, all over TLS through Debian's nginx (the README's configuration) to one
// and then two rader-engine processes on one PostgreSQL database (durable, as in
// production). It prints polls per second, p50/p99 per route, and the CPU the engines and
// PostgreSQL spent per 1,000 polls. Bounded: a fixed number of consultations and seconds.
//
//   bench_engine_fleet_load [--consults N] [--seconds S] [--engine path/to/rader-engine]
//
// Each scenario has two windows of S seconds: the chats alone (their CPU per 1,000 polls),
// then the chats with the readings beside them.
//
// Measure with a release engine (scripts/package builds one in build/package/bundle/).
#include "engine/http/nginx_proxy.h"
#include "engine/store/postgres_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Default path of the engine binary, set at build time. The --engine option replaces it before any
// scenario runs, and both the spawned engines and the admin command read it.
std::string enginePath = RADER_ENGINE_BINARY;

// A started engine, read for its port, stopped at the end.
class Engine
{
public:
    // Spawns the engine with port 0 and reads the first line of its standard output, taking the
    // number after the last colon as the port: a line ending ":43211" gives 43211. Standard error
    // goes to <name>.log in dir, and that file's text goes into the exception when no port
    // arrives.
    Engine(const std::string &database, const fs::path &dir, const std::string &name)
    {
        int output[2];
        // O_CLOEXEC keeps both pipe ends out of the child, except the copy duplicated onto its
        // standard output.
        if (::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        std::vector<std::string> arguments{enginePath,   "--port",    "0",
                                           "--database", database,    "--trusted-proxy",
                                           "127.0.0.1",  "--payments", "instant",
                                           "--data",     (dir / (name + "-data")).string()};
        std::vector<char *> argv;
        for (auto &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                         (dir / (name + ".log")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&pid, enginePath.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + enginePath);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // Reading stops at a newline, at end-of-file or after 20 s without a byte. The parent has
        // closed its write end just above, so an engine that exits early gives end-of-file here
        // instead of a full wait.
        std::string line;
        pollfd ready{output[0], POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 20000) > 0 && ::read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(output[0]);
        const auto colon = line.rfind(':');
        // With no colon, or no digits after it, the port is 0 and the throw below follows.
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        if (port <= 0)
            throw std::runtime_error("the engine did not start: " +
                                     nginxtest::fileText(dir / (name + ".log")));
    }
    // Sends SIGTERM, then waits until the process has exited and been reaped. In runScenario the
    // engines are declared after the PostgreSQL server, so they stop before it does.
    ~Engine()
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int port = 0;
};

// User and system CPU seconds of a process; with its reaped children when asked (the
// PostgreSQL server's sessions come and go).
double cpuSeconds(pid_t pid, bool withReapedChildren)
{
    // Fields are read from after the last ')' because the command name inside the parentheses may
    // itself hold spaces or parentheses.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    // After "pid (comm) ": state is field 0; utime 11, stime 12, cutime 13, cstime 14.
    if (fields.size() < 15)
        return 0;
    // The cutime and cstime fields count only children already waited for. That is why the
    // PostgreSQL server's ended sessions appear there and live ones must be added separately.
    double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    if (withReapedChildren)
        ticks += std::stod(fields[13]) + std::stod(fields[14]);
    // Converts clock ticks to seconds: 250 ticks at 100 ticks per second gives 2.5 s.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A server and the processes it runs (PostgreSQL's sessions, nginx's workers).
double treeCpuSeconds(pid_t postmaster)
{
    // Adds the server's own time, with its reaped children, to the time of each live process whose
    // parent pid is the server. Only direct children are counted.
    double total = cpuSeconds(postmaster, true);
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // After the ')' come the state letter and then the parent pid.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == postmaster)
            total += cpuSeconds(std::stoi(entry.path().filename().string()), false);
    }
    return total;
}

// Scans each /proc/<pid>/cmdline. The NUL separators become spaces so the binary prefix and "-p
// <port> " can be matched, and the result is -1 when nothing matches. The trailing space keeps
// port 5432 from matching a server on 54321.
pid_t postmasterOf(int port)
{
    // postgres_server.h keeps its pid to itself: find the postgres listening on the port.
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string all((std::istreambuf_iterator<char>(cmdline)), {});
        std::replace(all.begin(), all.end(), '\0', ' ');
        if (all.rfind(std::string(pgtest::kBinaries) + "/postgres ", 0) == 0 &&
            all.find("-p " + std::to_string(port) + " ") != std::string::npos)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A client reaching the proxy over TLS from its own loopback address, with one kept-alive
// connection.
std::unique_ptr<httplib::SSLClient> client(const nginxtest::Proxy &proxy, const std::string &from)
{
    auto made = std::make_unique<httplib::SSLClient>("127.0.0.1", proxy.port());
    made->set_ca_cert_path(proxy.certificate);
    made->enable_server_certificate_verification(true);
    made->set_keep_alive(true);
    made->set_read_timeout(std::chrono::seconds(30));
    // The hook binds each socket to `from` before it connects, so the proxy sees that address as
    // the client. The result of bind is not checked.
    made->set_socket_options([from](int socket) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &address.sin_addr);
        ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
    });
    return made;
}

std::string api(const std::string &path)
{
    return "/api/v1/astro" + path;
}

httplib::Headers session(const std::string &token)
{
    return {{"Cookie", "shop_session=" + token}};
}

// Each seeker registers from an address of its own (10 sign-ups per address an hour).
std::string seekerAddress(int i)
{
    return "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(2 + i % 200);
}

// Holds samples per route, filled by every worker thread under the lock. A failed request is
// counted but adds no time.
struct Latencies
{
    std::mutex lock;
    std::map<std::string, std::vector<double>> byRoute; // milliseconds
    std::map<std::string, int> failures;

    void add(const std::string &route, double ms, bool ok)
    {
        std::lock_guard guard(lock);
        if (ok)
            byRoute[route].push_back(ms);
        else
            ++failures[route];
    }
};

// Takes values by copy, so sorting leaves the caller's vector unchanged. The index is p times the
// count, capped at the last element: 200 values give index 100 for p50 and 198 for p99.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// The path is "/consults/<id>"; the API prefix is added at poll time.
struct Consult
{
    std::string token;
    std::string path;
};

// Creates a fresh folder, a PostgreSQL server and database, one or two engines on that database,
// and the proxy in front of them. It then sets up astrologers and consultations and measures two
// windows. Locals are destroyed in reverse order, so the proxy goes first and the database server
// last.
void runScenario(int engines, int consults, int seconds)
{
    // mkdtemp replaces the Xs in place, so pattern becomes the folder's path.
    char pattern[] = "/tmp/rader-fleet-load-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    const fs::path dir = pattern;
    ::chmod(pattern, 0755);
    pgtest::PostgresServer postgres(true);
    const auto database = postgres.freshDatabase();
    const pid_t postmaster = postmasterOf(postgres.port());
    Engine a(database, dir, "a");
    std::unique_ptr<Engine> b;
    if (engines == 2)
        b = std::make_unique<Engine>(database, dir, "b");
    // The second engine's port is passed as 0 when only one engine runs.
    nginxtest::Proxy proxy(RADER_SOURCE_DIR, dir, a.port, b ? b->port : 0);

    // Astrologers (one for every 10 consultations), online with their console open, and one
    // consultation per seeker: "chat now", so each is active and billed by the minute.
    auto signUp = [&](httplib::SSLClient &c, const std::string &email) {
        // Returns the session token, or an empty string when there is no response, the status is
        // not 200, or the body has no token.
        const auto r = c.Post(api("/account/register"),
                              json{{"name", email}, {"email", email}, {"phone", ""},
                                   {"password", "secret1"}}
                                  .dump(),
                              "application/json");
        return r && r->status == 200 ? json::parse(r->body).value("token", "") : "";
    };
    // 300 consultations give 30 astrologers, and 5 give 1. Consultation i goes to astrologer i %
    // astrologers, so each of the 30 takes 10.
    const int astrologers = std::max(1, consults / 10);
    std::vector<std::string> gurus(astrologers);
    std::vector<json> guruIds(astrologers);
    for (int g = 0; g < astrologers; ++g) {
        auto c = client(proxy, "127.0.7." + std::to_string(2 + g));
        const auto email = "guru" + std::to_string(g) + "@example.in";
        gurus[g] = signUp(*c, email);
        // The account is registered through the API and then made an astrologer by the engine's
        // admin command on the same database. If either step fails, the scenario ends.
        if (gurus[g].empty() ||
            nginxtest::runProgram({enginePath, "admin", "astrologer", "add", "--database",
                                   database, "--account", email, "--name", "Acharya", "--rate",
                                   "10", "--online", "yes"}) != 0)
            throw std::runtime_error("no astrologer");
        const auto online = c->Post(api("/pro/online"), session(gurus[g]),
                                    json{{"online", true}}.dump(), "application/json");
        if (!online || online->status != 200)
            throw std::runtime_error("astrologer not online");
        // This id is what each seeker's consults/start sends as astrologer_id.
        guruIds[g] = json::parse(online->body)["me"]["id"];
    }
    Latencies latencies;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // The consoles: each astrologer's GET pro every 5 s, from setup to the end.
    threads.emplace_back([&] {
        auto c = client(proxy, "127.0.7.1");
        // With 30 astrologers, requests are 166 ms apart, so each astrologer is asked once per
        // round of about 5 s.
        const auto step = std::chrono::milliseconds(5000) / astrologers;
        auto due = Clock::now();
        for (int g = 0; !stop; g = (g + 1) % astrologers, due += step) {
            std::this_thread::sleep_until(due);
            const auto sent = Clock::now();
            const auto r = c->Get(api("/pro"), session(gurus[g]));
            latencies.add("GET pro", std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
                          r && r->status == 200);
        }
    });

    std::vector<Consult> chats(consults);
    {
        std::vector<std::thread> makers;
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        // Four threads take indices from next. Each consultation is therefore made once, and each
        // chats[i] has a single writer.
        for (int t = 0; t < 4; ++t)
            makers.emplace_back([&] {
                for (int i; (i = next++) < consults;) {
                    auto c = client(proxy, seekerAddress(i));
                    const auto token = signUp(*c, "seeker" + std::to_string(i) + "@example.in");
                    const auto topUp = c->Post(api("/wallet/topup"), session(token),
                                               json{{"amount", 100000}}.dump(), "application/json");
                    const auto start = c->Post(
                        api("/consults/start"), session(token),
                        json{{"astrologer_id", guruIds[i % astrologers]}}.dump(),
                        "application/json");
                    // All three calls are checked together. One failure skips the seeker and is
                    // counted.
                    if (token.empty() || !topUp || topUp->status != 200 || !start ||
                        start->status != 200) {
                        ++failed;
                        continue;
                    }
                    chats[i] = {token, "/consults/" + std::to_string(json::parse(start->body)[
                                                          "consult"]["id"].get<long long>())};
                }
            });
        for (auto &maker : makers)
            maker.join();
        // The console thread is stopped and joined before the throw, because destroying a joinable
        // std::thread terminates the program.
        if (failed > 0) {
            stop = true;
            threads[0].join();
            throw std::runtime_error(std::to_string(failed.load()) + " consultations not started");
        }
    }
    // Only the steady state counts.
    {
        // The lock is needed because the console thread is still adding samples.
        std::lock_guard guard(latencies.lock);
        latencies.byRoute.clear();
        latencies.failures.clear();
    }

    std::atomic<long> polls{0};
    // Two windows of `seconds` each: the chats alone, which give the CPU a poll costs, then
    // the chats with the readings beside them.
    const auto began = Clock::now();
    // End of the chats-alone window, and the moment the readings are released.
    const auto readingsFrom = began + std::chrono::seconds(seconds);
    struct Cpu
    {
        double engines, postgres, nginx;
    };
    // Takes cumulative CPU seconds for both engines together, the PostgreSQL server with its
    // sessions, and nginx with its workers.
    auto cpuNow = [&] {
        return Cpu{cpuSeconds(a.pid, false) + (b ? cpuSeconds(b->pid, false) : 0),
                   treeCpuSeconds(postmaster), treeCpuSeconds(proxy.pid())};
    };
    // Taken after setup, so the CPU spent on sign-ups and consultation starts is excluded.
    const Cpu cpu0 = cpuNow();
    std::atomic<bool> readingsGo{false};

    // The chats: each poller thread keeps its share of the consultations polling every 3 s,
    // spread evenly over the 3 s.
    constexpr int kPollers = 16;
    for (int t = 0; t < kPollers; ++t)
        threads.emplace_back([&, t] {
            auto c = client(proxy, "127.0.9." + std::to_string(t + 1));
            std::vector<int> mine;
            for (int i = t; i < consults; i += kPollers)
                mine.push_back(i);
            if (mine.empty())
                return;
            const auto step = std::chrono::milliseconds(3000) / static_cast<int>(mine.size());
            // Offsets each thread's first poll by t/16 of its step, so thread 15 starts 155 ms
            // after `began`.
            auto due = began + step * t / kPollers;
            for (size_t k = 0; !stop; k = (k + 1) % mine.size(), due += step) {
                std::this_thread::sleep_until(due);
                // Checking again means a thread woken after stop sends no further request.
                if (stop)
                    break;
                const auto &chat = chats[mine[k]];
                const auto sent = Clock::now();
                const auto r = c->Get(api(chat.path), session(chat.token));
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                latencies.add("GET consults/{id}", ms, r && r->status == 200);
                ++polls;
            }
        });
    // Readings beside them: Panchang 10 a second, Kundli 5 a second, each from its own users.
    auto readings = [&](const std::string &route, int perSecond, const std::string &from,
                        auto send) {
        // route, perSecond, from and send are copied because the readings call returns before the
        // thread runs. The reference captures point at runScenario's locals, which outlive the
        // threads joined at the end.
        threads.emplace_back([&, route, perSecond, from, send] {
            auto c = client(proxy, from);
            while (!readingsGo && !stop) // once the chats' window has been read
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            auto due = Clock::now();
            // At 10 per second, requests are 100 ms apart; at 5 per second, 200 ms apart.
            for (int n = 0; !stop; ++n, due += std::chrono::milliseconds(1000) / perSecond) {
                std::this_thread::sleep_until(due);
                const auto sent = Clock::now();
                const auto r = send(*c, n);
                latencies.add(route,
                              std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
                              r && r->status == 200);
            }
        });
    };
    readings("GET panchang", 10, "127.0.8.1", [](httplib::SSLClient &c, int n) {
        // n 0 gives "01", 8 gives "09", 27 gives "28", and 28 wraps back to "01".
        const auto day = std::to_string(1 + n % 28);
        return c.Get(api("/panchang?city=Delhi&d=2024-03-" + std::string(day.size() < 2 ? "0" : "") +
                         day));
    });
    readings("POST kundli", 5, "127.0.8.2", [](httplib::SSLClient &c, int n) {
        // Days run from 10 to 27, so they always have two digits.
        const json person{{"name", "Asha"}, {"dob", "1990-01-" + std::to_string(10 + n % 18)},
                          {"tob", "07:05"}, {"city", "Delhi"}};
        return c.Post(api("/kundli"), person.dump(), "application/json");
    });

    // Prints and then clears, so each window reports only its own requests. A route with failures
    // but no successes gets a line of its own.
    auto printLatencies = [&] {
        std::lock_guard guard(latencies.lock);
        for (auto &[route, values] : latencies.byRoute)
            std::printf("  %-20s n=%-6zu p50 %7.2f ms  p99 %7.2f ms  failed %d\n", route.c_str(),
                        values.size(), percentile(values, 0.5), percentile(values, 0.99),
                        latencies.failures[route]);
        for (auto &[route, count] : latencies.failures)
            if (!latencies.byRoute.count(route))
                std::printf("  %-20s all %d failed\n", route.c_str(), count);
        latencies.byRoute.clear();
        latencies.failures.clear();
    };

    std::printf("\n%d engine%s, %d consultations polling every 3 s (%d astrologers' consoles every "
                "5 s)\n",
                engines, engines == 1 ? "" : "s", consults, astrologers);
    std::this_thread::sleep_until(readingsFrom);
    // exchange reads the chats-alone count and zeroes it in one step.
    const long pollsAlone = polls.exchange(0);
    const Cpu cpu1 = cpuNow();
    // The due rate is consults / 3, so 300 consultations are due 100 polls per second.
    std::printf(" the chats alone, %d s: polls/s %.1f (due %.1f)\n", seconds,
                pollsAlone / static_cast<double>(seconds), consults / 3.0);
    printLatencies();
    // 3,000 polls give 0.333, so 1.5 s of engine CPU prints as 0.50 s. The max with 1 avoids a
    // division by zero.
    const double perThousand = 1000.0 / std::max<long>(1, pollsAlone);
    std::printf("  CPU per 1,000 polls: engine%s %.2f s, PostgreSQL %.2f s, nginx %.2f s\n",
                engines == 1 ? "" : "s", (cpu1.engines - cpu0.engines) * perThousand,
                (cpu1.postgres - cpu0.postgres) * perThousand,
                (cpu1.nginx - cpu0.nginx) * perThousand);
    // Percent of one core: 3 s of CPU over a 30 s window prints 10%.
    std::printf("  CPU busy: engines %.0f%%, PostgreSQL %.0f%%, nginx %.0f%% of one core\n",
                100 * (cpu1.engines - cpu0.engines) / seconds,
                100 * (cpu1.postgres - cpu0.postgres) / seconds,
                100 * (cpu1.nginx - cpu0.nginx) / seconds);

    readingsGo = true;
    // Reset again, so polls that completed while the first window was being printed are not
    // counted in the second.
    polls = 0;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long pollsMixed = polls.load();
    // Read before stop, so the second window's CPU ends where its poll count does.
    const Cpu cpu2 = cpuNow();
    // Pollers see stop after their sleep; the console and reading threads finish their current
    // request first.
    stop = true;
    for (auto &thread : threads)
        thread.join();
    std::printf(" with Panchang 10/s and Kundli 5/s beside them, %d s: polls/s %.1f\n", seconds,
                pollsMixed / static_cast<double>(seconds));
    printLatencies();
    std::printf("  CPU busy: engines %.0f%%, PostgreSQL %.0f%%, nginx %.0f%% of one core\n",
                100 * (cpu2.engines - cpu1.engines) / seconds,
                100 * (cpu2.postgres - cpu1.postgres) / seconds,
                100 * (cpu2.nginx - cpu1.nginx) / seconds);
    std::error_code ignored;
    // The error_code form means a failed removal does not throw.
    fs::remove_all(dir, ignored);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes, also into a file
    int consults = 300;
    int seconds = 30;
    // Options are read in pairs. Unknown options, and a final option with no value, are ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--consults")
            consults = std::clamp(std::atoi(argv[i + 1]), 1, 2000);
        else if (option == "--seconds")
            seconds = std::clamp(std::atoi(argv[i + 1]), 1, 600);
        else if (option == "--engine")
            enginePath = argv[i + 1];
    }
    try {
        // One engine, then two. Each run has its own server, database and folder.
        for (int engines : {1, 2})
            runScenario(engines, consults, seconds);
    } catch (const std::exception &failure) {
        // If the one-engine scenario throws, the two-engine one never runs.
        std::fprintf(stderr, "bench_engine_fleet_load: %s\n", failure.what());
        return 1;
    }
    return 0;
}
