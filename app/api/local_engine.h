#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QProcess;

// Where the server is: RADER_SERVER_URL, else "server_url" in settings.json of the app-data
// folder, else the bundled engine on the loopback port.
struct ServerSetting
{
    static constexpr int kDefaultPort = 8765;
    QString baseUrl;
    bool isDefault = false; // the bundled engine's address, which the app may start itself
};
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

// The bundled rader-engine. An engine already answering on the default port is used only
// when it names itself rader-engine of this build's version (a second app window, a
// developer's); anything else there is left alone and our own engine is started on a free
// port. The engine we start ends with the app, however the app ends: it exits when its
// input closes, and on Linux the kernel kills it when we die.
class LocalEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kCheckTimeout = std::chrono::milliseconds(1500);
    static constexpr auto kStartTimeout = std::chrono::seconds(15);

    LocalEngine(QString program, int defaultPort);
    ~LocalEngine() override;

    // <folder of app.so>/../rader-engine, the bundle's layout.
    static QString bundledProgram();

    // The base URL of an engine of ours, starting one when needed; empty when the program
    // is missing or does not come up in time. Callers that arrive meanwhile share the result.
    QCoro::Task<QString> ensureRunning();
    bool startedByUs() const;
    // The engine we started (0 when none runs).
    qint64 processId() const;

signals:
    void settled(const QString &baseUrl);
    void processEvent();

private:
    QCoro::Task<QString> _find();
    QCoro::Task<bool> _isOurs(QString baseUrl);
    QCoro::Task<QString> _start();

    QString _program;
    int _defaultPort;
    bool _finding = false;
    QString _ownUrl;
    std::unique_ptr<QProcess> _process;
    std::unique_ptr<QNetworkAccessManager> _network;
};
