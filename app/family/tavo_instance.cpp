#include "family/tavo_instance.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
constexpr int kHandOffWaitMs = 2000;
} // namespace

QString TavoInstance::serverName()
{
    const QByteArray folder =
        QCryptographicHash::hash(Paths::appData().toUtf8(), QCryptographicHash::Sha256).toHex();
#ifdef Q_OS_WIN
    const QString user = qEnvironmentVariable("USERNAME");
#else
    const QString user = QString::number(::getuid());
#endif
    return QStringLiteral("tavo-rader-%1-%2").arg(user, QString::fromLatin1(folder.left(16)));
}

bool TavoInstance::handOff(const QString &message, const QString &name)
{
    // Runs before the first frame, so a blocking wait here holds up nothing on screen.
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kHandOffWaitMs))
        return false;
    socket.write(message.toUtf8().left(kMaxMessageBytes - 1) + '\n');
    if (!socket.waitForBytesWritten(kHandOffWaitMs))
        return false;
    // The running instance answers once it has the whole line.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kHandOffWaitMs))
            return false;
    return socket.readLine().trimmed() == "ok";
}

TavoInstance::TavoInstance(QObject *parent) : QObject(parent), _server(new QLocalServer(this))
{
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    _server->setMaxPendingConnections(8);
    connect(_server, &QLocalServer::newConnection, this, &TavoInstance::accept);
}

bool TavoInstance::listen(const QString &name)
{
    if (_server->listen(name))
        return true;
    // A socket file left by a program that crashed: nobody answers it, so it can go.
    if (_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false;
        QLocalServer::removeServer(name);
        return _server->listen(name);
    }
    return false;
}

void TavoInstance::accept()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxMessageBytes)
                    socket->abort(); // no line in sight: not one of our starts
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine(kMaxMessageBytes)).trimmed();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit received(message);
        });
    }
}
