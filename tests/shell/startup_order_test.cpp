#include "api/api.h"
#include "api/local_engine.h"
#include "astro_app.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "screens/consult_screen.h"
#include "screens/kundli_screen.h"
#include "screens/panchang_screen.h"
#include "ui/common.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/message_bar.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// The app in a window that is not shown yet, as the host builds it before its first frame.
class HiddenApp
{
public:
    HiddenApp() : _window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app = new AstroApp(_env.makePrefs(), std::make_unique<MemorySecretStore>(), _window.get());
        layout->addWidget(app);
        _window->resize(1280, 720);
        app->start();
        // A read queued behind the start-up reads comes back after them and their follow-ups.
        awaitTask(app->context().prefs.getString(QStringLiteral("start-up.settled")));
        QCoreApplication::processEvents();
    }
    void show() { _window->show(); }

    AstroApp *app;

private:
    TestEnvironment _env;
    std::unique_ptr<QWidget> _window;
};

bool anyUnder(const FakeServer &server, const std::string &prefix)
{
    for (const auto &request : server.requests())
        if (request.path.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

// The first frame comes first: the city list, the registry, the update check and the
// content packs wait until the window is on screen.
TEST(StartUp, WorkTheFirstFrameDoesNotShowWaitsForIt)
{
    FakeServer server;
    server.on("GET", "/api/v1/astro/meta", 200, R"({"cities": ["Pune"]})");
    const EnvGuard url("RADER_SERVER_URL", server.baseUrl().toUtf8());
    forgetStartupServerSetting();
    HiddenApp hidden;
    QSignalSpy frame(hidden.app, &AstroApp::firstFrame);
    EXPECT_EQ(frame.count(), 0);
    EXPECT_EQ(server.count("GET", "/api/v1/astro/meta"), 0);
    EXPECT_FALSE(anyUnder(server, "/static/"));
    // Of the tabs, only the one on show is built before the frame.
    EXPECT_TRUE(hidden.app->findChild<PanchangScreen *>());
    EXPECT_FALSE(hidden.app->findChild<KundliScreen *>());
    EXPECT_FALSE(hidden.app->findChild<ConsultScreen *>());

    hidden.show();
    ASSERT_TRUE(waitUntil([&] { return frame.count() == 1; }));
    EXPECT_TRUE(hidden.app->firstFrameShown());
    EXPECT_TRUE(hidden.app->findChild<KundliScreen *>());
    EXPECT_TRUE(hidden.app->findChild<ConsultScreen *>());
    EXPECT_TRUE(waitUntil([&] { return server.count("GET", "/api/v1/astro/meta") > 0; }));
    // The update check (and with it the registry) runs once per process, so whether it asks
    // here depends on the tests before this one; before the frame it never did.
}

// With nothing configured the bundled engine is started, but only once the window is up.
TEST(StartUp, TheBundledEngineStartsAfterTheFirstFrame)
{
    const EnvGuard unset("RADER_SERVER_URL", std::nullopt);
    QFile::remove(settingsPath());
    forgetStartupServerSetting();
    QTemporaryDir data;
    const EnvGuard home("HOME", data.path().toUtf8()); // the engine's data folder
    HiddenApp hidden;
    LocalEngine *engine = hidden.app->context().api().localEngine();
    ASSERT_TRUE(engine);
    auto asking = hidden.app->context().api().get(QStringLiteral("/api/v1/astro/meta"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine->startedByUs()); // the request waits for the first frame

    hidden.show();
    const Json meta = awaitTask(std::move(asking));
    EXPECT_EQ(meta["engine"]["name"], "rader-engine");
    EXPECT_TRUE(engine->startedByUs());
}

// A configured address over plain http to another machine is never used, and the user is
// told why at once.
TEST(StartUp, ARefusedServerAddressIsExplainedInTheMessageBar)
{
    const EnvGuard url("RADER_SERVER_URL", "http://astro.example");
    forgetStartupServerSetting();
    TestApp app;
    EXPECT_EQ(app.app()->messageBar()->text(), refusedServerText());
    EXPECT_TRUE(app.visibleTexts().contains(refusedServerText()));
    renderToPng(app.window(), QStringLiteral("startup_refused_server"));
    forgetStartupServerSetting();
}
