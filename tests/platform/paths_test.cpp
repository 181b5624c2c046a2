#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Paths, AppDataIsMadeAtTheFirstCallAndNotTouchedAgain)
{
    const QString dir = Paths::appData();
    ASSERT_TRUE(QFileInfo(dir).isDir());
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(Paths::appData(), dir);
    EXPECT_FALSE(QFileInfo::exists(dir)); // later calls, on the UI thread, do no disk work
    QDir().mkpath(dir);                   // back for the rest of the run
}
