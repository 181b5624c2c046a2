#include "screens/pro_screens.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/person_screen.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "toolkit/switch_button.h"
#include "ui/chat_bubble.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTileIcon = 40;

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const auto &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

// A consultation's chat icon with the count of unread messages on its corner.
class UnreadIcon : public QWidget
{
public:
    UnreadIcon(bool active, int unread, QWidget *parent = nullptr)
        : QWidget(parent), _active(active), _unread(unread)
    {
        setFixedSize(kTileIcon, kTileIcon);
        setObjectName(unread > 0 ? QStringLiteral("unread") : QString());
        setAccessibleName(unread > 0 ? QString::number(unread) : QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, _active ? Icon::Chat : Icon::Check, QRectF(4, 6, 28, 28),
                  _active ? c.good : c.muted);
        if (_unread <= 0)
            return;
        const QRectF badge(width() - 20, 0, 20, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c.danger);
        p.drawRoundedRect(badge, 9, 9);
        QFont font = Theme::font(Theme::TextRole::Small);
        font.setBold(true);
        p.setFont(font);
        p.setPen(c.onSurface);
        p.drawText(badge, Qt::AlignCenter, _unread > 99 ? QStringLiteral("99+")
                                                        : QString::number(_unread));
    }

private:
    bool _active;
    int _unread;
};

QLabel *weighted(QLabel *label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The server's error in the user's language, or the connection text for any other failure.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return t(error.message());
    } catch (...) {
        return t(kNoConnectionText);
    }
}

} // namespace

Person seekerPerson(const JsonView &seeker, const QString &customer, const Place &fallback)
{
    Place place;
    const auto lat = seeker.number("lat");
    const auto lon = seeker.number("lon");
    if (lat && lon)
        place = Place::coordinates(*lat, *lon, seeker.number("tz").value_or(5.5),
                                   seeker.text("place"));
    else if (!seeker.text("city").isEmpty())
        place = Place::cityPlace(seeker.text("city"));
    else
        place = Place::cityPlace(fallback.city);
    const QString tob = seeker.text("tob");
    const QString name = seeker.text("name").trimmed();
    return Person{.id = QString(),
                  .name = name.isEmpty() ? customer : seeker.text("name"),
                  .dob = seeker.text("dob"),
                  .tob = tob.isEmpty() ? QStringLiteral("12:00") : tob,
                  .place = place};
}

QCoro::Task<QString> savedSeeker(People &people, Person seeker)
{
    for (const auto &person : people.list())
        if (person.dob == seeker.dob && person.tob == seeker.tob && person.name == seeker.name &&
            person.place.key() == seeker.place.key())
            co_return person.id;
    seeker.id = people.newId();
    auto storing = people.put(seeker);
    co_await storing;
    co_return seeker.id;
}

// ---- the console ----

ProConsoleScreen::ProConsoleScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _timer(new QTimer(this)), _body(nullptr)
{
    auto *bar = new PageBar(t("Astrologer console"), this);
    connect(bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    auto *refresh = makeIconButton(Icon::Refresh, t("Refresh"));
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    bar->addAction(refresh);
    auto *holder = new QWidget;
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new HudBackground(holder, this), 1);

    _timer->setInterval(kPollMs);
    connect(_timer, &QTimer::timeout, this, [this] { load(true); });
    rebuild();
    load();
    _timer->start();
}

bool ProConsoleScreen::isPolling() const
{
    return _timer->isActive();
}

QCoro::Task<> ProConsoleScreen::load(bool quiet)
{
    QPointer self(this); // the console may close while the server answers
    Session &session = _context.session();
    try {
        auto asking = _context.service().pro();
        const Json answer = co_await asking;
        if (!self)
            co_return;
        const JsonView view(answer);
        _me = view["me"].isObject() ? view["me"].json() : Json::object();
        _active = Json::array();
        for (const auto &c : view.list("active"))
            _active.push_back(c.json());
        _recent = Json::array();
        for (const auto &c : view.list("recent"))
            _recent.push_back(c.json());
        _loading = false;
        _error.clear();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        if (error.status() == 401) {
            _timer->stop(); // for good: the session is gone
            session.expired();
        }
        _error = error.message();
        _loading = false;
    } catch (...) {
        // A quiet poll that cannot reach the server keeps the last answer on screen.
        if (!self || quiet)
            co_return;
        _error = QString::fromUtf8(kNoConnectionText);
        _loading = false;
    }
    rebuild();
}

