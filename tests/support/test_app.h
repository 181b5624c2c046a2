#pragma once

#include "astro_app.h"
#include "home_shell.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

// The server address every test starts with: refused at once, never the bundled engine's.
inline constexpr char kUnreachableServer[] = "http://127.0.0.1:9";

// A temporary preferences file, in-memory secrets and a pinned clock for one test.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    QString prefsPath() const;
    std::unique_ptr<PrefsStore> makePrefs() const;
    static void pinClock(const QDateTime &utc);

private:
    QTemporaryDir _dir;
};

// The whole app in a window of the given size, on a temporary store; the language is
// reset to English first.
class TestApp
{
public:
    explicit TestApp(QSize size = QSize(1280, 720));
    ~TestApp();

    AstroApp *app() const { return _app; }
    HomeShell *shell() const { return _app->shell(); }
    AppContext &context() const { return _app->context(); }
    PrefsStore &prefs() const { return _app->context().prefs; }
    QWidget *window() const { return _window.get(); }
    void resize(QSize size);
    QStringList visibleTexts() const;

private:
    TestEnvironment _env;
    std::unique_ptr<QWidget> _window;
    AstroApp *_app;
};
