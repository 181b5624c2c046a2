#include "astro_app.h"

#include "api/api.h"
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
#include "toolkit/navigator.h"
#include "ui/city_list.h"

#include <QPointer>
#include <QVBoxLayout>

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
    _navigator->makeGlobal();
    _shell = new HomeShell(*_context, _navigator);
    _navigator->setRoot(_shell);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _messages = new MessageBar(this);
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
    connect(&_context->people(), &People::storedListUnreadable, _messages, [this] {
        _messages->showMessage(
            t("Your saved people could not be read. A copy was kept on this device."),
            2 * MessageBar::kDefaultMs);
    });
    loadPeopleThenHookUp();
    loadCities(_context->service());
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
