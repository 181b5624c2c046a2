#include "astro_app.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "api/local_engine.h"
#include "family/self_update.h"
#include "family/tavo_hookup.h"
#include "family/tavo_link.h"
#include "family/tavo_registry.h"
#include "home_shell.h"
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "store/person.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/message_bar.h"
#include "toolkit/nav_strip.h"
#include "toolkit/navigator.h"
#include "ui/city_list.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr auto kFirstFrameAtLatest = std::chrono::seconds(3);
} // namespace

AstroApp::AstroApp(std::unique_ptr<PrefsStore> prefs, std::unique_ptr<SecretStore> secrets,
                   QWidget *parent)
    : QWidget(parent), _prefs(std::move(prefs)), _secrets(std::move(secrets)),
      _context(std::make_unique<AppContext>(*_prefs, *_secrets)), _navigator(new Navigator(this))
{
    Theme::ensureHudTheme();
    setWindowTitle(t("Rader"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::colors().page);
    setPalette(palette);
    setLangStore(_prefs.get());
    _context->navigator = _navigator;
    // The bundled engine starts only once the first frame is on screen.
    if (LocalEngine *engine = _context->api().localEngine())
        engine->hold();
    _navigator->makeGlobal();
    _shell = new HomeShell(*_context, _navigator);
    _navigator->setRoot(_shell);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _messages = new MessageBar(this);
    // On narrow windows the tab bar runs along the bottom: messages keep clear of it.
    _messages->setBottomInset([shell = QPointer(_shell)] {
        return shell && shell->bar()->isVisible() ? shell->bar()->height() : 0;
    });
    attachTavoFamily(_prefs.get(), [context = _context.get()] { return context->api().baseUrl(); });
}

AstroApp::~AstroApp()
{
    // Screens go before the stores they use.
    setLangStore(nullptr);
    setTavoLinkReceiver(nullptr);
    tavoProfileOf() = [] { return TavoProfile(); };
    detachTavoFamily();
    delete _navigator;
    _context.reset();
    if (_prefs)
        _prefs->flush();
}

void AstroApp::start()
{
    // None of these blocks the first frame; each swallows its own failures.
    _context->session().init();
    // A reading started before this has loaded goes with the built-in profile.
    _context->service().loadProfile();
    if (_context->api().refused())
        _messages->showPersistent(refusedServerText());
    connect(&_context->people(), &People::storedListUnreadable, _messages, [this] {
        _messages->showMessage(
            t("Your saved people could not be read. A copy was kept on this device."),
            2 * MessageBar::kDefaultMs);
    });
    loadPeopleThenHookUp();
}

void AstroApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_watchingFrame || _firstFrameShown)
        return;
    QWindow *window = this->window()->windowHandle();
    if (!window || window->isExposed()) {
        QTimer::singleShot(0, this, &AstroApp::afterFirstFrame); // already on screen
        return;
    }
    // The window paints as it is exposed; what is queued then runs once that frame is out.
    _watchingFrame = true;
    window->installEventFilter(this);
    // A window that starts hidden from view (minimised) is never exposed: the rest starts
    // anyway, a little later.
    QTimer::singleShot(kFirstFrameAtLatest, this, &AstroApp::afterFirstFrame);
}

bool AstroApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && _watchingFrame) {
        auto *window = qobject_cast<QWindow *>(watched);
        if (window && window->isExposed()) {
            _watchingFrame = false;
            window->removeEventFilter(this);
            QTimer::singleShot(0, this, &AstroApp::afterFirstFrame);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AstroApp::afterFirstFrame()
{
    if (_firstFrameShown)
        return;
    _firstFrameShown = true;
    _watchingFrame = false;
    if (LocalEngine *engine = _context->api().localEngine())
        engine->release();
    loadCities(_context->service());
    connectPlaces(this, _context->service(), _context->people());
    _shell->buildRemainingTabs();
    checkForUpdatesOnceServerKnown();
    emit firstFrame();
}

QCoro::Task<> AstroApp::checkForUpdatesOnceServerKnown()
{
    QPointer self(this);
    // The family's fetches take the server's address as it is then: the engine's port must
    // be known first.
    auto finding = _context->api().ensureServer();
    co_await finding;
    if (!self)
        co_return;
    tavoCheckForUpdates(*_context, _shell);
}

QCoro::Task<> AstroApp::loadPeopleThenHookUp()
{
    QPointer self(this);
    auto loading = _context->people().load();
    co_await loading;
    if (!self)
        co_return;
    // Links are handled only once the saved people are in memory.
    hookUpTavo(*_context, [shell = QPointer(_shell)](int index) {
        if (shell)
            shell->selectTab(index);
    });
}
