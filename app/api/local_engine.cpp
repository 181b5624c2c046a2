#include "api/local_engine.h"

#include "platform/paths.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <optional>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#include "platform/win/child_job.h"
#endif

using namespace std::chrono_literals;

namespace {
// After its input closes the engine gets this long to stop by itself before it is killed.
constexpr auto kStopGrace = 2s;

QString trimmedUrl(QString url)
{
    url = url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// A configured address as it is used: trimmed, and refused when it is not safe.
ServerSetting configured(const QString &url)
{
    return {.baseUrl = url, .isDefault = false, .refused = !isSafeServerUrl(url)};
}

std::optional<ServerSetting> &startupSetting()
{
    static std::optional<ServerSetting> setting;
    return setting;
}
} // namespace

QString settingsPath()
{
    return QDir(Paths::appData()).filePath(QStringLiteral("settings.json"));
}

bool isSafeServerUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

ServerSetting serverSetting()
{
    const QString fromEnvironment = trimmedUrl(qEnvironmentVariable("RADER_SERVER_URL"));
    if (!fromEnvironment.isEmpty())
        return configured(fromEnvironment);
    QFile file(settingsPath());
    if (file.open(QIODevice::ReadOnly)) {
        const auto settings = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (settings.is_object() && settings.contains("server_url") &&
            settings["server_url"].is_string()) {
            const QString url =
                trimmedUrl(QString::fromStdString(settings["server_url"].get<std::string>()));
            if (!url.isEmpty())
                return configured(url);
        }
    }
    return {.baseUrl = QString(), .isDefault = true, .refused = false};
}

QCoro::Task<> loadServerSetting()
{
    QFuture<ServerSetting> reading = QtConcurrent::run(serverSetting);
    startupSetting() = co_await reading;
}

ServerSetting startupServerSetting()
{
    if (const auto &loaded = startupSetting())
        return *loaded;
    return serverSetting();
}

void forgetStartupServerSetting()
{
    startupSetting().reset();
}

LocalEngine::LocalEngine(QString program) : _program(std::move(program)) {}

LocalEngine::~LocalEngine()
{
    if (!_process)
        return;
    QProcess *process = _process.release();
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // The close does not wait for the engine: its input closing stops it, a kill follows if
    // it lingers, and the process object goes once it has ended. Should the app exit first,
    // the engine still ends with it (see _start).
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(kStopGrace, process, [process] { process->kill(); });
    process->closeWriteChannel();
    process->terminate();
}

QString LocalEngine::bundledProgram()
{
    QDir bundle(QFileInfo(Paths::assets()).absolutePath());
    bundle.cdUp();
#ifdef _WIN32
    return bundle.filePath(QStringLiteral("rader-engine.exe"));
#else
    return bundle.filePath(QStringLiteral("rader-engine"));
#endif
}

bool LocalEngine::startedByUs() const
{
    return _process && _process->state() != QProcess::NotRunning;
}

qint64 LocalEngine::processId() const
{
    return startedByUs() ? _process->processId() : 0;
}

void LocalEngine::hold()
{
    _held = true;
}

void LocalEngine::release()
{
    if (!_held)
        return;
    _held = false;
    emit released();
}

QCoro::Task<QString> LocalEngine::ensureRunning()
{
    // The app may close while this waits; nothing of this object is touched after that.
    QPointer self(this);
    if (_held) {
        auto releasing = qCoro(this, &LocalEngine::released);
        co_await releasing;
        if (!self)
            co_return QString();
    }
    if (_finding) {
        auto finding = qCoro(this, &LocalEngine::settled);
        co_return co_await finding;
    }
    _finding = true;
    auto finding = _find();
    const QString url = co_await finding;
    if (!self)
        co_return QString();
    _finding = false;
    emit settled(url);
    co_return url;
}

QCoro::Task<QString> LocalEngine::_find()
{
    if (startedByUs() && !_ownUrl.isEmpty())
        co_return QString(_ownUrl); // a copy: QCoro moves from a non-const lvalue
    auto starting = _start();
    co_return co_await starting;
}

QCoro::Task<QString> LocalEngine::_start()
{
    QPointer self(this);
    _ownUrl.clear();
    if (_process)
        _process->disconnect();
    _process = std::make_unique<QProcess>();
    QProcess *process = _process.get();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef __linux__
    // Should the app die without a word (killed, crashed), the kernel ends the engine too.
    const pid_t app = getpid();
    process->setChildProcessModifier([app] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != app) // the app died before the line above took effect
            _exit(1);
    });
#endif
    connect(process, &QProcess::readyReadStandardOutput, this, &LocalEngine::processEvent);
    connect(process, &QProcess::errorOccurred, this, &LocalEngine::processEvent);
    connect(process, &QProcess::finished, this, &LocalEngine::processEvent);
    // The engine learns its free port itself and says it on its first line; it exits when
    // its input (kept open, a pipe) closes, which happens whenever the app ends.
    process->start(_program, {QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--exit-with-stdin")});
#ifdef _WIN32
    // CreateProcess has run by now; a job closed with the app takes the engine with it.
    if (process->processId() != 0)
        endWithThisProcess(static_cast<unsigned long>(process->processId()));
#endif
    static const QRegularExpression announced(
        QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)\s*$)"));
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (true) {
        while (process->canReadLine()) {
            const auto match = announced.match(QString::fromUtf8(process->readLine()).trimmed());
            if (!match.hasMatch())
                continue;
            _ownUrl = match.captured(1);
            // Anything it prints later is dropped, so the pipe never fills.
            disconnect(process, &QProcess::readyReadStandardOutput, this, nullptr);
            connect(process, &QProcess::readyReadStandardOutput, process,
                    [process] { process->readAllStandardOutput(); });
            co_return QString(_ownUrl); // a copy: QCoro moves from a non-const lvalue
        }
        if (process->state() == QProcess::NotRunning)
            co_return QString(); // missing, not executable, or exited before listening
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            process->kill();
            co_return QString();
        }
        auto waiting = qCoro(this, &LocalEngine::processEvent, left);
        co_await waiting;
        if (!self || _process.get() != process)
            co_return QString();
    }
}
