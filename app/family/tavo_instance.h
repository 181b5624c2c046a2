#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and data folder. A second start hands its link (or
// "activate" when it has none) to the running one over a local socket and ends.
class TavoInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr char kActivate[] = "activate";
    // A message is one line; anything longer is not ours.
    static constexpr int kMaxMessageBytes = 8 * 1024;

    // The socket's name: this user's, and this data folder's.
    static QString serverName();
    // True when a running instance took the message.
    static bool handOff(const QString &message, const QString &name = serverName());

    explicit TavoInstance(QObject *parent = nullptr);
    // Starts answering second starts; false when the name cannot be taken.
    bool listen(const QString &name = serverName());

signals:
    void received(const QString &message);

private:
    void accept();

    QLocalServer *_server;
};
