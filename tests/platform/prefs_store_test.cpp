#include "platform/prefs_store.h"
#include "support/await.h"
#include "support/test_app.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST(PrefsStore, FilesAreReadableByTheirOwnerOnly)
{
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const bool leftByAnOlderVersion : {false, true}) {
        SCOPED_TRACE(leftByAnOlderVersion ? "existing 0644 file" : "new file");
        TestEnvironment env;
        if (leftByAnOlderVersion) {
            QFile old(env.prefsPath());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            QFile::setPermissions(env.prefsPath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        auto prefs = env.makePrefs();
        QCoro::waitFor(prefs->setString("astro.people", "[]"));
        for (const char *suffix : {"", "-wal", "-shm"}) { // all three exist while it is open
            const QFileInfo file(env.prefsPath() + suffix);
            ASSERT_TRUE(file.exists()) << suffix;
            EXPECT_EQ(file.permissions() & kOthers, QFileDevice::Permissions()) << suffix;
        }
    }
}

TEST(PrefsStore, ValuesSurviveReopeningTheStore)
{
    TestEnvironment env;
    {
        auto prefs = env.makePrefs();
        QCoro::waitFor(prefs->setString("app_lang", "हिंदी ✓"));
        QCoro::waitFor(prefs->setInt("count", -42));
        QCoro::waitFor(prefs->setStringList("astro.cache.index", {"a|b", "", "ç"}));
        QCoro::waitFor(prefs->setString("gone", "x"));
        QCoro::waitFor(prefs->remove("gone"));
    }
    auto prefs = env.makePrefs();
    EXPECT_EQ(QCoro::waitFor(prefs->getString("app_lang")), QString("हिंदी ✓"));
    EXPECT_EQ(QCoro::waitFor(prefs->getInt("count")), -42);
    EXPECT_EQ(QCoro::waitFor(prefs->getStringList("astro.cache.index")),
              QStringList({"a|b", "", "ç"}));
    EXPECT_FALSE(QCoro::waitFor(prefs->getString("gone")).has_value());
    // A value read as another type is absent rather than converted.
    EXPECT_FALSE(QCoro::waitFor(prefs->getInt("app_lang")).has_value());
}

TEST(PrefsStore, OperationsApplyInTheOrderTheyStarted)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    // Started without waiting, like the app's notify-then-save stores do.
    for (int i = 0; i < 50; ++i)
        prefs->setInt("n", i);
    EXPECT_EQ(QCoro::waitFor(prefs->getInt("n")), 49);
}

TEST(PrefsStore, UnopenableFileFailsEveryOperation)
{
    PrefsStore prefs("/proc/no-such-dir/prefs.sqlite");
    EXPECT_ANY_THROW(awaitTask(prefs.getString("k")));
    EXPECT_ANY_THROW(awaitTask(prefs.setString("k", "v")));
}

// A writer killed with SIGKILL in the middle of many writes leaves a readable store that
// holds every write it had completed.
TEST(PrefsStore, KilledWriterLosesNothingCompleted)
{
    TestEnvironment env;
    const QByteArray path = env.prefsPath().toUtf8();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        PrefsDb db(QString::fromUtf8(path));
        for (int i = 0;; ++i) {
            db.setString(QStringLiteral("key.%1").arg(i), QString(200, QChar('a' + i % 26)));
            db.setInt(QStringLiteral("last"), i);
            if (write(fds[1], &i, sizeof i) != sizeof i)
                _exit(1);
        }
    }
    close(fds[1]);
    int completed = -1;
    int value = 0;
    while (completed < 300 && read(fds[0], &value, sizeof value) == sizeof value)
        completed = value;
    kill(child, SIGKILL);
    // Writes acknowledged after our last read still count as completed.
    while (read(fds[0], &value, sizeof value) == sizeof value)
        completed = value;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    PrefsDb db(QString::fromUtf8(path));
    ASSERT_GE(completed, 300);
    for (int i = 0; i <= completed; ++i)
        ASSERT_EQ(db.getString(QStringLiteral("key.%1").arg(i)), QString(200, QChar('a' + i % 26)))
            << "write " << i << " was acknowledged but is missing";
    EXPECT_GE(db.getInt(QStringLiteral("last")).value_or(-1), completed);
}
