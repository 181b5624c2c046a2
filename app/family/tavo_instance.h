#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and data folder. A second start hands its link (or
// "activate" when it has none) to the running one over a local socket and ends. Both ends
// talk only to a process of the same user: the socket lives in a folder only the user can
// enter, and each end checks who is at the other.
class TavoInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr char kActivate[] = "activate";
    // A message is one line; anything longer is not ours.
    static constexpr int kMaxMessageBytes = 8 * 1024;

    // The socket's name: this user's, and this data folder's. On Unix a path in
    // $XDG_RUNTIME_DIR, else in a folder of this user's own in the temporary folder; empty
    // when neither can be trusted, and then there is no single instance.
    static QString serverName();
    // The socket's path in `folder`; empty unless the folder is a real folder (no link) that
    // belongs to this user and that nobody else may enter.
    static QString serverNameIn(const QString &folder);
    // True when a running instance of this user took the message.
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