QCoro::Task<> ProConsoleScreen::setOnline(bool online)
{
    if (_toggling)
        co_return;
    QPointer self(this);
    _toggling = true;
    rebuild();
    try {
        auto switching = _context.service().proOnline(online);
        const Json answer = co_await switching;
        if (self && JsonView(answer)["me"].isObject()) {
            // The figures are not in this answer: keep the last ones.
            const Json stats = JsonView(_me)["stats"].json();
            _me = JsonView(answer)["me"].json();
            if (!JsonView(_me)["stats"].isObject())
                _me["stats"] = stats;
        }
    } catch (...) {
        if (self)
            showMessage(this, failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    _toggling = false;
    rebuild();
}

QCoro::Task<> ProConsoleScreen::editProfile()
{
    QPointer self(this);
    const JsonView me(_me);
    auto *dialog = new HudDialog(this, t("My profile"));
    auto field = [&](const QString &label, QWidget *input) {
        dialog->body()->addWidget(makeLabel(label, Theme::TextRole::Small,
                                            Theme::colors().muted, dialog->panel()));
        dialog->body()->addWidget(input);
    };
    auto *skills = new QLineEdit(me.text("skills"));
    skills->setObjectName(QStringLiteral("skills"));
    field(t("Specialisation (Vedic, KP, Tarot…)"), skills);
    auto *languages = new QLineEdit(me.text("languages"));
    languages->setObjectName(QStringLiteral("languages"));
    field(t("Languages"), languages);
    auto *bio = new QPlainTextEdit(me.text("bio"));
    bio->setObjectName(QStringLiteral("bio"));
    bio->setFixedHeight(bio->fontMetrics().lineSpacing() * 4 + 16);
    field(t("About you"), bio);
    dialog->body()->addWidget(makeLabel(t("Your rate per minute is set by the admin."),
                                        Theme::TextRole::Small, Theme::colors().muted,
                                        dialog->panel()));
    // The fields die with the dialog; their texts are read as they change.
    auto texts = std::make_shared<std::array<QString, 3>>(
        std::array<QString, 3>{bio->toPlainText(), languages->text(), skills->text()});
    connect(bio, &QPlainTextEdit::textChanged, dialog,
            [bio, texts] { (*texts)[0] = bio->toPlainText(); });
    connect(languages, &QLineEdit::textChanged, dialog,
            [texts](const QString &text) { (*texts)[1] = text; });
    connect(skills, &QLineEdit::textChanged, dialog,
            [texts](const QString &text) { (*texts)[2] = text; });
    addDialogActions(dialog, t("Cancel"), t("Save"));
    auto running = dialog->run();
    const int answer = co_await running;
    if (answer != HudDialog::Accepted || !self)
        co_return;
    try {
        auto saving = _context.service().proProfile(
            Json{{"bio", (*texts)[0].trimmed().toStdString()},
                 {"languages", (*texts)[1].trimmed().toStdString()},
                 {"skills", (*texts)[2].trimmed().toStdString()}});
        const Json saved = co_await saving;
        if (self && JsonView(saved)["me"].isObject()) {
            const Json stats = JsonView(_me)["stats"].json();
            _me = JsonView(saved)["me"].json();
            if (!JsonView(_me)["stats"].isObject())
                _me["stats"] = stats;
            rebuild();
        }
    } catch (...) {
        // the profile stays as it was; the next load shows the server's copy
    }
}

QCoro::Task<> ProConsoleScreen::open(qint64 consultId)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer self(this);
    _timer->stop(); // the chat polls; the console waits
    auto pushing = navigator->push(new ProChatScreen(_context, consultId));
    co_await pushing;
    if (!self)
        co_return;
    auto loading = load();
    _timer->start();
    co_await loading;
}

void ProConsoleScreen::rebuild()
{
    const auto &c = Theme::colors();
    if (_page) {
        // Later, not now: the switch that asked for this rebuild may be inside the old page.
        _page->hide();
        _page->setParent(nullptr);
        _page->deleteLater();
    }
    _switch = nullptr;
    if (_loading) {
        auto *spinner = new QWidget;
        auto *layout = new QVBoxLayout(spinner);
        layout->addWidget(new Spinner(c.accent, 36), 0, Qt::AlignCenter);
        _page = spinner;
        _body->addWidget(_page);
        return;
    }
    auto *page = new CardsPage;
    if (!_error.isEmpty()) {
        auto *row = new Row(8);
        auto *text = row->add(makeLabel(t(_error), Theme::TextRole::Body, c.caution), 1);
        text->setObjectName(QStringLiteral("error"));
        auto *retry = row->add(makeButton(t("Try again"), ButtonKind::Text));
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        page->add(row);
    }
    const JsonView me(_me);
    if (!_me.empty()) {
        page->add(profileCard());
        const JsonView stats = me["stats"];
        auto *cols = page->add(new Cols(150, 10));
        cols->add(new StatCard(t("Earned today"), rupees(stats["today"]), Icon::Calendar));
        cols->add(new StatCard(t("Total earned"), rupees(stats["earned"]), Icon::Savings));
        cols->add(new StatCard(t("Consultations"),
                               QString::number(stats.number("consults").value_or(0)), Icon::Chat));
        auto *line = page->add(makeLabel(
            t("Your share after the platform commission of") + QLatin1Char(' ') +
                me.text("commission") + QStringLiteral("% · ") + t("Billed") + QLatin1Char(' ') +
                rupees(stats["gross"]) + QStringLiteral(" · ") +
                QString::number(stats.number("minutes").value_or(0)) + QLatin1Char(' ') + t("min"),
            Theme::TextRole::Small, c.muted));
        line->setObjectName(QStringLiteral("commission"));
    }
    std::vector<JsonView> waiting;
    for (const auto &consult : JsonView(_active).list())
        if (consult.text("status") == QLatin1String("active"))
            waiting.push_back(consult);
    auto *chats =
        page->add(new SectionCard(t("Waiting chats") + QStringLiteral(" (") +
                                      QString::number(waiting.size()) + QLatin1Char(')'),
                                  Icon::Chat));
    chats->setObjectName(QStringLiteral("waiting"));
    if (waiting.empty())
        chats->add(new EmptyState(Icon::Chat, t("No one is waiting right now.")));
    for (const auto &consult : waiting)
        chats->add(tile(consult));
    const auto recent = JsonView(_recent).list();
    if (!recent.empty()) {
        auto *history = page->add(new SectionCard(t("Recent consultations"), Icon::History));
        history->setObjectName(QStringLiteral("recent"));
        for (const auto &consult : recent)
            history->add(tile(consult));
    }
    _page = page;
    _body->addWidget(_page);
}

QWidget *ProConsoleScreen::profileCard()
{
    const auto &c = Theme::colors();
    const JsonView me(_me);
    const bool online = me.flag("online");
    auto *card = new HudPanel;
    card->setObjectName(QStringLiteral("profile"));
    card->setLook(online ? std::optional<QColor>(c.good) : std::nullopt, 0.6,
                  Theme::shapes().card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(6);
    auto *top = new Row(8);
    auto *names = new Column(2);
    names->add(weighted(makeLabel(me.text("name"), Theme::TextRole::LargeTitle), QFont::Black));
    QStringList facts;
    facts << me.text("skills") << rupees(me["rate"]) + QLatin1Char('/') + t("min");
    if (me.number("rating"))
        facts << QStringLiteral("★ ") + me.text("rating") + QStringLiteral(" (") +
                     me.text("reviews") + QLatin1Char(')');
    names->add(makeLabel(joined(facts), Theme::TextRole::Small, c.muted));
    top->add(names, 1);
    auto *edit = top->add(makeIconButton(Icon::Edit, t("My profile"), nullptr,
                                         IconButtonSize::Small));
    edit->setObjectName(QStringLiteral("editProfile"));
    connect(edit, &QToolButton::clicked, this, [this] { editProfile(); });
    layout->addWidget(top);

    auto *row = new Row(12);
    auto *texts = new Column(2);
    auto *title = texts->add(weighted(
        makeLabel(online ? t("Online — seekers can start a chat with you")
                         : t("Offline — seekers can only leave a message"),
                  Theme::TextRole::BodyMedium, online ? c.good : c.onSurface),
        QFont::Bold));
    title->setObjectName(QStringLiteral("onlineTitle"));
    texts->add(makeLabel(t("Keep this screen open while you are online — new chats appear here "
                           "within a few seconds."),
                         Theme::TextRole::Small, c.muted));
    row->add(texts, 1);
    auto *toggle = new SwitchButton(c.good);
    toggle->setObjectName(QStringLiteral("online"));
    toggle->setAccessibleName(t("Online"));
    toggle->setChecked(online); // moves only with the server's answer
    toggle->setEnabled(!_toggling);
    connect(toggle, &SwitchButton::clicked, this, [this, toggle](bool wanted) {
        toggle->setChecked(!wanted);
        setOnline(wanted);
    });
    row->add(toggle, 0, Qt::AlignVCenter);
    _switch = toggle;
    layout->addWidget(row);
    return card;
}

QWidget *ProConsoleScreen::tile(const JsonView &consult)
{
    const bool active = consult.text("status") == QLatin1String("active");
    const int unread = int(consult.number("unread").value_or(0));
    const QString customer = consult.text("customer");
    const QString seekerName = consult["seeker"].text("name");
    QString title = customer;
    if (!seekerName.isEmpty() && seekerName != customer)
        title += QStringLiteral(" (") + t("for") + QLatin1Char(' ') + seekerName + QLatin1Char(')');
    QStringList lines;
    const JsonView last = consult["last"];
    if (active && last.isObject())
        lines << (last.text("sender") == QLatin1String("astro") ? t("You") + QStringLiteral(": ")
                                                                : QString()) +
                     last.text("text");
    const QString minutes = consult.text("minutes") + QLatin1Char(' ') + t("min");
    if (!active) {
        QString line = fmtIst(consult.text("ended_at").isEmpty() ? consult.text("started_at")
                                                                 : consult.text("ended_at")) +
                       QStringLiteral(" · ") + minutes + QStringLiteral(" · ") + t("You earned") +
                       QLatin1Char(' ') + rupees(consult["earning"]);
        if (consult.number("rating"))
            line += QStringLiteral(" · ★ ") + consult.text("rating");
        lines << line;
    } else {
        lines << minutes + QStringLiteral(" · ") + rupees(consult["cost"]);
    }
    auto *row = new TapRow(new UnreadIcon(active, active ? unread : 0), title, lines.join('\n'));
    row->setObjectName(QStringLiteral("consult-") + consult.text("id"));
    for (auto *label : row->findChildren<QLabel *>())
        if (label->text() == title)
            weighted(label, active && unread > 0 ? QFont::Black : QFont::DemiBold);
    const qint64 id = qint64(consult.number("id").value_or(0));
    connect(row, &TapRow::tapped, this, [this, id] { open(id); });
    return row;
}

// ---- the astrologer's chat ----

ProChatScreen::ProChatScreen(AppContext &context, qint64 consultId, QWidget *parent)
    : QWidget(parent), _context(context), _id(consultId), _timer(new QTimer(this)),
      _bar(new PageBar(QString(), this)), _billLine(nullptr),
      _end(makeButton(QString(), ButtonKind::Outlined, Icon::HangUp)), _seekerSlot(nullptr),
      _errorLabel(new QLabel), _scroll(new QScrollArea), _inputRow(new QWidget),
      _input(new MessageInput), _sendButton(makeIconButton(Icon::Send, QString()))
{
    const auto &c = Theme::colors();
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    _end->setObjectName(QStringLiteral("end"));
    _bar->addAction(_end);
    connect(_end, &QPushButton::clicked, this, [this] { end(); });
    _billLine = makeLabel(QString(), Theme::TextRole::Small, c.muted);
    _billLine->setObjectName(QStringLiteral("bill"));
    _billLine->setContentsMargins(56, 2, 16, 6);

    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, c.caution);
    _errorLabel->setPalette(errorPalette);

    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);

    auto *inputLayout = new QHBoxLayout(_inputRow);
    inputLayout->setContentsMargins(16, 8, 16, 12);
    inputLayout->setSpacing(8);
    _input->setPlaceholderText(t("Type your answer"));
    static_cast<MessageInput *>(_input)->onSend = [this] { send(); };
    inputLayout->addWidget(_input, 1);
    _sendButton->setToolTip(t("Send"));
    _sendButton->setAccessibleName(t("Send"));
    inputLayout->addWidget(_sendButton, 0, Qt::AlignBottom);
    connect(_sendButton, &QToolButton::clicked, this, [this] { send(); });

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *seeker = new QWidget;
    _seekerSlot = new QVBoxLayout(seeker);
    _seekerSlot->setContentsMargins(16, 12, 16, 0);
    bodyLayout->addWidget(seeker);
    bodyLayout->addWidget(_errorLabel);
    bodyLayout->addWidget(_scroll, 1);
    bodyLayout->addWidget(_inputRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    layout->addWidget(_billLine);
    layout->addWidget(new HudBackground(body, this), 1);

    _timer->setInterval(kPollMs);
    connect(_timer, &QTimer::timeout, this, [this] { poll(); });
    rebuild();
    poll();
    _timer->start();
}

bool ProChatScreen::isPolling() const
{
    return _timer->isActive();
}

bool ProChatScreen::isActive() const
{
    return JsonView(_consult).text("status") == QLatin1String("active");
}

qint64 ProChatScreen::lastId() const
{
    return lastMessageId(_messages);
}

QCoro::Task<> ProChatScreen::poll()
{
    QPointer self(this);
    Session &session = _context.session();
    try {
        auto asking = _context.service().proConsult(_id, lastId());
        const Json answer = co_await asking;
        if (self)
            take(answer);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        if (error.status() == 401) {
            _timer->stop();
            session.expired();
        }
        _error = error.message();
        rebuild();
    } catch (...) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(kNoConnectionText);
        rebuild();
    }
}

