#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

// The main window: title, origin and size in logical pixels, the app's content inside.
// It stays hidden until the app reports its first frame.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    HostWindow();
    ~HostWindow() override;

    // Loads the app library from `dataDir` and starts it; false when the library or its
    // entry is missing or the app refuses to start.
    bool create(const QString &dataDir, const QStringList &arguments);
    QWidget *content() const { return _content; }

signals:
    void firstFrame();

protected:
    bool event(QEvent *event) override;

private:
    static void onReady(void *self);

    QWidget *_content;
    std::unique_ptr<QLibrary> _library;
    std::vector<QByteArray> _argumentBytes;
    std::vector<char *> _argv;
};

// The title of the window.
QString hostTitle();
// The app library's file name in data/: app.so, or app.dll on Windows.
QString appLibraryName();
