#pragma once
// A private PostgreSQL server for one test binary run: initdb into a temporary folder,
// postgres on a free loopback port with its socket in that folder, stopped (and the folder
// removed) when the run ends. PostgreSQL refuses to run as root, so as root the server runs
// as "nobody". Tests reach it through PostgresEnvironment; benchmarks start their own.
#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pgtest {

inline constexpr const char *kBinaries = "/usr/lib/postgresql/15/bin";
inline constexpr const char *kUser = "rader";

class PostgresServer
{
public:
    // durable: fsync and synchronous commits as in production (for benchmarks); tests skip
    // them, since a lost test database costs nothing.
    explicit PostgresServer(bool durable = false)
    {
        try {
            start(durable);
        } catch (...) {
            stop();
            throw;
        }
    }
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    const std::string &password() const { return _password; }
    int port() const { return _port; }

    // A new empty database, as a URL with the password in it.
    std::string freshDatabase()
    {
        const auto name = "t" + std::to_string(_databases++);
        admin("CREATE DATABASE " + name);
        return url(name);
    }
    std::string url(const std::string &database) const
    {
        return "postgresql://" + std::string(kUser) + ":" + _password +
               "@127.0.0.1:" + std::to_string(_port) + "/" + database;
    }

    // Runs one statement as the superuser on the "postgres" database.
    void admin(const std::string &sql) const
    {
        PGconn *link = PQconnectdb(url("postgres").c_str());
        std::string failure;
        if (PQstatus(link) != CONNECTION_OK) {
            failure = PQerrorMessage(link);
        } else {
            PGresult *result = PQexec(link, sql.c_str());
            if (PQresultStatus(result) != PGRES_COMMAND_OK)
                failure = PQresultErrorMessage(result);
            PQclear(result);
        }
        PQfinish(link);
        if (!failure.empty())
            throw std::runtime_error(sql + ": " + failure);
    }

    // Sends the signal to the server and to every process it started: SIGSTOP freezes the
    // whole server (each session has its own process), SIGCONT wakes it.
    void signalAll(int number) const
    {
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so read after the ")".
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == _pid)
                ::kill(std::stoi(entry.path().filename().string()), number);
        }
        ::kill(_pid, number);
    }

    // Stops the server as an administrator would (ending every session) and starts it again
    // on the same port and data.
    void restart()
    {
        stopServer();
        _pid = spawn(_arguments, _log);
        waitUntilReady();
    }

private:
    void start(bool durable)
    {
        char pattern[] = "/tmp/rader-pg-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder for PostgreSQL");
        _root = pattern;
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                throw std::runtime_error("no user \"nobody\" to run PostgreSQL as");
            _uid = nobody->pw_uid;
            _gid = nobody->pw_gid;
            if (::chown(_root.c_str(), *_uid, *_gid) != 0)
                throw std::runtime_error("cannot hand " + _root.string() + " to nobody");
        }
        _password = randomWord();
        const auto passwordFile = _root / "password";
        std::ofstream(passwordFile) << _password << "\n";
        if (_uid && ::chown(passwordFile.c_str(), *_uid, *_gid) != 0)
            throw std::runtime_error("cannot hand the password file to nobody");

        for (const char *program : {"initdb", "postgres"})
            if (::access((std::string(kBinaries) + "/" + program).c_str(), X_OK) != 0)
                throw std::runtime_error(std::string("no ") + kBinaries + "/" + program);
        const auto initLog = _root / "initdb.log";
        const int initdb = waitFor(
            spawn({std::string(kBinaries) + "/initdb", "-D", (_root / "data").string(), "-U", kUser,
                   "--pwfile=" + passwordFile.string(), "-E", "UTF8", "--locale=C",
                   "--auth-local=trust", "--auth-host=scram-sha-256", "--no-sync"},
                  initLog));
        if (initdb != 0)
            throw std::runtime_error("initdb failed (" + std::to_string(initdb) +
                                     "): " + tail(initLog));

        _port = freePort();
        std::vector<std::string> arguments{std::string(kBinaries) + "/postgres",
                                           "-D",
                                           (_root / "data").string(),
                                           "-p",
                                           std::to_string(_port),
                                           "-c",
                                           "listen_addresses=127.0.0.1",
                                           "-c",
                                           "unix_socket_directories=" + _root.string(),
                                           "-c",
                                           "max_connections=60"};
        if (!durable)
            for (const char *setting :
                 {"fsync=off", "synchronous_commit=off", "full_page_writes=off"})
                arguments.insert(arguments.end(), {"-c", setting});
        _log = _root / "server.log";
        _arguments = arguments;
        _pid = spawn(arguments, _log);
        waitUntilReady();
    }

    void waitUntilReady()
    {
        const auto probe = "host=127.0.0.1 port=" + std::to_string(_port) + " dbname=postgres";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (PQping(probe.c_str()) != PQPING_OK) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                throw std::runtime_error("postgres ended at start: " + tail(_log));
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("postgres did not answer within 30 s: " + tail(_log));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void stop()
    {
        stopServer();
        if (!_root.empty()) {
            std::error_code ignored; // a leftover in /tmp harms nothing
            std::filesystem::remove_all(_root, ignored);
            _root.clear();
        }
    }

    void stopServer()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGINT); // fast shutdown: ends the sessions, then the server
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            int status = 0;
            while (::waitpid(_pid, &status, WNOHANG) != _pid) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(_pid, SIGKILL);
                    ::waitpid(_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            _pid = -1;
        }
    }

    // Starts a program as the server's user with its output in a file; the child is told to
    // quit if this process dies first, so a crashed test run leaves no server behind.
    pid_t spawn(const std::vector<std::string> &arguments, const std::filesystem::path &log) const
    {
        std::vector<char *> argv;
        for (const auto &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0)
            throw std::runtime_error("cannot write " + log.string());
        const auto root = _root.string();
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            // Only async-signal-safe calls until exec.
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            if (_uid &&
                (::setgroups(0, nullptr) != 0 || ::setgid(*_gid) != 0 || ::setuid(*_uid) != 0))
                ::_exit(126);
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT); // after setuid, which clears it
            if (::getppid() != parent)
                ::_exit(125);
            if (::chdir(root.c_str()) != 0)
                ::_exit(124);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(output);
        if (child < 0)
            throw std::runtime_error("cannot start " + arguments[0]);
        return child;
    }

    static int waitFor(pid_t child)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static std::string tail(const std::filesystem::path &log)
    {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        const auto all = text.str();
        return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
    }

    static int freePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            if (probe >= 0)
                ::close(probe);
            throw std::runtime_error("no free port for PostgreSQL");
        }
        ::close(probe);
        return ntohs(address.sin_port);
    }

    static std::string randomWord()
    {
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string word;
        for (int i = 0; i < 24; ++i)
            word +=
                "abcdefghijklmnopqrstuvwxyz0123456789"[static_cast<unsigned char>(random.get()) %
                                                       36];
        return word;
    }

    std::filesystem::path _root;
    std::filesystem::path _log;
    std::vector<std::string> _arguments;
    std::optional<uid_t> _uid;
    std::optional<gid_t> _gid;
    std::string _password;
    int _port = 0;
    pid_t _pid = -1;
    int _databases = 0;
};

} // namespace pgtest
