/*
 * Sets up each test's world: TestEnvironment keeps the preferences database in a temporary
 * directory and clears the test clock when built and when destroyed, so a pinned time never leaks
 * into the next test. TestApp loads the translation catalog, switches to English, then puts
 * AstroApp inside a plain window and waits until that window shows.
 */
#include "support/test_app.h"

#include "i18n/i18n.h"
#include "platform/clock.h"
#include "theme.h"
#include "support/widgets.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QVBoxLayout>

TestEnvironment::TestEnvironment()
{
    Clock::setForTests(std::nullopt);
}

TestEnvironment::~TestEnvironment()
{
    Clock::setForTests(std::nullopt);
}

QString TestEnvironment::prefsPath() const
{
    return QDir(_dir.path()).filePath(QStringLiteral("prefs.sqlite"));
}

std::unique_ptr<PrefsStore> TestEnvironment::makePrefs() const
{
    return std::make_unique<PrefsStore>(prefsPath());
}

void TestEnvironment::pinClock(const QDateTime &utc)
{
    Clock::setForTests(utc);
}

TestApp::TestApp(QSize size) : _window(std::make_unique<QWidget>())
{
    Theme::ensureHudTheme();
    QFile catalog(catalogPath());
    if (catalog.open(QIODevice::ReadOnly))
        loadCatalog(catalog.readAll());
    QCoro::waitFor(setLang(QStringLiteral("en")));
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _app = new AstroApp(_env.makePrefs(), std::make_unique<MemorySecretStore>(), _window.get());
    layout->addWidget(_app);
    _app->start();
    _window->resize(size);
    _window->show();
    testing_widgets::waitUntil([this] { return _window->isVisible(); });
}

TestApp::~TestApp()
{
    // The window owns the app widget, so both are gone before the language is reset for the next
    // test.
    _window.reset();
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

void TestApp::resize(QSize size)
{
    _window->resize(size);
    QCoreApplication::processEvents();
}

QStringList TestApp::visibleTexts() const
{
    return testing_widgets::visibleTexts(_window.get());
}
