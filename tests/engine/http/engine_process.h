#pragma once
// The rader-engine program started as a child with pipes on its stdin and stdout (and its
// stderr in a file when asked).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// The data folder of the tests that do not bring their own: one per test process, so the
// sign-up limit per address never carries over from another test or an earlier run.
inline std::string sharedEngineDataDir()
{
    return ::testing::TempDir() + "engine-process-" + std::to_string(::getpid());
}

// The engine with pipes on its stdin and stdout; killed if a test leaves it running.
class EngineProcess
{
public:
    // dataDir: the --data folder; empty for one shared by the tests that do not care.
    explicit EngineProcess(std::vector<std::string> arguments, const std::string &errorLog = "",
                           const std::string &dataDir = "")
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        if (!errorLog.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        arguments.insert(arguments.begin(), RADER_ENGINE_BINARY);
        arguments.push_back("--data");
        arguments.push_back(dataDir.empty() ? sharedEngineDataDir() : dataDir);
        std::vector<char *> argv;
        for (auto &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&_pid, RADER_ENGINE_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        _input = input[1];
        _output = output[0];
        if (failed)
            throw std::runtime_error("cannot start the engine");
    }
    ~EngineProcess()
    {
        closeInput();
        ::close(_output);
        if (_pid > 0 && !exitCode(std::chrono::milliseconds(0))) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // Its first stdout line, or none when it ends or stays silent for the time.
    std::optional<std::string>
    firstLine(std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{.fd = _output, .events = POLLIN, .revents = 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char c;
            if (::read(_output, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
        return std::nullopt;
    }
    void closeInput()
    {
        if (_input >= 0)
            ::close(_input);
        _input = -1;
    }
    void signal(int number) { ::kill(_pid, number); }
    // The exit code once it has ended within the time; none while it runs.
    std::optional<int> exitCode(std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (_pid < 0)
                return _status;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t _pid = -1;
    int _status = 0;
    int _input = -1;
    int _output = -1;
};

inline int portOf(const std::string &line)
{
    std::smatch match;
    if (!std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))")))
        return 0;
    return std::stoi(match[1]);
}
