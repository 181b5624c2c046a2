/*
 * Starts Debian's nginx as a child process in front of one or two engines on loopback, for tests
 * that must reach the engines the way users do. The constructor makes a self-signed certificate
 * with openssl and takes the nginx block from engine/README.md. It swaps that block's engine
 * addresses, listen line and certificate paths for test values, wraps it in a top-level
 * configuration whose writable paths all lie in the test's folder, then spawns nginx in the
 * foreground and waits until its port answers. The free helpers (fileText, runProgram, freePort)
 * serve the tests too, and the destructor stops nginx with SIGTERM and reaps it.
 */
#pragma once
// Debian's nginx in front of engines on loopback, configured by the example in
// engine/README.md ("Running a fleet") with the engines' ports, a port of its own and a
// certificate made for 127.0.0.1. Shared by the fleet test and the fleet load benchmark.
#include <httplib.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn so children run with the test's environment.
extern char **environ;

namespace nginxtest {

// A fixed path: posix_spawn does not search PATH.
inline constexpr const char *kNginx = "/usr/sbin/nginx";

// The whole file as text; a file that cannot be opened gives an empty text.
inline std::string fileText(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a program to its end; its exit code, or -1.
inline int runProgram(std::vector<std::string> arguments, const std::string &output = "/dev/null")
{
    // arguments is taken by value, so its strings are writable and outlive the spawn.
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in order: stdout is opened on the output file first, then stderr is made a copy
    // of it, so both land in one file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    // posix_spawn, not posix_spawnp: argv[0] must be a full path.
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binds port 0 on loopback, reads back the port the kernel chose and releases it for nginx to
// take.
inline int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

// The nginx configuration block of engine/README.md.
inline std::string readmeExample(const std::filesystem::path &sourceDir)
{
    const auto readme = fileText(sourceDir / "engine/README.md");
    const std::string open = "```nginx\n";
    // Takes the first nginx fence; the text runs up to the next ``` after it.
    const auto begin = readme.find(open);
    if (begin == std::string::npos)
        throw std::runtime_error("engine/README.md has no nginx example");
    const auto end = readme.find("```", begin + open.size());
    return readme.substr(begin + open.size(), end - begin - open.size());
}

// Replaces the one place `from` stands in `text`: a README that no longer says it (or says
// it twice) stops the run rather than leaving the example's address in the configuration.
inline void replaceOnce(std::string &text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    // The second search starts one past the first match, so it finds a second occurrence, if any.
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
        throw std::runtime_error("the README's nginx example does not say \"" + from +
                                 "\" exactly once");
    text.replace(at, from.size(), to);
}

class Proxy
{
public:
    // dir: a folder of its own, which nginx's workers (nobody, when run as root) may enter.
    Proxy(const std::filesystem::path &sourceDir, const std::filesystem::path &dir,
          int enginePortA, int enginePortB)
        : _dir(dir)
    {
        // Chosen before the configuration is written, since the listen line needs it.
        _port = freePort();
        certificate = (dir / "cert.pem").string();
        const auto key = (dir / "key.pem").string();
        if (runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                        "/CN=astro.example.in", "-addext",
                        "subjectAltName=DNS:astro.example.in,IP:127.0.0.1", "-keyout", key,
                        "-out", certificate},
                       (dir / "openssl.log").string()) != 0)
            throw std::runtime_error("openssl made no certificate: " +
                                     fileText(dir / "openssl.log"));

        auto site = readmeExample(sourceDir);
        replaceOnce(site, "server 10.0.0.11:8765", "server 127.0.0.1:" + std::to_string(enginePortA));
        // One engine: the second line goes.
        replaceOnce(site, "server 10.0.0.12:8765",
                    enginePortB > 0 ? "server 127.0.0.1:" + std::to_string(enginePortB)
                                    : "# server none");
        // The placeholder exists, as replaceOnce just checked; everything from it to the end of
        // its line goes, including any remainder of the example's second server line.
        if (enginePortB <= 0) {
            const auto comment = site.find("# server none");
            site.erase(comment, site.find('\n', comment) - comment);
        }
        replaceOnce(site, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(_port) + " ssl;");
        replaceOnce(site, "/etc/ssl/rader/fullchain.pem", certificate);
        replaceOnce(site, "/etc/ssl/rader/privkey.pem", key);

        const auto d = dir.string();
        std::ofstream conf(dir / "nginx.conf");
        // The user directive is written only as root, the only case where workers can switch to
        // nobody. daemon off keeps the master as the spawned child, so _pid is the process to
        // signal and wait on; every temp path lies inside the folder, so nginx needs no system
        // directories.
        conf << (::geteuid() == 0 ? "user nobody nogroup;\n" : "") << "worker_processes 1;\n"
             << "daemon off;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log;\n"
             << "worker_rlimit_nofile 8192;\nevents { worker_connections 4096; }\nhttp {\n"
             << "  access_log off;\n"
             << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
             << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
             << "  scgi_temp_path " << d << "/scgi;\n"
             // Which engine answered, for the test's eyes only.
             << "  add_header X-Test-Upstream $upstream_addr always;\n"
             << site << "}\n";
        conf.close();

        // -p sets the prefix and -e the early error log, so messages written before the
        // configuration is read also land in the folder.
        const std::vector<std::string> arguments{kNginx, "-p", d, "-e", d + "/error.log", "-c",
                                                 d + "/nginx.conf"};
        std::vector<char *> argv;
        for (const auto &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (d + "/stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int failed = ::posix_spawn(&_pid, kNginx, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            _pid = -1;
            throw std::runtime_error(std::string("cannot start ") + kNginx +
                                     " (scripts/setup installs Debian's nginx)");
        }
        // Up when it takes connections on its port; gone when the configuration is bad.
        for (int i = 0; i < 200; ++i) {
            // WNOHANG returns the pid only once nginx has exited, reaping it; _pid is cleared so
            // the destructor does not signal it.
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                throw std::runtime_error("nginx ended at start: " + log());
            }
            httplib::Client probe("127.0.0.1", _port);
            probe.set_connection_timeout(std::chrono::milliseconds(100));
            // Any response, even nginx's 400 to plain HTTP on a TLS port, shows it is listening.
            if (probe.Get("/")) // a plain request to a TLS port: nginx answers 400
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("nginx did not answer within 10 s: " + log());
    }
    ~Proxy()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    // Not copyable: each copy's destructor would signal and wait on the same nginx.
    Proxy(const Proxy &) = delete;
    Proxy &operator=(const Proxy &) = delete;

    int port() const { return _port; }
    pid_t pid() const { return _pid; }
    // nginx's stderr followed by its error log, for failure messages.
    std::string log() const { return fileText(_dir / "stderr.log") + fileText(_dir / "error.log"); }

    // Path of the generated certificate, given to clients as their CA.
    std::string certificate;

private:
    std::filesystem::path _dir;
    int _port = 0;
    pid_t _pid = -1;
};

} // namespace nginxtest
