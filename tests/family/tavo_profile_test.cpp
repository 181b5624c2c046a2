#include "family/tavo_profile.h"
#include "family_support.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "store/person.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

void writeProfile(const QByteArray &bytes)
{
    const QString path = tavoProfilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readProfile()
{
    QFile file(tavoProfilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Profile : public FamilyTest
{
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        _prefs = _env.makePrefs();
        attachTavoFamily(_prefs.get(), [] { return QString::fromLatin1(kUnreachableServer); });
    }
    // Runs one sync and tells whether the profile was applied.
    bool syncApplies()
    {
        bool applied = false;
        awaitTask(syncTavoProfile([&](const TavoProfile &) { applied = true; }));
        return applied;
    }
    qint64 seenMark()
    {
        return awaitTask(_prefs->getInt(QString::fromLatin1(kTavoProfileSeenKey))).value_or(0);
    }

    TestEnvironment _env;
    std::unique_ptr<PrefsStore> _prefs;
};

TEST_F(Profile, LivesInTheUsersConfigFolder)
{
    EXPECT_TRUE(tavoProfilePath().endsWith(QStringLiteral("/TAVO/profile.json")));
}

TEST_F(Profile, SharingWritesTrimmedDetailsInOrderThenTheBookkeeping)
{
    TestEnvironment::pinClock(QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC));
    const int others = awaitTask(shareTavoProfile({{"facing", " East "},
                                                   {"name", "  Asha "},
                                                   {"mobile", "   "},
                                                   {"colour", "blue"},
                                                   {"dob", "1990-05-17"}}));
    EXPECT_EQ(others, 15);
    EXPECT_EQ(
        readProfile(),
        R"({"name":"Asha","dob":"1990-05-17","facing":"East","_at":"1767225600123","_by":"astro"})");
    TestEnvironment::pinClock({});
}

// The details are the user's alone: the file is 0600 whether it is new or was looser before.
TEST_F(Profile, TheSharedFileIsReadableByItsOwnerOnly)
{
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mode = [] { // owner, group and others; Qt's "user" bits restate the owner's
        return QFile::permissions(tavoProfilePath()) & QFileDevice::Permissions(0x7077);
    };
    awaitTask(shareTavoProfile({{"name", "Asha"}}));
    EXPECT_EQ(mode(), owner);
    QFile::setPermissions(tavoProfilePath(), owner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther | QFileDevice::WriteOther);
    awaitTask(shareTavoProfile({{"name", "Asha"}}));
    EXPECT_EQ(mode(), owner);
}

TEST_F(Profile, SharingOnlyBlanksWritesOnlyTheBookkeeping)
{
    awaitTask(shareTavoProfile({{"name", " "}, {"dob", ""}}));
    const auto written = Json::parse(readProfile().toStdString());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.contains("_at"));
    EXPECT_EQ(written["_by"], "astro");
}

TEST_F(Profile, SharingReportsZeroWhenTheFileCannotBeWritten)
{
    // A folder where the file should be: the write fails and nothing else changes.
    QDir().mkpath(tavoProfilePath());
    EXPECT_EQ(awaitTask(shareTavoProfile({{"name", "Asha"}})), 0);
    EXPECT_TRUE(QFileInfo(tavoProfilePath()).isDir());
    QDir(tavoProfilePath()).removeRecursively();
}

TEST_F(Profile, SharingCountsTheRegistrysOtherApps)
{
    ASSERT_TRUE(applyTavoRegistry(QString::fromStdString(registryWith({"astro", "vastu"}))));
    EXPECT_EQ(awaitTask(shareTavoProfile({{"name", "Asha"}})), 1);
}

struct LoadCase
{
    const char *name;
    QByteArray bytes;
    TavoProfile expected;
};

