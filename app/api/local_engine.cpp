#include "api/local_engine.h"

#include "platform/paths.h"

#include <QCoroAbstractSocket>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace std::chrono_literals;

namespace {
constexpr auto kProbeTimeout = 300ms;
constexpr auto kStartTimeout = 15s;
constexpr auto kProbeInterval = 100ms;

QString trimmedUrl(QString url)
{
    url = url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}
} // namespace

QString settingsPath()
{
    return QDir(Paths::appData()).filePath(QStringLiteral("settings.json"));
}

ServerSetting serverSetting()
{
    const QString fromEnvironment = trimmedUrl(qEnvironmentVariable("RADER_SERVER_URL"));
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, false};
    // Read once when the Api is made; the file is a few bytes.
    QFile file(settingsPath());
    if (file.open(QIODevice::ReadOnly)) {
        const auto settings = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (settings.is_object() && settings.contains("server_url") &&
            settings["server_url"].is_string()) {
            const QString url =
                trimmedUrl(QString::fromStdString(settings["server_url"].get<std::string>()));
            if (!url.isEmpty())
                return {url, false};
        }
    }
    return {QStringLiteral("http://127.0.0.1:%1").arg(ServerSetting::kDefaultPort), true};
}

LocalEngine::LocalEngine(QString program, int port) : _program(std::move(program)), _port(port) {}

LocalEngine::~LocalEngine()
{
    if (!_process || _process->state() == QProcess::NotRunning)
        return;
    // The app is closing: a short wait for a clean stop, then no more.
    _process->terminate();
    if (!_process->waitForFinished(3000)) {
        _process->kill();
        _process->waitForFinished(1000);
    }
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

QCoro::Task<bool> LocalEngine::_answers()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(_port));
    const bool connected = co_await qCoro(socket).waitForConnected(kProbeTimeout);
    socket.abort();
    co_return connected;
}

QCoro::Task<bool> LocalEngine::ensureRunning()
{
    // The app may close while this waits; nothing of this object is touched after that.
    const std::weak_ptr<int> life = _life;
    auto probe = _answers();
    const bool answered = co_await probe;
    if (life.expired())
        co_return false;
    if (answered)
        co_return true;
    if (!startedByUs()) {
        if (!QFileInfo(_program).isExecutable())
            co_return false;
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process->setStandardOutputFile(QProcess::nullDevice());
        _process->start(_program, {QStringLiteral("--port"), QString::number(_port)});
    }
    // Callers that arrive while it starts wait for the same process.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!startedByUs())
            co_return false; // it exited: a bad install or the port taken by something else
        auto again = _answers();
        const bool up = co_await again;
        if (life.expired())
            co_return false;
        if (up)
            co_return true;
        auto pause = QCoro::sleepFor(kProbeInterval);
        co_await pause;
        if (life.expired())
            co_return false;
    }
    co_return false;
}
