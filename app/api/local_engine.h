#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class QProcess;

// Where the server is: RADER_SERVER_URL, else "server_url" in settings.json of the app-data
// folder, else the bundled engine on the loopback port.
struct ServerSetting
{
    static constexpr int kDefaultPort = 8765;
    QString baseUrl;
    bool isDefault = false; // the bundled engine's address, which the app may start itself
};
ServerSetting serverSetting();
// The settings file read by serverSetting().
QString settingsPath();

// The bundled rader-engine, started when nothing answers on its port and stopped with the
// app. An engine already answering there (a second app window, a developer's) is used as
// it is and never stopped by us.
class LocalEngine
{
public:
    LocalEngine(QString program, int port);
    ~LocalEngine();
    LocalEngine(const LocalEngine &) = delete;
    LocalEngine &operator=(const LocalEngine &) = delete;

    // <folder of app.so>/../rader-engine, the bundle's layout.
    static QString bundledProgram();

    // True once something answers on the port, starting the program when needed; false
    // when the program is missing or does not come up in time.
    QCoro::Task<bool> ensureRunning();
    bool startedByUs() const;

private:
    QCoro::Task<bool> _answers();

    QString _program;
    int _port;
    std::unique_ptr<QProcess> _process;
    std::shared_ptr<int> _life = std::make_shared<int>(0); // expires with this object
};
