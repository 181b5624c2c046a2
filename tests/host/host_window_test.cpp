/*
 * Checks the native host window and the starhost launcher built into the bundle folder. HostWindow
 * is checked for its title, position and size, for staying hidden before a first frame, and for
 * refusing to create from a folder without the app library. appLibraryName is checked per platform
 * and against the built file. starhost is then run as a child process under offscreen Qt: it must
 * exit 1 when the app library is missing or invalid and 0 after a normal first frame.
 */
#include "host_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString bundleDir()
{
    return QDir(QStringLiteral(RADER_BUILD_DIR)).filePath(QStringLiteral("bundle"));
}

// Runs the program offscreen, exiting after its first frame, with a server URL nothing listens on
// and a data folder of its own. Returns the exit code, -1 after killing a run that lasts over 60
// s, and -2 after a crash.
int runStarhost(const QString &program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("RADER_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("RADER_SERVER_URL", "http://127.0.0.1:9"); // keep the engine out of it
    env.insert("XDG_DATA_HOME", QDir::temp().filePath("rader-host-test"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}
} // namespace

TEST(HostWindow, OpensTitledAtItsOriginWithItsLogicalSize)
{
    HostWindow window;
    EXPECT_EQ(window.windowTitle(), "TAVO Rader");
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    // The window stays hidden until the app draws its first frame.
    EXPECT_FALSE(window.isVisible()); // shown only at the app's first frame
}

// The host loads the very file the build makes: app.so here, app.dll on Windows.
TEST(HostWindow, LoadsTheLibraryTheBuildMakes)
{
#ifdef _WIN32
    EXPECT_EQ(appLibraryName(), "app.dll");
#else
    EXPECT_EQ(appLibraryName(), "app.so");
#endif
    EXPECT_TRUE(QFile::exists(QDir(bundleDir()).filePath("data/" + appLibraryName())));
}

TEST(HostWindow, MissingAppLibraryFailsCreation)
{
    QTemporaryDir empty;
    HostWindow window;
    // An empty folder has no app library, so creation fails and the window stays hidden.
    EXPECT_FALSE(window.create(empty.path(), {}));
    EXPECT_FALSE(window.isVisible());
}

TEST(Starhost, ExitsWithOneWithoutTheAppAndZeroAfterANormalClose)
{
    const QString starhost = QDir(bundleDir()).filePath("starhost");
    ASSERT_TRUE(QFile::exists(starhost));
    QTemporaryDir lonely;
    const QString copy = QDir(lonely.path()).filePath("starhost");
    // A lone copy has no data folder next to it, so it cannot find the app library.
    ASSERT_TRUE(QFile::copy(starhost, copy));
    EXPECT_EQ(runStarhost(copy), 1);

    // A data folder whose library has no entry point fails the same way.
    QDir(lonely.path()).mkpath("data");
    // A file with the right name but no entry point must fail just like a missing one.
    QFile fake(QDir(lonely.path()).filePath("data/" + appLibraryName()));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    EXPECT_EQ(runStarhost(copy), 1);

    // Only the copy inside the bundle has the real library and runs to a clean exit.
    EXPECT_EQ(runStarhost(starhost), 0);
}
