#include "family/tavo_instance.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
constexpr int kHandOffWaitMs = 2000;

// This data folder's part of the name, so two data folders run side by side.
QString baseName()
{
    const QByteArray folder =
        QCryptographicHash::hash(Paths::appData().toUtf8(), QCryptographicHash::Sha256).toHex();
#ifdef Q_OS_WIN
    const QString user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("tavo-rader-%1-%2").arg(user, QString::fromLatin1(folder.left(16)));
#else
    return QStringLiteral("tavo-rader-%1").arg(QString::fromLatin1(folder.left(16)));
#endif
}

// True when the process at the other end of the connected socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
#elif defined(Q_OS_WIN)
    // Named pipes: the server is created for this user only (UserAccessOption).
    (void)descriptor;
    return true;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::getuid();
#endif
}
} // namespace

QString TavoInstance::serverNameIn(const QString &folder)
{
#ifdef Q_OS_WIN
    (void)folder;
    return {}; // pipes have no folder
#else
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    struct stat info
    {
    };
    // lstat: a link could point anywhere, and whoever made it could change where.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return QDir(folder).filePath(baseName());
#endif
}

QString TavoInstance::serverName()
{
#ifdef Q_OS_WIN
    return baseName();
#else
    // The session's runtime folder is the user's alone; without one, a private folder in the
    // user's own cache (never the shared temporary folder).
    if (const QString name = serverNameIn(qEnvironmentVariable("XDG_RUNTIME_DIR")); !name.isEmpty())
        return name;
    const QString cache = Paths::cache();
    if (cache.isEmpty())
        return {};
    const QString name =
        serverNameIn(Paths::privateFolder(QDir(cache).filePath(QStringLiteral("instance"))));
    // A socket's path has a short limit; past it there is simply no single instance.
    return QFile::encodeName(name).size() < 100 ? name : QString();
#endif
}

bool TavoInstance::handOff(const QString &message, const QString &name)
{
    if (name.isEmpty())
        return false;
    // Runs before the first frame, so a blocking wait here holds up nothing on screen.
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kHandOffWaitMs))
        return false;
    // Whoever else listens here gets neither the link nor this start's exit.
    if (!peerIsThisUser(socket.socketDescriptor()))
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
    if (name.isEmpty())
        return false;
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
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort(); // another user's process: its links are not ours to open
            socket->deleteLater();
            continue;
        }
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
