#include "screens/consult_screen.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "platform/signal_wait.h"
#include "screens/chat_screen.h"
#include "screens/consult_cards.h"
#include "screens/consult_dialogs.h"
#include "screens/login_screen.h"
#include "screens/pro_console_screen.h"
#include "store/person.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/pdf_button.h"
#include "ui/view.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kPayNoteMs = 8000;

Json listOf(const Json &answer, const char *key)
{
    const JsonView view(answer);
    Json out = Json::array();
    for (const auto &item : view.list(key))
        out.push_back(item.json());
    return out;
}

bool isActive(const JsonView &consult)
{
    return consult.text("status") == QLatin1String("active");
}

} // namespace

ConsultScreen::ConsultScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _layout(new QVBoxLayout(this)),
      _spinner(new Spinner(Theme::colors().accent, 36, this)),
      _photos(new PhotoCache(context.api(), this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(_spinner, 0, Qt::AlignCenter);
    connect(&context.session(), &Session::changed, this, [this] {
        // Signed in from the account menu: the consultations are this account's to load.
        const bool signedIn = _context.session().isSignedIn();
        const bool arrived = signedIn && !_signedIn && _loads > 0;
        _signedIn = signedIn;
        if (arrived)
            reload();
        else
            rebuild();
    });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { rebuild(); });
    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    reloadKey->setContext(Qt::WindowShortcut); // only while this tab is shown
    connect(reloadKey, &QShortcut::activated, this, [this] { reload(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && _loads > 0)
            reload();
    });
}

void ConsultScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The tab is built with the shell; its first load waits until somebody looks at it.
    if (_loads == 0)
        reload();
}

QCoro::Task<> ConsultScreen::reload()
{
    // One load at a time: a reload asked for meanwhile (the app coming to the foreground as
    // the tab opens) runs once more afterwards, so an older load's answers never undo what
    // a newer one did, such as the sign-out after a 401.
    if (_reloading) {
        _reloadAgain = true;
        co_await NextEmission(this, &ConsultScreen::reloaded);
        co_return;
    }
    QPointer self(this);
    _reloading = true;
    do {
        _reloadAgain = false;
        auto loading = loadOnce();
        co_await loading;
        if (!self)
            co_return;
    } while (_reloadAgain);
    _reloading = false;
    emit reloaded();
}

QCoro::Task<> ConsultScreen::loadOnce()
{
    QPointer self(this); // the tab goes with the window
    AstroService &service = _context.service();
    Session &session = _context.session();
    _error.clear();
    _photos->forgetFailures(); // a reload asks again for pictures that did not come
    ++_loads;
    try {
        auto fetchingAstrologers = service.astrologers();
        const Json astrologers = co_await fetchingAstrologers;
        if (!self)
            co_return;
        auto fetchingReports = service.reports();
        const Json reports = co_await fetchingReports;
        if (!self)
            co_return;
        Json consults = Json::array();
        if (session.isSignedIn()) {
            auto refreshing = session.refresh();
            co_await refreshing;
            if (!self)
                co_return;
            if (session.isSignedIn()) {
                auto fetchingConsults = service.consults();
                consults = listOf(co_await fetchingConsults, "consults");
                if (!self)
                    co_return;
            }
        }
        _astrologers = listOf(astrologers, "astrologers");
        _reports = listOf(reports, "reports");
        _orders = listOf(reports, "orders");
        _consults = std::move(consults);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        if (error.status() == 401)
            session.expired();
        _error = error.message();
    } catch (...) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(kNoConnectionText);
    }
    // Offline too: the error row with "Try again" is more use than a spinner that never ends.
    _loading = false;
    rebuild();
}

void ConsultScreen::rebuild()
{
    _spinner->setVisible(_loading);
    int scroll = 0;
    if (_page) {
        scroll = _page->verticalScrollBar()->value();
        _page->hide();
        _page->deleteLater();
    }
    if (_loading)
        return;
    const auto &c = Theme::colors();
    Session &session = _context.session();
    auto *page = new CardsPage(this);
    _page = page;

    if (!_error.isEmpty()) {
        auto *row = page->add(new Row(10));
        row->add(makeLabel(t(_error), Theme::TextRole::Body, c.caution), 1);
        auto *again = row->add(makeButton(t("Try again"), ButtonKind::Text, Icon::Refresh));
        connect(again, &QPushButton::clicked, this, [this] { reload(); });
    }
    if (session.astrologer())
        page->add(consoleCard(this, JsonView(*session.astrologer())));
    page->add(walletCard(this, session));

    std::vector<JsonView> ongoing;
    std::vector<JsonView> past;
    for (const auto &consult : JsonView(_consults).list())
        (isActive(consult) ? ongoing : past).push_back(consult);
    if (!ongoing.empty()) {
        auto *card = page->add(new SectionCard(t("Ongoing consultation"), Icon::Chat));
        for (const auto &consult : ongoing)
            card->add(consultRow(this, consult));
    }

    auto *astrologers = page->add(new SectionCard(t("Astrologers"), Icon::Speaker));
    const auto offered = JsonView(_astrologers).list();
    if (offered.empty()) {
        astrologers->add(new EmptyState(
            Icon::People, t("No astrologer is available right now. Please check back soon.")));
    } else {
        auto *cols = astrologers->add(new Cols(320, 10));
        for (const auto &astrologer : offered)
            cols->add(astrologerCard(this, *_photos, astrologer));
    }
    page->add(reportsCard(this, JsonView(_reports), JsonView(_orders)));

    if (!past.empty()) {
        auto *card = page->add(new SectionCard(t("Past consultations"), Icon::History));
        for (const auto &consult : past)
            card->add(consultRow(this, consult));
    }
    if (session.isSignedIn()) {
        auto *out =
            makeButton(t("Sign out") + QStringLiteral(" (") + session.name() + QStringLiteral(")"),
                       ButtonKind::Text, Icon::Logout);
        connect(out, &QPushButton::clicked, this, [this] { _context.session().logout(); });
        auto *row = page->add(new Row);
        row->addStretch();
        row->add(out);
        row->addStretch();
    }
    page->add(new Disclaimer(
        QStringLiteral("Consultations are with independent astrologers — for guidance only.")));

    _layout->addWidget(page, 1);
    page->show();
    page->verticalScrollBar()->setValue(scroll);
}