void ProChatScreen::take(const Json &answer)
{
    const JsonView view(answer);
    const JsonView consult = view["consult"];
    const int added = mergeMessages(_messages, view);
    if (consult.isObject())
        _consult = consult.json(); // the astrologer's wallet is not the seeker's: no balance
    _loading = false;
    _error.clear();
    rebuild();
    if (consult.isObject() && !isActive())
        _timer->stop();
    if (added > 0)
        QTimer::singleShot(0, this, [this] { scrollToEnd(_scroll); });
}

void ProChatScreen::rebuild()
{
    const auto &c = Theme::colors();
    const JsonView consult(_consult);
    const QString customer = consult.text("customer");
    _bar->setTitle(customer.isEmpty() ? t("Consultation") : customer);
    const bool received = !_consult.empty();
    _billLine->setVisible(received);
    if (received)
        _billLine->setText(consult.text("minutes") + QLatin1Char(' ') + t("min") +
                           QStringLiteral(" · ") + rupees(consult["cost"]) +
                           QStringLiteral(" · ") + t("You earn") + QLatin1Char(' ') +
                           rupees(consult["earning"]));
    const bool active = isActive();
    _end->setText(t("End"));
    _end->setVisible(active);
    _inputRow->setVisible(active);
    _sendButton->setEnabled(!_sending);

    while (auto *item = _seekerSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (QWidget *seeker = seekerRow())
        _seekerSlot->addWidget(seeker);
    _seekerSlot->parentWidget()->setVisible(_seekerSlot->count() > 0);

    _errorLabel->setVisible(!_error.isEmpty());
    _errorLabel->setText(t(_error));

    const int scroll = _scroll->verticalScrollBar()->value();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(10);
    if (_loading) {
        rows->addStretch();
        rows->addWidget(new Spinner(c.accent, 36), 0, Qt::AlignCenter);
        rows->addStretch();
    } else {
        const auto messages = JsonView(_messages).list();
        if (messages.empty()) {
            auto *hint = makeLabel(t("The seeker has not written yet — greet them."),
                                   Theme::TextRole::Body, c.muted);
            hint->setAlignment(Qt::AlignCenter);
            rows->addWidget(hint);
        }
        for (const auto &message : messages) {
            auto *row = new Row;
            const bool mine = message.text("sender") == QLatin1String("astro");
            if (mine)
                row->addStretch();
            row->add(chatBubble(message, mine));
            if (!mine)
                row->addStretch();
            rows->addWidget(row);
        }
        if (!active && received)
            rows->addWidget(summary());
        rows->addStretch();
    }
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(list);
    list->setAutoFillBackground(false);
    delete old;
    _scroll->verticalScrollBar()->setValue(scroll);
}

QWidget *ProChatScreen::seekerRow()
{
    const auto &c = Theme::colors();
    const JsonView seeker = JsonView(_consult)["seeker"];
    if (!seeker.isObject()) {
        if (_loading)
            return nullptr; // not known yet whether anything was shared
        auto *hint = makeLabel(t("The seeker did not share birth details — ask for them in the "
                                 "chat."),
                               Theme::TextRole::Small, c.muted);
        hint->setObjectName(QStringLiteral("noDetails"));
        return hint;
    }
    auto *panel = new HudPanel;
    panel->setObjectName(QStringLiteral("seeker"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    auto *cake = new QLabel;
    cake->setPixmap(makeIcon(Icon::Cake, c.caution, 22).pixmap(22, 22));
    row->addWidget(cake);
    QString born = fmtDob(seeker.text("dob"));
    if (!seeker.text("tob").isEmpty())
        born += QLatin1Char(' ') + seeker.text("tob");
    auto *details = weighted(
        makeLabel(joined({seeker.text("name"), born, seeker.text("place").isEmpty()
                                                         ? seeker.text("city")
                                                         : seeker.text("place")}),
                  Theme::TextRole::Body),
        QFont::DemiBold);
    row->addWidget(details, 1);
    auto *kundli = makeButton(t("Kundli"), ButtonKind::Text, Icon::Grid);
    kundli->setObjectName(QStringLiteral("kundli"));
    connect(kundli, &QPushButton::clicked, this, [this] { openKundli(); });
    row->addWidget(kundli);
    return panel;
}

QWidget *ProChatScreen::summary()
{
    const auto &c = Theme::colors();
    const JsonView consult(_consult);
    auto *card = new HudPanel;
    card->setObjectName(QStringLiteral("summary"));
    card->setLook(std::nullopt, 0.6, Theme::shapes().card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(makeLabel(t("Consultation ended"), Theme::TextRole::MediumTitle));
    layout->addWidget(makeLabel(consult.text("minutes") + QLatin1Char(' ') + t("min") +
                                    QStringLiteral(" · ") + t("Billed") + QLatin1Char(' ') +
                                    rupees(consult["cost"]) + QStringLiteral(" · ") +
                                    t("You earned") + QLatin1Char(' ') +
                                    rupees(consult["earning"]),
                                Theme::TextRole::Body, c.muted));
    if (const auto rating = consult.number("rating")) {
        QString stars(std::max(0, int(std::floor(*rating))), QChar(0x2605));
        if (!consult.text("review").isEmpty())
            stars += QStringLiteral(" — ") + consult.text("review");
        auto *rated = makeLabel(stars, Theme::TextRole::BodyMedium, c.caution);
        rated->setObjectName(QStringLiteral("rating"));
        rated->setAlignment(Qt::AlignCenter);
        layout->addWidget(rated);
    }
    return card;
}

QCoro::Task<> ProChatScreen::send()
{
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty() || _sending)
        co_return;
    QPointer self(this);
    _sending = true;
    _sendButton->setEnabled(false);
    try {
        auto sending = _context.service().proSend(_id, text, lastId());
        const Json answer = co_await sending;
        if (self) {
            take(answer);
            _input->clear();
        }
    } catch (...) {
        if (self)
            showMessage(this, failureText(std::current_exception()));
    }
    if (self) {
        _sending = false;
        _sendButton->setEnabled(true);
    }
}

QCoro::Task<> ProChatScreen::end()
{
    QPointer self(this);
    auto asking = confirmEndConsult(this, t("The seeker will be charged for"), _consult);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    try {
        auto ending = _context.service().proEnd(_id);
        const Json ended = co_await ending;
        if (self)
            take(ended);
    } catch (...) {
        // the polling, still running, shows the consultation's true state
    }
}

QCoro::Task<> ProChatScreen::openKundli()
{
    QPointer self(this);
    const JsonView consult(_consult);
    People &people = _context.people();
    const Person seeker =
        seekerPerson(consult["seeker"], consult.text("customer"), people.panchangPlace());
    auto saving = savedSeeker(people, seeker);
    const QString id = co_await saving;
    if (!self)
        co_return;
    if (Navigator *navigator = Navigator::of(this)) {
        auto pushing = navigator->push(new PersonScreen(_context, id));
        co_await pushing;
    }
}