class ProfileFile : public Profile, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(ProfileFile, LoadsAsTextOrNotAtAll)
{
    writeProfile(GetParam().bytes);
    EXPECT_EQ(loadTavoProfile(), GetParam().expected);
    // Loading never writes: a damaged file stays as it was.
    EXPECT_EQ(readProfile(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFile,
    testing::Values(LoadCase{"Object",
                             R"({"name":"Asha","_at":1700,"ok":true,"gone":null})",
                             {{"name", "Asha"}, {"_at", "1700"}, {"ok", "true"}, {"gone", ""}}},
                    LoadCase{"List", R"([{"name":"Asha"}])", {}}, LoadCase{"Empty", "", {}},
                    LoadCase{"NotJson", "{\"name\":", {}},
                    LoadCase{"NestedValuesLeftOut",
                             QByteArray(R"({"name":"Asha","deep":)") + QByteArray(20000, '[') +
                                 QByteArray(20000, ']') + "}",
                             {{"name", "Asha"}}},
                    LoadCase{"Huge",
                             QByteArray(R"({"name":")") + QByteArray(kTavoProfileMaxBytes, 'a') +
                                 "\"}",
                             {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Profile, NoFileLoadsEmpty)
{
    EXPECT_TRUE(loadTavoProfile().isEmpty());
}

TEST_F(Profile, TakesOverAnotherAppsProfileOncePerWriting)
{
    awaitTask(_prefs->setInt(QString::fromLatin1(kTavoProfileSeenKey), 500));
    writeProfile(R"({"name":"Asha","dob":"1990-05-17","_at":"500","_by":"vastu"})");
    EXPECT_FALSE(syncApplies()); // the same writing as the mark
    writeProfile(R"({"name":"Asha","dob":"1990-05-17","_at":"501","_by":"vastu"})");
    EXPECT_TRUE(syncApplies());
    EXPECT_EQ(seenMark(), 501);
    EXPECT_FALSE(syncApplies()); // now seen
}

TEST_F(Profile, NeverTakesOverItsOwnOrAnUndatedProfile)
{
    writeProfile(R"({"name":"Asha","_at":"99999999999999","_by":"astro"})");
    EXPECT_FALSE(syncApplies());
    for (const QByteArray &undated :
         {QByteArray(R"({"name":"Asha","_by":"vastu"})"),
          QByteArray(R"({"name":"Asha","_at":"soon","_by":"vastu"})")}) {
        writeProfile(undated);
        EXPECT_FALSE(syncApplies()) << undated.constData();
    }
    EXPECT_EQ(seenMark(), 0);
}

TEST_F(Profile, AppliedProfileReachesThePeopleList)
{
    TestApp app;
    writeProfile(R"({"name":"Asha","dob":"1990-05-17","_at":"1000","_by":"vastu"})");
    People &people = app.context().people();
    // The hook-up runs once the saved people are in; it takes the profile over.
    ASSERT_TRUE(waitUntil([&] { return people.list().size() == 1; }));
    EXPECT_EQ(people.list().front().name, "Asha");
    EXPECT_EQ(people.list().front().tob, "12:00");
    // What this app offers for sharing follows the first person.
    EXPECT_EQ(tavoProfileOf()(), (TavoProfile{{"name", "Asha"}, {"dob", "1990-05-17"}}));
}

TEST_F(Profile, ANewerProfileIsTakenOverOnReturnToTheForeground)
{
    TestApp app;
    People &people = app.context().people();
    awaitTask(
        people.put(Person{people.newId(), "", "1990-05-17", "12:00", Place::cityPlace("Delhi")}));
    // Once hooked up, the app offers its first person's details.
    ASSERT_TRUE(waitUntil([] { return tavoProfileOf()().value("dob") == "1990-05-17"; }));
    writeProfile(R"({"name":"Asha","dob":"1990-05-17","_at":"2000","_by":"vastu"})");
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    EXPECT_EQ(people.list().front().name, ""); // not while in the background
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return people.list().front().name == "Asha"; }));
    EXPECT_EQ(people.list().size(), 1u);
}

TEST_F(Profile, FieldNamesAreTranslatedLabelsOrTheKey)
{
    EXPECT_EQ(tavoFieldName(QStringLiteral("plot_l")), "Plot length (ft)");
    EXPECT_EQ(tavoFieldName(QStringLiteral("colour")), "colour");
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    EXPECT_NE(tavoFieldName(QStringLiteral("plot_l")), "Plot length (ft)");
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

TEST_F(Profile, OpeningAnAppAsksForItsHomePage)
{
    QUrl opened;
    setTavoUrlOpener([&](const QUrl &url) {
        opened = url;
        return true;
    });
    TavoApp app = builtInTavoApps().at(1);
    EXPECT_TRUE(openTavoApp(app));
    EXPECT_EQ(opened.toString(), QString::fromLatin1(kUnreachableServer) + "/static/" + app.web +
                                     "/?do=home&from=astro");
    setTavoUrlOpener([](const QUrl &) { return false; });
    EXPECT_FALSE(openTavoApp(app));
    setTavoUrlOpener({});
}

} // namespace
