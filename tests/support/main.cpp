#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "support/test_app.h"

// Every client test binary gets an offscreen QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");  // real widgets, no display, locally and in CI
    QStandardPaths::setTestModeEnabled(true); // preferences stay out of the user's folders
    // Nothing answers here, and it is not the default address, so no test starts the bundled
    // engine by accident; tests that talk to a server point this at their FakeServer.
    qputenv("RADER_SERVER_URL", kUnreachableServer);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RaderTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