void ConsultScreen::showFailure(const std::exception_ptr &failure, bool signsOut)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.status() == 402) {
            // Not enough money: the message stays until the user adds some or dismisses it.
            QPointer self(this);
            if (auto *bar = MessageBar::of(this))
                bar->showPersistent(t(error.message()), t("Add money"), [self] {
                    if (self)
                        self->topup();
                });
            return;
        }
        if (signsOut && error.status() == 401)
            _context.session().expired();
        showMessage(this, t(error.message()));
    } catch (...) {
        showMessage(this, t(kNoConnectionText));
    }
}

QCoro::Task<bool> ConsultScreen::signIn()
{
    QPointer self(this);
    auto pushing = ::signIn(_context, this);
    const bool signedIn = co_await pushing;
    if (signedIn && self) {
        auto reloading = reload();
        co_await reloading;
    }
    co_return signedIn;
}

QCoro::Task<> ConsultScreen::startConsult(Json astrologerJson)
{
    QPointer self(this);
    if (!_context.session().isSignedIn()) {
        auto signing = signIn();
        if (!co_await signing || !self)
            co_return;
    }
    auto asking =
        askToStart(this, astrologerJson, _context.session().balance(), _context.people().list());
    const auto choice = co_await asking;
    if (!choice || !self)
        co_return;
    try {
        auto starting = _context.service().startConsult(
            qint64(JsonView(astrologerJson).number("id").value_or(0)), choice->shared);
        const Json started = co_await starting;
        if (!self)
            co_return;
        openChat(qint64(JsonView(started)["consult"].number("id").value_or(0)));
    } catch (...) {
        if (self)
            showFailure(std::current_exception(), true);
    }
}

QCoro::Task<> ConsultScreen::topup()
{
    QPointer self(this);
    auto asking = askTopupAmount(this);
    const auto amount = co_await asking;
    if (!amount || !self)
        co_return;
    try {
        auto paying = _context.service().topup(*amount);
        const Json paid = co_await paying;
        if (!self)
            co_return;
        const JsonView view(paid);
        if (const QString url = view.text("pay_url"); !url.isEmpty()) {
            Launcher::openUrl(QUrl(_context.api().abs(url)));
            showMessage(this,
                        t("Complete the payment in the browser — your balance updates when you "
                          "come back."),
                        kPayNoteMs);
            co_return;
        }
        _context.session().setBalance(view.number("balance"));
        showMessage(this, t("Wallet credited") + QLatin1Char(' ') + rupees(view["credited"]));
    } catch (...) {
        if (self)
            showFailure(std::current_exception(), true);
    }
}

QCoro::Task<> ConsultScreen::buy(Json offer)
{
    QPointer self(this);
    if (!_context.session().isSignedIn()) {
        auto signing = signIn();
        if (!co_await signing || !self)
            co_return;
    }
    auto asking = askBuyer(this, _context.people(), offer, _context.session().balance());
    const auto buyer = co_await asking;
    if (!buyer || !self)
        co_return;
    try {
        auto buying =
            _context.service().buyReport(qint64(JsonView(offer).number("id").value_or(0)), *buyer);
        const Json bought = co_await buying;
        if (!self)
            co_return;
        _context.session().setBalance(JsonView(bought).number("balance"));
        showMessage(this, t("Report ready — download it under My reports."));
        auto reloading = reload();
        co_await reloading;
    } catch (...) {
        if (self)
            showFailure(std::current_exception(), false); // a 401 here does not sign out
    }
}

QCoro::Task<> ConsultScreen::download(Json orderJson)
{
    const JsonView order(orderJson);
    auto opening = openPdf(this, _context.service(),
                           _context.service().styledPdfUrl(_context.api().abs(order.text("pdf"))),
                           QStringLiteral("report-") + order.text("id") + QStringLiteral(".pdf"));
    co_await opening;
}

QCoro::Task<> ConsultScreen::history()
{
    QPointer self(this);
    Json answer;
    try {
        auto fetching = _context.service().wallet();
        answer = co_await fetching;
    } catch (...) {
        co_return; // the history is a look, not a task: its failures stay silent
    }
    if (!self)
        co_return;
    auto showing = showWalletHistory(this, std::move(answer));
    co_await showing;
}

void ConsultScreen::openChat(qint64 consultId)
{
    if (auto *bar = MessageBar::of(this))
        bar->dismiss();
    pushThenReload(new ChatScreen(_context, consultId));
}

void ConsultScreen::openConsole()
{
    pushThenReload(new ProConsoleScreen(_context));
}

void ConsultScreen::pushThenReload(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    [](QPointer<ConsultScreen> self, Navigator *navigator, QWidget *page) -> QCoro::Task<> {
        auto pushing = navigator->push(page);
        co_await pushing;
        if (self)
            self->reload();
    }(this, navigator, page);
}
