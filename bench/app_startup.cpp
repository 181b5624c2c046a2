// Start-up of the whole program: starhost is started in its smoke mode, which closes the
// window right after the app's first frame. Reports the time to the first frame as the
// program measured it, the whole run, and the peak resident memory of the run.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct Run
{
    double firstFrameMs = -1;
    double peakMiB = 0;
    bool ok = false;
};

Run runOnce(const QString &starhost, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
    env.insert("RADER_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("RADER_SERVER_URL", "http://127.0.0.1:9"); // start-up only, no engine
    env.insert("XDG_DATA_HOME", home);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(starhost, {});
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    const QString output = QString::fromLocal8Bit(process.readAll());
    const auto match = QRegularExpression("first frame after (\\d+) ms").match(output);
    if (match.hasMatch())
        run.firstFrameMs = match.captured(1).toDouble();
    run.ok = process.exitCode() == 0 && match.hasMatch();
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage); // the largest child so far: every run is alike
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

void StarhostToFirstFrame(benchmark::State &state)
{
    const QString starhost = QDir(QStringLiteral(RADER_BUILD_DIR)).filePath("bundle/starhost");
    QTemporaryDir home;
    double frameTotal = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run run = runOnce(starhost, home.path());
        if (!run.ok) {
            state.SkipWithError("starhost did not reach its first frame");
            return;
        }
        frameTotal += run.firstFrameMs;
        peak = std::max(peak, run.peakMiB);
        ++runs;
    }
    state.counters["first_frame_ms"] = frameTotal / runs;
    state.counters["peak_rss_MiB"] = peak;
}

} // namespace

BENCHMARK(StarhostToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_MAIN();
