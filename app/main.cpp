#include "main.h"

#include "api/local_engine.h"
#include "astro_app.h"
#include "family/tavo_instance.h"
#include "family/tavo_link.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "theme.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The language must be in place before the first frame is built.
QCoro::Task<> startApp(QPointer<QWidget> host, std::unique_ptr<PrefsStore> prefs,
                       void (*ready)(void *), void *readyContext)
{
    co_await initI18n(prefs.get());
    auto findingServer = loadServerSetting(); // off the UI thread, before the shell needs it
    co_await findingServer;
    if (!host)
        co_return;
    auto *app = new AstroApp(std::move(prefs), std::make_unique<KeychainSecretStore>(), host);
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(app);
    app->start();
    // Later starts hand their link to this window, which comes to the front for it. The
    // socket is set up once the window is on screen; until then a second start simply runs.
    QObject::connect(app, &AstroApp::firstFrame, app, [app] {
        auto *instance = new TavoInstance(app);
        if (instance->listen())
            qInfo("single instance: listening"); // later starts now hand over to this one
        QObject::connect(instance, &TavoInstance::received, app, [app](const QString &message) {
            QWidget *window = app->window();
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->raise();
            window->activateWindow();
            if (const auto link = parseTavoLink(message))
                deliverTavoLink(*link);
        });
    });
    if (ready)
        QTimer::singleShot(0, host, [ready, readyContext] { ready(readyContext); });
}
} // namespace

extern "C" Q_DECL_EXPORT int rader_app_main(int argc, char **argv, QWidget *content,
                                            void (*ready)(void *), void *readyContext)
{
    if (!content)
        return 1;
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << QString::fromUtf8(argv[i]);
    const QString link = tavoLinkArgument(arguments);
    // A program already runs for this user: it takes the link (or comes to the front), and
    // this start ends without a window.
    if (TavoInstance::handOff(link.isEmpty() ? QString::fromLatin1(TavoInstance::kActivate)
                                             : link)) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return 0;
    }
    if (const auto parsed = parseTavoLink(link))
        setInitialTavoLink(*parsed);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Theme::ensureHudTheme();
    startApp(content, std::make_unique<PrefsStore>(PrefsStore::defaultPath()), ready, readyContext);
    return 0;
}
