#include "host_window.h"
#include "platform_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rader"));
    QApplication::setOrganizationName(QStringLiteral("TAVO"));
    QApplication::setApplicationDisplayName(hostTitle());
    QApplication::setQuitOnLastWindowClosed(true);
    quitOnTermination();

    // Qt hands the arguments over already decoded; the app receives them as UTF-8.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    auto window = std::make_unique<HostWindow>();
    const QString dataDir =
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    if (!window->create(dataDir, arguments)) {
        window.reset();
        return 1; // silently: no app, no window
    }
    // Smoke mode for start-up measurements: close as soon as the first frame is up.
    if (qEnvironmentVariableIsSet("RADER_EXIT_AFTER_FIRST_FRAME"))
        QObject::connect(window.get(), &HostWindow::firstFrame, window.get(),
                         [w = window.get(), &sinceStart] {
                             qInfo("first frame after %lld ms", sinceStart.elapsed());
                             QTimer::singleShot(0, w, [w] { w->close(); });
                         });
    const int code = application.exec();
    window.reset();
    finishProcess();
    return code;
}
