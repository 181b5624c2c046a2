#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;
} // namespace

// The first call to Paths::appData() in this binary: it must narrow a folder an older
// version left open.
TEST(Paths, AppDataIsOpenToItsOwnerOnly)
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(expected);
    QFile::setPermissions(expected, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    ASSERT_EQ(Paths::appData(), expected);
    const QFileInfo dir(expected);
    EXPECT_EQ(dir.permissions() & kOthers, QFileDevice::Permissions());
    EXPECT_TRUE(dir.permissions().testFlag(QFileDevice::ExeOwner));
}

TEST(Paths, AppDataIsMadeAtTheFirstCallAndNotTouchedAgain)
{
    const QString dir = Paths::appData();
    ASSERT_TRUE(QFileInfo(dir).isDir());
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(Paths::appData(), dir);
    EXPECT_FALSE(QFileInfo::exists(dir)); // later calls, on the UI thread, do no disk work
    QDir().mkpath(dir);                   // back for the rest of the run
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
