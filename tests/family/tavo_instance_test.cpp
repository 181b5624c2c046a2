#include "family/tavo_instance.h"
#include "platform/paths.h"
#include "support/env_guard.h"
#include "support/widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_widgets;

namespace {

constexpr uid_t kNobody = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Another user's process at the other end of the socket: a child that becomes "nobody" and
// then runs `work` with raw system calls only (all a child of a threaded process may do).
// `work` reports one byte through the pipe.
class OtherUser
{
public:
    explicit OtherUser(const std::function<char(int listenOrConnect)> &work, const QString &path,
                       bool listens)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native(path).constData(), sizeof address.sun_path - 1);
        if (::pipe(_ready) != 0 || ::pipe(_report) != 0)
            return;
        _pid = ::fork();
        if (_pid != 0)
            return;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto *raw = reinterpret_cast<const sockaddr *>(&address);
        const bool set = listens ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 1) == 0
                                 : ::connect(fd, raw, sizeof address) == 0;
        if (::write(_ready[1], set ? "y" : "n", 1) != 1 || !set)
            ::_exit(4);
        const char result = work(fd);
        if (::write(_report[1], &result, 1) != 1)
            ::_exit(5);
        ::_exit(0);
    }
    ~OtherUser()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        for (int fd : {_ready[0], _ready[1], _report[0], _report[1]})
            if (fd >= 0)
                ::close(fd);
    }
    // True once its socket listens or is connected.
    bool ready()
    {
        char answer = 'n';
        return _pid > 0 && readWithin(_ready[0], &answer) && answer == 'y';
    }
    // The byte `work` reported; -1 when none came, the event loop running meanwhile.
    int report()
    {
        char byte = 0;
        if (!waitUntil([&] { return readable(_report[0]); }))
            return -1;
        return ::read(_report[0], &byte, 1) == 1 ? byte : -1;
    }

private:
    static bool readable(int fd)
    {
        pollfd item{fd, POLLIN, 0};
        return ::poll(&item, 1, 0) == 1;
    }
    static bool readWithin(int fd, char *byte)
    {
        pollfd item{fd, POLLIN, 0};
        return ::poll(&item, 1, 10000) == 1 && ::read(fd, byte, 1) == 1;
    }

    pid_t _pid = -1;
    int _ready[2] = {-1, -1};
    int _report[2] = {-1, -1};
};

// Reads everything the peer sends until it closes: 1 when anything came, else 0.
char readsSomething(int fd)
{
    char buffer[256];
    bool any = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return any ? 1 : 0;
        any = true;
        // A line came: claim to have taken it, as a running program does.
        if (std::memchr(buffer, '\n', std::size_t(n)) && ::write(fd, "ok\n", 3) != 3)
            return any ? 1 : 0;
    }
}

} // namespace

struct FolderCase
{
    const char *name;
    mode_t mode;
    bool otherOwner;
    bool link;
    bool accepted;
};

// The socket's folder is the user's alone: in a folder anyone (or another user) could
// enter, someone else could take the name first.
TEST(TavoInstance, SocketFolderMustBeThisUsersAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const FolderCase cases[] = {
        {"private", 0700, false, false, true},
        {"group may enter", 0750, false, false, false},
        {"anyone may enter", 0777, false, false, false},
        {"another user's", 0700, true, false, false},
        {"a link to a private folder", 0700, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::getuid() != 0)
            continue; // only root can give a folder away
        const QString path = QDir(root.path()).filePath(QString::fromUtf8(c.name));
        const QString made = c.link ? path + QStringLiteral(" target") : path;
        ASSERT_EQ(::mkdir(native(made).constData(), c.mode), 0);
        ASSERT_EQ(::chmod(native(made).constData(), c.mode), 0); // past the umask
        if (c.otherOwner) {
            ASSERT_EQ(::chown(native(made).constData(), kNobody, kNobody), 0);
        }
        if (c.link) {
            ASSERT_EQ(::symlink(native(made).constData(), native(path).constData()), 0);
        }
        const QString name = TavoInstance::serverNameIn(path);
        EXPECT_EQ(!name.isEmpty(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(name.startsWith(path + QLatin1Char('/')));
        }
    }
    EXPECT_TRUE(TavoInstance::serverNameIn(QDir(root.path()).filePath("missing")).isEmpty());
    EXPECT_TRUE(TavoInstance::serverNameIn(QString()).isEmpty());
}

TEST(TavoInstance, NameIsInTheRuntimeFolderOnlyWhenThatIsPrivate)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const EnvGuard set("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ASSERT_EQ(::chmod(native(runtime.path()).constData(), 0700), 0);
    EXPECT_TRUE(TavoInstance::serverName().startsWith(runtime.path() + QLatin1Char('/')));

    // A runtime folder others may enter is passed over for the user's own private one.
    ASSERT_EQ(::chmod(native(runtime.path()).constData(), 0777), 0);
    const QString name = TavoInstance::serverName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.startsWith(runtime.path()));
    EXPECT_FALSE(name.startsWith(QDir::tempPath() + QStringLiteral("/tavo-rader-")));
    EXPECT_TRUE(name.startsWith(Paths::cache() + QLatin1Char('/'))) << name.toStdString();
    struct stat folder
    {
    };
    ASSERT_EQ(::lstat(native(QFileInfo(name).path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// As reported: another user's socket under the expected name took the link, and the
// program quit. A start now talks only to a program of its own user.
TEST(TavoInstance, ASecondStartHandsNothingToAnotherUsersSocket)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0777), 0);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("squat"));
    OtherUser squatter(
        [](int listening) {
            const int connection = ::accept(listening, nullptr, nullptr);
            return connection < 0 ? char(0) : readsSomething(connection);
        },
        path, true);
    ASSERT_TRUE(squatter.ready());
    EXPECT_FALSE(TavoInstance::handOff(QStringLiteral("derizadoz://kundli?dob=1990-05-17"), path));
    EXPECT_EQ(squatter.report(), 0); // not a byte of the link reached it
}

TEST(TavoInstance, TheRunningProgramIgnoresAnotherUsersStart)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0777), 0);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("instance"));
    TavoInstance instance;
    ASSERT_TRUE(instance.listen(path));
    ASSERT_EQ(::chmod(native(path).constData(), 0777), 0); // let the other user reach it
    QSignalSpy received(&instance, &TavoInstance::received);
    // A child forked from this threaded, sanitized process has been seen to stall before it
    // reports (even with its read bounded); a fresh child is tried then. An "ok" from the
    // program fails at once.
    int outcome = -1;
    for (int attempt = 0; attempt < 3 && outcome == -1; ++attempt) {
        OtherUser intruder(
            [](int connected) {
                if (::write(connected, "activate\n", 9) != 9)
                    return char(0);
                const timeval limit{3, 0};
                ::setsockopt(connected, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                char answer[8] = {};
                return ::read(connected, answer, sizeof answer) > 0 ? char(1) : char(0);
            },
            path, false);
        ASSERT_TRUE(intruder.ready());
        outcome = intruder.report();
    }
    EXPECT_EQ(outcome, 0); // no "ok": the start was never answered
    EXPECT_EQ(received.count(), 0);
}
