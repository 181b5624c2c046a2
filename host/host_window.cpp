#include "host_window.h"

#include "platform_window.h"

#include <QDir>
#include <QEvent>
#include <QVBoxLayout>

using AppEntry = int (*)(int, char **, QWidget *, void (*)(void *), void *);

QString hostTitle()
{
    return QStringLiteral("TAVO Rader");
}

QString appLibraryName()
{
    return QStringLiteral(RADER_APP_LIBRARY);
}

HostWindow::HostWindow() : _content(new QWidget(this))
{
    setWindowTitle(hostTitle());
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_content);
    // Logical pixels: Qt scales them by the monitor's DPI.
    move(kX, kY);
    resize(kWidth, kHeight);
}

HostWindow::~HostWindow()
{
    // The app's widgets live in the library: delete them before it can go away.
    delete _content;
    _content = nullptr;
}

bool HostWindow::create(const QString &dataDir, const QStringList &arguments)
{
    _library = std::make_unique<QLibrary>(QDir(dataDir).filePath(appLibraryName()));
    if (!_library->load())
        return false;
    const auto entry = reinterpret_cast<AppEntry>(_library->resolve("rader_app_main"));
    if (!entry)
        return false;
    for (const QString &argument : arguments)
        _argumentBytes.push_back(argument.toUtf8());
    for (auto &bytes : _argumentBytes)
        _argv.push_back(bytes.data());
    _argv.push_back(nullptr);
    applyTitleBarTheme(this);
    return entry(int(_argumentBytes.size()), _argv.data(), _content, &HostWindow::onReady, this) ==
           0;
}

void HostWindow::onReady(void *self)
{
    auto *window = static_cast<HostWindow *>(self);
    window->show();
    emit window->firstFrame();
}

bool HostWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange)
        applyTitleBarTheme(this); // follows the system's light or dark setting live
    return QWidget::event(event);
}
