#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QProcess;

// Where the server is: RADER_SERVER_URL, else "server_url" in settings.json of the app-data
// folder, else nowhere yet: the app starts the bundled engine on a free port and talks only
// to it. A configured address goes over https, or over plain http to this machine only.
struct ServerSetting
{
    QString baseUrl;        // empty for the bundled engine, whose port is known once it runs
    bool isDefault = false; // nothing configured: the app starts and uses its own engine
    bool refused = false;   // configured, but never contacted: the password would go in clear
};
// True for https, and for http to a loopback host; anything else would carry the password
// and the session cookie unencrypted.
bool isSafeServerUrl(const QString &url);
// Reads the environment and the settings file now.
ServerSetting serverSetting();
// The settings file read by serverSetting().
QString settingsPath();
// Reads the setting once on a worker thread, before the first frame; startupServerSetting()
// then hands out that result without touching the disk.
QCoro::Task<> loadServerSetting();
// What loadServerSetting() found; read now when it has not run (tests build the app directly).
ServerSetting startupServerSetting();
// Forgets what loadServerSetting() found (tests).
void forgetStartupServerSetting();

// The bundled rader-engine, started on a free port that it names itself. Whatever answers on
// a well-known port is never used: any local program could listen there and pass for it.
// The engine we start ends with the app, however the app ends: it exits when its input
// closes, and on Linux the kernel kills it when we die.
class LocalEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kStartTimeout = std::chrono::seconds(15);

    explicit LocalEngine(QString program);
    ~LocalEngine() override;

    // <folder of app.so>/../rader-engine, the bundle's layout.
    static QString bundledProgram();

    // The base URL of our engine, starting it when needed; empty when the program is
    // missing or does not come up in time. Callers that arrive meanwhile share the result.
    QCoro::Task<QString> ensureRunning();
    // While held, ensureRunning waits: the app starts its engine only after its first frame.
    void hold();
    void release();
    bool startedByUs() const;
    // The engine we started (0 when none runs).
    qint64 processId() const;

signals:
    void settled(const QString &baseUrl);
    void processEvent();
    void released();

private:
    QCoro::Task<QString> _find();
    QCoro::Task<QString> _start();

    QString _program;
    bool _held = false;
    bool _finding = false;
    QString _ownUrl;
    std::unique_ptr<QProcess> _process;
};
