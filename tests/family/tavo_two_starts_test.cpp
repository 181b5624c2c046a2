#include "platform/prefs_store.h"
#include "store/person.h"
#include "support/qt_printers.h"
#include "support/test_app.h"
#include "support/widgets.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// The real program, started under its own home folder, offscreen, with no server.
class Program
{
public:
    explicit Program(const QString &home) : _home(home) {}
    ~Program()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    void start(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", _home);
        env.insert("XDG_CONFIG_HOME", _home + "/config");
        env.insert("XDG_DATA_HOME", _home + "/data");
        env.insert("XDG_CACHE_HOME", _home + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RADER_SERVER_URL", kUnreachableServer);
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start(QStringLiteral(RADER_BUILD_DIR "/bundle/starhost"), arguments);
    }
    // Everything the program logged so far.
    QString log()
    {
        _log += QString::fromUtf8(_process.readAllStandardError());
        return _log;
    }
    QProcess &process() { return _process; }

private:
    QString _home;
    QProcess _process;
    QString _log;
};

std::vector<Person> storedPeople(const QString &home)
{
    QDirIterator found(home, {"prefs.sqlite"}, QDir::Files, QDirIterator::Subdirectories);
    if (!found.hasNext())
        return {};
    PrefsDb db(found.next());
    const auto text = db.getString(QString::fromLatin1(People::kPeopleKey));
    return text ? People::parseList(*text) : std::vector<Person>();
}

TEST(TwoStarts, ALinkGivenToASecondStartOpensTheChartInTheRunningWindow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Program running(home.path());
    running.start({});
    ASSERT_TRUE(waitUntil([&] { return running.log().contains("single instance: listening"); },
                          std::chrono::seconds(60)))
        << running.log().toStdString();

    const QString link = QStringLiteral("derizadoz://kundli?dob=1990-05-17&tob=7:05&name=Asha");
    for (int round = 1; round <= 2; ++round) {
        Program second(home.path());
        second.start({link});
        ASSERT_TRUE(second.process().waitForFinished(60000)) << "round " << round;
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        EXPECT_FALSE(second.log().contains("single instance: listening")); // no second window
        ASSERT_TRUE(waitUntil([&] { return running.log().count("opened the chart") == round; },
                              std::chrono::seconds(20)))
            << running.log().toStdString();
    }
    // A start without a link only brings the window forward.
    Program third(home.path());
    third.start({});
    ASSERT_TRUE(third.process().waitForFinished(60000));
    EXPECT_EQ(third.process().exitCode(), 0);
    EXPECT_EQ(running.process().state(), QProcess::Running);

    running.process().terminate();
    running.process().waitForFinished(10000);
    const auto people = storedPeople(home.path());
    ASSERT_EQ(people.size(), 1u); // the second identical link found the person
    EXPECT_EQ(people.front().name, "Asha");
    EXPECT_EQ(people.front().tob, "7:05");
    const QStringList opened = running.log().split('\n').filter("opened the chart");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.at(0).endsWith(people.front().id));
    EXPECT_TRUE(opened.at(1).endsWith(people.front().id));
}

TEST(TwoStarts, AFirstStartWithALinkOpensTheChart)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Program program(home.path());
    program.start({QStringLiteral("--some-flag"),
                   QStringLiteral("derizadoz://kundli?dob=1985-11-02&name=Ravi&city=Pune")});
    ASSERT_TRUE(waitUntil([&] { return program.log().contains("opened the chart"); },
                          std::chrono::seconds(60)))
        << program.log().toStdString();
    EXPECT_TRUE(program.log().contains("single instance: listening"));
    program.process().terminate();
    program.process().waitForFinished(10000);
    const auto people = storedPeople(home.path());
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people.front().name, "Ravi");
    EXPECT_EQ(people.front().tob, "12:00");
    EXPECT_EQ(people.front().place, Place::cityPlace("Pune"));
}

} // namespace
