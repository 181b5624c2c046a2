// Start-up of the whole program against a bare Qt window with 300 labels (bare_window.cpp).
// starhost runs in its smoke mode, which closes the window right after the app's first
// frame. Reports the time to the first frame as each program measured it, the whole run,
// each run's own peak resident memory, and its processor time (user + system), which a busy
// machine changes much less than the wall-clock figures.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    double firstFrameMs = -1;
    double peakMiB = 0;
    double cpuMs = 0;
    bool ok = false;
};

// Spawned by hand so that wait4 gives this child's own peak memory, not the largest of all
// children so far.
Run runOnce(const QString &program, const QString &home)
{
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray item(*e);
        if (!item.startsWith("RADER_SERVER_URL=") && !item.startsWith("XDG_DATA_HOME=") &&
            !item.startsWith("QT_QPA_PLATFORM="))
            env.push_back(item);
    }
    const QByteArray platform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                    ? qgetenv("QT_QPA_PLATFORM")
                                    : QByteArray("offscreen");
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("RADER_EXIT_AFTER_FIRST_FRAME=1");
    env.push_back("RADER_SERVER_URL=http://127.0.0.1:9"); // start-up only, no engine
    env.push_back("XDG_DATA_HOME=" + QFile::encodeName(home));
    std::vector<char *> envp;
    for (auto &item : env)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    const QByteArray log = QFile::encodeName(QDir(home).filePath(QStringLiteral("run.log")));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    QByteArray path = QFile::encodeName(program);
    char *argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    Run run;
    const int spawned = posix_spawn(&pid, path.constData(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    QFile output(QString::fromLocal8Bit(log));
    output.open(QIODevice::ReadOnly);
    const auto match = QRegularExpression("first frame after (\\d+) ms")
                           .match(QString::fromUtf8(output.readAll()));
    if (match.hasMatch())
        run.firstFrameMs = match.captured(1).toDouble();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && match.hasMatch();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return run;
}

void measure(benchmark::State &state, const QString &program)
{
    QTemporaryDir home;
    double frameTotal = 0;
    double cpuTotal = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run run = runOnce(program, home.path());
        if (!run.ok) {
            state.SkipWithError("the program did not reach its first frame");
            return;
        }
        frameTotal += run.firstFrameMs;
        cpuTotal += run.cpuMs;
        peak = std::max(peak, run.peakMiB);
        ++runs;
    }
    state.counters["first_frame_ms"] = frameTotal / runs;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["cpu_ms"] = cpuTotal / runs;
}

void StarhostToFirstFrame(benchmark::State &state)
{
    measure(state, QDir(QStringLiteral(RADER_BUILD_DIR)).filePath("bundle/starhost"));
}

void BareWindowToFirstFrame(benchmark::State &state)
{
    measure(state, QStringLiteral(BARE_WINDOW_PROGRAM));
}

} // namespace

BENCHMARK(BareWindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(StarhostToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_MAIN();
