#include "screens/consult_screen.h"

#include "platform/signal_wait.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "screens/chat_screen.h"
#include "screens/login_screen.h"
#include "screens/pro_screens.h"
#include "store/person.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "toolkit/spinner.h"
#include "ui/avatar.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/icon_tile.h"
#include "ui/pdf_button.h"
#include "ui/person_form.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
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

QLabel *iconLabel(Icon icon, const QColor &color, int size, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(makeIcon(icon, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QLabel *boldLabel(const QString &text, const QColor &color)
{
    auto *label = makeLabel(text, Theme::TextRole::BodyMedium, color);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QString placeLabel(const Place &place)
{
    return place.label.isEmpty() ? place.city : place.label;
}

// An astrologer's picture (or the first letter of the name) in a round amber disc, with a
// green dot when the astrologer is available now.
class AstrologerAvatar : public QWidget
{
public:
    static constexpr int kRadius = 26;

    AstrologerAvatar(const QString &name, bool online, QWidget *parent = nullptr)
        : QWidget(parent), _letter(name.isEmpty() ? QString() : avatarLetter(name)),
          _online(online)
    {
        setFixedSize(2 * kRadius + 2, 2 * kRadius + 2);
    }
    void setPhoto(const QPixmap &photo)
    {
        _photo = photo;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(1, 1, 2 * kRadius, 2 * kRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(c.caution, 0.18));
        p.drawEllipse(disc);
        if (!_photo.isNull()) {
            QPainterPath clip;
            clip.addEllipse(disc);
            p.save();
            p.setClipPath(clip);
            p.drawPixmap(disc.toRect(), _photo);
            p.restore();
        } else if (!_letter.isEmpty()) {
            QFont font = Theme::font(Theme::TextRole::MediumTitle);
            font.setPixelSize(22);
            p.setFont(font);
            p.setPen(c.caution);
            p.drawText(disc, Qt::AlignCenter, _letter);
        }
        if (_online) {
            const QRectF dot(disc.right() - 13, disc.bottom() - 13, 12, 12);
            p.setPen(QPen(c.surface, 2));
            p.setBrush(c.good);
            p.drawEllipse(dot);
        }
    }

private:
    QString _letter;
    bool _online;
    QPixmap _photo;
};

QCoro::Task<> loadPhoto(QPointer<AstrologerAvatar> avatar, Api &api, QString photo)
{
    try {
        auto fetching = api.getBytes(api.abs(photo));
        const Download download = co_await fetching;
        QPixmap pixmap;
        if (avatar && pixmap.loadFromData(download.bytes))
            avatar->setPhoto(pixmap);
    } catch (...) {
        // the letter stays: a missing picture is no reason to bother the user
    }
}

} // namespace

ConsultScreen::ConsultScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _layout(new QVBoxLayout(this)),
      _spinner(new Spinner(Theme::colors().accent, 36, this))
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
        page->add(consoleCard());
    page->add(walletCard());

    std::vector<JsonView> ongoing;
    std::vector<JsonView> past;
    for (const auto &consult : JsonView(_consults).list())
        (isActive(consult) ? ongoing : past).push_back(consult);
    if (!ongoing.empty()) {
        auto *card = page->add(new SectionCard(t("Ongoing consultation"), Icon::Chat));
        for (const auto &consult : ongoing)
            card->add(consultRow(consult));
    }

    auto *astrologers = page->add(new SectionCard(t("Astrologers"), Icon::Speaker));
    const auto offered = JsonView(_astrologers).list();
    if (offered.empty()) {
        astrologers->add(new EmptyState(
            Icon::People, t("No astrologer is available right now. Please check back soon.")));
    } else {
        auto *cols = astrologers->add(new Cols(320, 10));
        for (const auto &astrologer : offered)
            cols->add(astrologerCard(astrologer));
    }
    page->add(reportsCard());

    if (!past.empty()) {
        auto *card = page->add(new SectionCard(t("Past consultations"), Icon::History));
        for (const auto &consult : past)
            card->add(consultRow(consult));
    }
    if (session.isSignedIn()) {
        auto *out = makeButton(t("Sign out") + QStringLiteral(" (") + session.name() +
                                   QStringLiteral(")"),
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

QWidget *ConsultScreen::walletCard()
{
    const auto &c = Theme::colors();
    Session &session = _context.session();
    auto *card = new HudPanel;
    card->setObjectName(QStringLiteral("wallet"));
    card->setLook(std::nullopt, 1.0, Theme::shapes().card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    if (!session.isSignedIn()) {
        layout->addWidget(makeLabel(t("Talk to an astrologer"), Theme::TextRole::MediumTitle));
        layout->addWidget(makeLabel(t("Sign in to add money to your wallet, chat with an "
                                      "astrologer (charged per minute) and buy detailed reports."),
                                    Theme::TextRole::Body, c.muted));
        auto *in = makeButton(t("Sign in / Create account"), ButtonKind::Filled, Icon::Login);
        connect(in, &QPushButton::clicked, this, [this] { signIn(); });
        auto *row = new Row;
        row->add(in);
        row->addStretch();
        layout->addWidget(row);
        return card;
    }
    auto *row = new Row(14);
    row->add(new IconTile(Icon::Wallet, 44), 0, Qt::AlignVCenter);
    auto *text = row->add(new Column(2), 1);
    text->add(makeLabel(t("Wallet").toUpper(), Theme::TextRole::MediumLabel));
    text->add(new GlowLabel(rupees(session.balance()), glowText(c.caution, 26)));
    auto *add = row->add(makeButton(t("Add money"), ButtonKind::Filled, Icon::Plus), 0,
                         Qt::AlignVCenter);
    connect(add, &QPushButton::clicked, this, [this] { topup(); });
    auto *history = row->add(makeIconButton(Icon::History, t("Wallet history"), nullptr,
                                            IconButtonSize::Bar),
                             0, Qt::AlignVCenter);
    connect(history, &QToolButton::clicked, this, [this] { this->history(); });
    layout->addWidget(row);
    return card;
}

QWidget *ConsultScreen::consoleCard()
{
    const auto &c = Theme::colors();
    auto *card = new HudPanel;
    card->setLook(c.good, 0.5, Theme::shapes().card);
    auto *row = new Row(14, card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(row);
    row->add(iconLabel(Icon::Sparkle, c.good, 28), 0, Qt::AlignVCenter);
    auto *text = row->add(new Column(2), 1);
    text->add(makeLabel(t("Astrologer console"), Theme::TextRole::SmallTitle));
    const JsonView astrologer(*_context.session().astrologer());
    text->add(makeLabel(t("You answer consultations as") + QLatin1Char(' ') +
                            astrologer.text("name"),
                        Theme::TextRole::Small, c.muted));
    auto *open = row->add(makeButton(t("Open"), ButtonKind::Outlined), 0, Qt::AlignVCenter);
    connect(open, &QPushButton::clicked, this, [this] { openConsole(); });
    return card;
}

QWidget *ConsultScreen::astrologerCard(const JsonView &astrologer)
{
    const auto &c = Theme::colors();
    const QString name = astrologer.text("name");
    const bool online = astrologer.flag("online");
    auto *card = new HudPanel;
    card->setLook(std::nullopt, 0.35, Theme::shapes().card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto *top = new Row(12);
    auto *avatar = top->add(new AstrologerAvatar(name, online), 0, Qt::AlignTop);
    if (const QString photo = astrologer.text("photo"); !photo.isEmpty())
        loadPhoto(avatar, _context.api(), photo);
    auto *text = top->add(new Column(2), 1);
    text->add(boldLabel(name, c.onSurface));
    if (const QString skills = astrologer.text("skills"); !skills.isEmpty())
        text->add(makeLabel(skills, Theme::TextRole::Small, c.muted));
    QStringList facts;
    if (const QString languages = astrologer.text("languages"); !languages.isEmpty())
        facts << languages;
    if (astrologer.has("experience"))
        facts << astrologer.text("experience") + QLatin1Char(' ') + t("yrs");
    if (astrologer.has("rating"))
        facts << QStringLiteral("★ ") + astrologer.text("rating") + QStringLiteral(" (") +
                     astrologer.text("reviews") + QStringLiteral(")");
    if (!facts.isEmpty())
        text->add(makeLabel(facts.join(QStringLiteral(" · ")), Theme::TextRole::Small, c.muted));
    layout->addWidget(top);

    auto *bottom = new Row(10);
    bottom->add(boldLabel(rupees(astrologer["rate"]) + QLatin1Char('/') + t("min"), c.caution), 1,
                Qt::AlignVCenter);
    auto *chat = bottom->add(
        makeButton(online ? t("Chat now") : t("Leave a message"),
                   online ? ButtonKind::Filled : ButtonKind::Outlined, Icon::Chat));
    connect(chat, &QPushButton::clicked, this,
            [this, a = astrologer.json()] { startConsult(a); });
    layout->addWidget(bottom);
    return card;
}

QWidget *ConsultScreen::reportsCard()
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t("Detailed reports"), Icon::Book);
    const auto offers = JsonView(_reports).list();
    if (offers.empty())
        card->add(makeLabel(t("No paid reports are offered right now."), Theme::TextRole::Body,
                            c.muted));
    for (const auto &offer : offers) {
        auto *row = card->add(new Row(12));
        row->add(new IconTile(Icon::Book, 40), 0, Qt::AlignTop);
        auto *text = row->add(new Column(2), 1);
        text->add(boldLabel(offer.text("title"), c.onSurface));
        text->add(makeLabel(offer.text("description"), Theme::TextRole::Small, c.muted));
        auto *price = row->add(makeButton(rupees(offer["price"]), ButtonKind::Outlined), 0,
                               Qt::AlignVCenter);
        connect(price, &QPushButton::clicked, this, [this, o = offer.json()] { buy(o); });
    }
    const auto orders = JsonView(_orders).list();
    if (orders.empty())
        return card;
    card->add(new Divider);
    card->add(makeLabel(t("My reports").toUpper(), Theme::TextRole::MediumLabel));
    for (const auto &order : orders) {
        auto *row = card->add(new Row(12));
        row->add(iconLabel(Icon::Pdf, c.accent, 22), 0, Qt::AlignVCenter);
        auto *text = row->add(new Column(0), 1);
        text->add(makeLabel(order.text("title"), Theme::TextRole::BodyMedium));
        text->add(makeLabel(fmtDob(order.text("dob")) + QLatin1Char(' ') + order.text("tob") +
                                QStringLiteral(" · ") + order.text("city"),
                            Theme::TextRole::Small, c.muted));
        auto *get = row->add(
            makeIconButton(Icon::Pdf, t("Download PDF"), nullptr, IconButtonSize::Small), 0,
            Qt::AlignVCenter);
        connect(get, &QToolButton::clicked, this, [this, o = order.json()] { download(o); });
    }
    return card;
}

QWidget *ConsultScreen::consultRow(const JsonView &consult)
{
    const auto &c = Theme::colors();
    const bool active = isActive(consult);
    QString subtitle = consult.text("minutes") + QLatin1Char(' ') + t("min") +
                       QStringLiteral(" · ") + rupees(consult["cost"]);
    if (consult.has("rating") && !consult["rating"].isNull())
        subtitle += QStringLiteral(" · ★ ") + consult.text("rating");
    auto *row = new TapRow(iconLabel(active ? Icon::Chat : Icon::Check,
                                     active ? c.good : c.muted, 24),
                           consult["astrologer"].text("name"), subtitle);
    const qint64 id = qint64(consult.number("id").value_or(0));
    connect(row, &TapRow::tapped, this, [this, id] { openChat(id); });
    return row;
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
    const JsonView astrologer(astrologerJson);
    const double rate = astrologer.number("rate").value_or(0);
    const double balance = _context.session().balance();
    const std::vector<Person> people = _context.people().list();

    auto *dialog = new HudDialog(this, astrologer.text("name"));
    auto *panel = dialog->panel();
    dialog->body()->addWidget(makeLabel(
        t("Charged per minute from your wallet") + QStringLiteral(": ") + rupees(rate) +
            QLatin1Char('/') + t("min") + QLatin1Char('\n') + t("Your balance") +
            QStringLiteral(": ") + rupees(balance) + QStringLiteral(" (") +
            minutesFor(balance, rate) + QLatin1Char(' ') + t("min") + QStringLiteral(")\n\n") +
            t("The chat ends by itself when the balance runs out. End it any time with \"End\"."),
        Theme::TextRole::Body, {}, panel));
    auto *share = new QComboBox;
    for (const Person &person : people) {
        const QString entry = (person.name.isEmpty() ? t("Me") : person.name) +
                              QStringLiteral(" · ") + fmtDob(person.dob);
        share->addItem(panel->fontMetrics().elidedText(entry, Qt::ElideRight, 340));
    }
    share->addItem(t("Don't share"));
    share->setCurrentIndex(0);
    // The dialog and its fields are gone once its result arrives.
    auto chosen = std::make_shared<int>(0);
    connect(share, &QComboBox::currentIndexChanged, share, [chosen](int index) { *chosen = index; });
    // A plain themed drop-down keeps its arrow, which says the choice can change.
    dialog->body()->addSpacing(6);
    dialog->body()->addWidget(makeLabel(t("Share birth details with the astrologer"),
                                        Theme::TextRole::Small, Theme::colors().muted, panel));
    dialog->body()->addWidget(share);
    addDialogActions(dialog, t("Cancel"), t("Start consultation"));
    auto running = dialog->run();
    const int answer = co_await running;
    if (answer != HudDialog::Accepted || !self)
        co_return;
    std::optional<Person> seeker;
    if (*chosen >= 0 && *chosen < int(people.size()))
        seeker = people[std::size_t(*chosen)];
    try {
        auto starting = _context.service().startConsult(
            qint64(astrologer.number("id").value_or(0)), seeker);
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
    auto *dialog = new HudDialog(this, t("Add money"));
    auto *panel = dialog->panel();
    auto *amount = new QLineEdit(QStringLiteral("200"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *chips = new FlowRow(8, panel);
    for (const int preset : {100, 200, 500, 1000}) {
        auto *chip = chips->add(new ChoiceChip(QStringLiteral("₹") + QString::number(preset)));
        connect(chip, &ChoiceChip::clicked, amount,
                [amount, preset] { amount->setText(QString::number(preset)); });
    }
    dialog->body()->addWidget(chips);
    auto *field = new Row(8, panel);
    field->add(makeLabel(QStringLiteral("₹"), Theme::TextRole::MediumTitle), 0, Qt::AlignVCenter);
    field->add(new FieldFrame(t("Amount"), amount), 1);
    dialog->body()->addSpacing(6);
    dialog->body()->addWidget(field);
    auto typed = std::make_shared<QString>(amount->text());
    connect(amount, &QLineEdit::textChanged, amount, [typed](const QString &text) { *typed = text; });
    connect(amount, &QLineEdit::returnPressed, dialog, &HudDialog::accept);
    addDialogActions(dialog, t("Cancel"), t("Continue"));
    auto running = dialog->run();
    const int answer = co_await running;
    if (answer != HudDialog::Accepted || !self)
        co_return;
    bool ok = false;
    const double value = typed->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        co_return;
    try {
        auto paying = _context.service().topup(value);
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

QCoro::Task<> ConsultScreen::buy(Json offerJson)
{
    QPointer self(this);
    if (!_context.session().isSignedIn()) {
        auto signing = signIn();
        if (!co_await signing || !self)
            co_return;
    }
    const JsonView offer(offerJson);
    People &people = _context.people();
    auto chosen = std::make_shared<std::optional<Person>>();
    if (!people.list().empty())
        *chosen = people.list().front();

    auto *dialog = new HudDialog(this, offer.text("title"));
    auto *panel = dialog->panel();
    dialog->body()->addWidget(makeLabel(t("Price") + QStringLiteral(": ") +
                                            rupees(offer["price"]) + QStringLiteral(" · ") +
                                            t("Your balance") + QStringLiteral(": ") +
                                            rupees(_context.session().balance()),
                                        Theme::TextRole::Body, {}, panel));
    dialog->body()->addWidget(
        makeLabel(t("For whom?").toUpper(), Theme::TextRole::MediumLabel, {}, panel));
    auto *rows = new Column(6, panel);
    dialog->body()->addWidget(rows);
    auto *newDetails = makeButton(t("New details"), ButtonKind::Text, Icon::Plus, panel);
    auto *row = new Row(0, panel);
    row->add(newDetails);
    row->addStretch();
    dialog->body()->addWidget(row);
    auto *confirm =
        addDialogActions(dialog, t("Cancel"), t("Buy") + QLatin1Char(' ') + rupees(offer["price"]));

    // One radio row per saved person; rebuilt when "New details" adds one.
    auto fill = std::make_shared<std::function<void()>>();
    *fill = [rows, confirm, chosen, &people, weak = std::weak_ptr(fill)] {
        for (auto *old : rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        for (const Person &person : people.list()) {
            auto *mark = new QRadioButton;
            mark->setChecked(*chosen && (*chosen)->id == person.id);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *tap = rows->add(new TapRow(
                mark, person.name.isEmpty() ? t("Unnamed") : person.name,
                fmtDob(person.dob) + QStringLiteral(" · ") + placeLabel(person.place), false));
            QObject::connect(tap, &TapRow::tapped, rows, [chosen, person, weak] {
                *chosen = person;
                if (auto again = weak.lock())
                    (*again)();
            });
        }
        confirm->setEnabled(chosen->has_value());
    };
    (*fill)();
    connect(newDetails, &QPushButton::clicked, dialog, [this, dialog, chosen, fill, &people] {
        // The form is a page under the dialog's layer: the dialog steps aside meanwhile.
        QPointer<HudDialog> shown(dialog);
        dialog->hide();
        [](QPointer<HudDialog> shown, ConsultScreen *screen, People &people,
           std::shared_ptr<std::optional<Person>> chosen,
           std::shared_ptr<std::function<void()>> fill) -> QCoro::Task<> {
            auto editing = editPerson(people, screen);
            const std::optional<Person> person = co_await editing;
            if (person) {
                auto storing = people.put(*person);
                co_await storing;
                *chosen = person;
            }
            if (shown) {
                (*fill)();
                shown->show();
                shown->raise();
            }
        }(shown, this, people, chosen, fill);
    });
    auto running = dialog->run();
    const int answer = co_await running;
    if (answer != HudDialog::Accepted || !self || !*chosen)
        co_return;
    try {
        auto buying =
            _context.service().buyReport(qint64(offer.number("id").value_or(0)), **chosen);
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
    auto opening = openPdf(this, _context.service(), _context.api().abs(order.text("pdf")),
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
    const auto &c = Theme::colors();
    auto *sheet = new BottomSheet(this, 20);
    auto *header = new Row(8);
    header->add(makeLabel(t("Wallet history"), Theme::TextRole::MediumTitle), 1,
                Qt::AlignVCenter);
    auto *close = header->add(makeIconButton(Icon::Close, t("Close")));
    connect(close, &QToolButton::clicked, sheet, &BottomSheet::close);
    sheet->body()->addWidget(header);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 8, 4);
    rows->setSpacing(12);
    const auto txns = JsonView(answer).list("txns");
    if (txns.empty())
        rows->addWidget(makeLabel(t("Nothing yet."), Theme::TextRole::Body, c.muted));
    for (const auto &txn : txns) {
        const QString kind = txn.text("kind");
        QString title = kind == QLatin1String("topup")     ? t("Added")
                        : kind == QLatin1String("consult") ? t("Consultation")
                        : kind == QLatin1String("report")  ? t("Report")
                                                           : kind;
        if (txn.has("ref") && !txn["ref"].isNull())
            title += QStringLiteral(" · ") + txn.text("ref");
        const double amount = txn.number("amount").value_or(0);
        auto *row = new Row(10);
        auto *text = row->add(new Column(0), 1);
        text->add(makeLabel(title, Theme::TextRole::BodyMedium));
        text->add(makeLabel(fmtIst(txn.text("at")), Theme::TextRole::Small, c.muted));
        row->add(boldLabel((amount >= 0 ? QStringLiteral("+") : QString()) + rupees(txn["amount"]),
                           amount >= 0 ? c.good : c.caution),
                 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    rows->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // The sheet's own surface shows through, as under every other sheet's content.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setMinimumHeight(int(window()->height() * 0.6) - 120);
    sheet->body()->addWidget(scroll, 1);
    auto running = sheet->run();
    co_await running;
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
