#include "main.h"

#include "api/local_engine.h"
#include "astro_app.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "theme.h"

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
    if (ready)
        QTimer::singleShot(0, host, [ready, readyContext] { ready(readyContext); });
}
} // namespace

extern "C" Q_DECL_EXPORT int rader_app_main(int, char **, QWidget *content, void (*ready)(void *),
                                            void *readyContext)
{
    if (!content)
        return 1;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Theme::ensureHudTheme();
    startApp(content, std::make_unique<PrefsStore>(PrefsStore::defaultPath()), ready, readyContext);
    return 0;
}
