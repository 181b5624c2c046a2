#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every client test binary gets an offscreen QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");  // real widgets, no display, locally and in CI
    QStandardPaths::setTestModeEnabled(true); // preferences stay out of the user's folders
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RaderTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
