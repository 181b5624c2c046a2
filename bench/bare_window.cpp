// The yardstick for start-up: a bare Qt Widgets program showing a window of 1280 x 720 with
// 300 labels, measured the way starhost measures itself (from main to the window's show,
// then closing at once).
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication application(argc, argv);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int i = 0; i < 300; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i), &window), i / 15, i % 15);
    window.move(10, 10);
    window.resize(1280, 720);
    window.show();
    qInfo("first frame after %lld ms", sinceStart.elapsed());
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    return application.exec();
}
