#include "screens/pro_console_screen.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/pro_chat_screen.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "toolkit/switch_button.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/hud.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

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
        p.drawText(badge, Qt::AlignCenter,
                   _unread > 99 ? QStringLiteral("99+") : QString::number(_unread));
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

// What a block shows, with the language it is shown in.
std::string keyOf(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace) + '|' +
           appLang().toStdString();
}

} // namespace

// One place on the console's page whose block is rebuilt only when what it shows changes;
// hidden, with its gap, while it has nothing to show.
class ConsoleBlock : public QWidget
{
public:
    explicit ConsoleBlock(int gap) : _layout(new QVBoxLayout(this))
    {
        _layout->setContentsMargins(0, 0, 0, gap);
        hide();
    }
    // Shows what `build` makes for `key` (an empty key: nothing); true when it was rebuilt.
    bool hold(const std::string &key, const std::function<QWidget *()> &build)
    {
        if (key == _key)
            return false;
        _key = key;
        if (_block) {
            // Later, not now: the control that asked for this may be inside the old block.
            _block->hide();
            _block->setParent(nullptr);
            _block->deleteLater();
        }
        _block = key.empty() ? nullptr : build();
        if (_block) {
            _layout->addWidget(_block);
            _block->show(); // at once: a layout shows a widget it gains only later
        }
        setVisible(_block != nullptr);
        return true;
    }
    QWidget *block() const { return _block; }

private:
    QVBoxLayout *_layout;
    std::string _key;
    QPointer<QWidget> _block;
};

ProConsoleScreen::ProConsoleScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _timer(new QTimer(this)), _spinner(new QWidget),
      _page(new CardsPage)
{
    auto *bar = new PageBar(t("Astrologer console"), this);
    connect(bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    auto *reloadButton = makeIconButton(Icon::Refresh, t("Refresh"));
    reloadButton->setObjectName(QStringLiteral("refresh"));
    connect(reloadButton, &QToolButton::clicked, this, [this] { load(); });
    bar->addAction(reloadButton);

    auto *spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->addWidget(new Spinner(Theme::colors().accent, 36), 0, Qt::AlignCenter);
    // The blocks, in page order, each before the page's closing stretch.
    auto *blocks = qobject_cast<QVBoxLayout *>(_page->column()->layout());
    const auto place = [&] {
        auto *block = new ConsoleBlock(CardsPage::kGap);
        blocks->insertWidget(blocks->count() - 1, block);
        return block;
    };
    _errorBlock = place();
    _profileBlock = place();
    _statsBlock = place();
    _commissionBlock = place();
    _waitingBlock = place();
    _recentBlock = place();

    auto *holder = new QWidget;
    auto *body = new QVBoxLayout(holder);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(_spinner);
    body->addWidget(_page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new HudBackground(holder, this), 1);

    _timer->setInterval(kPollMs);
    connect(_timer, &QTimer::timeout, this, [this] { load(true); });
    refresh();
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
    refresh();
}

QCoro::Task<> ProConsoleScreen::setOnline(bool online)
{
    if (_toggling)
        co_return;
    QPointer self(this);
    _toggling = true;
    refresh();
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
    refresh();
}

QCoro::Task<> ProConsoleScreen::editProfile()
{
    QPointer self(this);
    const JsonView me(_me);
    auto *dialog = new HudDialog(this, t("My profile"));
    auto field = [&](const QString &label, QWidget *input) {
        dialog->body()->addWidget(
            makeLabel(label, Theme::TextRole::Small, Theme::colors().muted, dialog->panel()));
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
        auto saving =
            _context.service().proProfile(Json{{"bio", (*texts)[0].trimmed().toStdString()},
                                               {"languages", (*texts)[1].trimmed().toStdString()},
                                               {"skills", (*texts)[2].trimmed().toStdString()}});
        const Json saved = co_await saving;
        if (self && JsonView(saved)["me"].isObject()) {
            const Json stats = JsonView(_me)["stats"].json();
            _me = JsonView(saved)["me"].json();
            if (!JsonView(_me)["stats"].isObject())
                _me["stats"] = stats;
            refresh();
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

void ProConsoleScreen::refresh()
{
    _spinner->setVisible(_loading);
    _page->setVisible(!_loading);
    if (_loading)
        return;
    const JsonView me(_me);
    const bool hasMe = !_me.empty();
    _errorBlock->hold(_error.isEmpty() ? std::string() : keyOf(_error.toStdString()),
                      [this] { return errorRow(); });
    Json profile = _me;
    if (hasMe)
        profile.erase("stats"); // the figures have their own blocks
    _profileBlock->hold(hasMe ? keyOf(profile) : std::string(), [this] { return profileCard(); });
    if (auto *toggle =
            _profileBlock->block()
                ? _profileBlock->block()->findChild<QAbstractButton *>(QStringLiteral("online"))
                : nullptr) {
        _switch = toggle;
        toggle->setEnabled(!_toggling);
    } else {
        _switch = nullptr;
    }
    _statsBlock->hold(hasMe ? keyOf(me["stats"].json()) : std::string(),
                      [this] { return stats(); });
    _commissionBlock->hold(hasMe ? keyOf(Json{me["commission"].json(), me["stats"].json()})
                                 : std::string(),
                           [this] { return commission(); });

    std::vector<JsonView> waiting;
    for (const auto &consult : JsonView(_active).list())
        if (consult.text("status") == QLatin1String("active"))
            waiting.push_back(consult);
    const auto recent = JsonView(_recent).list();
    // A card is rebuilt when its rows come or go; a row that changed is rebuilt alone.
    const auto idsOf = [](const std::vector<JsonView> &consults) {
        Json ids = Json::array();
        for (const auto &consult : consults)
            ids.push_back(consult["id"].json());
        return ids;
    };
    _waitingBlock->hold(keyOf(idsOf(waiting)), [this, &waiting] {
        return tilesCard(t("Waiting chats") + QStringLiteral(" (") +
                             QString::number(waiting.size()) + QLatin1Char(')'),
                         Icon::Chat, "waiting", waiting, _waitingRows);
    });
    refreshTiles(_waitingRows, waiting);
    _recentBlock->hold(recent.empty() ? std::string() : keyOf(idsOf(recent)), [this, &recent] {
        return tilesCard(t("Recent consultations"), Icon::History, "recent", recent, _recentRows);
    });
    if (!_recentBlock->block())
        _recentRows.clear();
    refreshTiles(_recentRows, recent);
}

QWidget *ProConsoleScreen::tilesCard(const QString &title, Icon icon, const char *name,
                                     const std::vector<JsonView> &consults,
                                     std::vector<ConsoleBlock *> &rows)
{
    auto *card = new SectionCard(title, icon);
    card->setObjectName(QString::fromLatin1(name));
    if (consults.empty())
        card->add(new EmptyState(Icon::Chat, t("No one is waiting right now.")));
    rows.clear();
    for (std::size_t i = 0; i < consults.size(); ++i)
        rows.push_back(card->add(new ConsoleBlock(0)));
    return card;
}

void ProConsoleScreen::refreshTiles(const std::vector<ConsoleBlock *> &rows,
                                    const std::vector<JsonView> &consults)
{
    for (std::size_t i = 0; i < consults.size() && i < rows.size(); ++i)
        rows[i]->hold(keyOf(consults[i].json()),
                      [this, &consults, i] { return tile(consults[i]); });
}

QWidget *ProConsoleScreen::errorRow()
{
    auto *row = new Row(8);
    auto *text = row->add(makeLabel(t(_error), Theme::TextRole::Body, Theme::colors().caution), 1);
    text->setObjectName(QStringLiteral("error"));
    auto *retry = row->add(makeButton(t("Try again"), ButtonKind::Text));
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    return row;
}

QWidget *ProConsoleScreen::stats()
{
    const JsonView stats = JsonView(_me)["stats"];
    auto *cols = new Cols(150, 10);
    cols->add(new StatCard(t("Earned today"), rupees(stats["today"]), Icon::Calendar));
    cols->add(new StatCard(t("Total earned"), rupees(stats["earned"]), Icon::Savings));
    cols->add(new StatCard(t("Consultations"),
                           QString::number(stats.number("consults").value_or(0)), Icon::Chat));
    return cols;
}

QWidget *ProConsoleScreen::commission()
{
    const JsonView me(_me);
    const JsonView stats = me["stats"];
    auto *line = makeLabel(t("Your share after the platform commission of") + QLatin1Char(' ') +
                               me.text("commission") + QStringLiteral("% · ") + t("Billed") +
                               QLatin1Char(' ') + rupees(stats["gross"]) + QStringLiteral(" · ") +
                               QString::number(stats.number("minutes").value_or(0)) +
                               QLatin1Char(' ') + t("min"),
                           Theme::TextRole::Small, Theme::colors().muted);
    line->setObjectName(QStringLiteral("commission"));
    return line;
}

QWidget *ProConsoleScreen::profileCard()
{
    const auto &c = Theme::colors();
    const JsonView me(_me);
    const bool online = me.flag("online");
    auto *card = new HudPanel;
    card->setObjectName(QStringLiteral("profile"));
    card->setLook(online ? std::optional<QColor>(c.good) : std::nullopt, 0.6, Theme::shapes().card);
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
    auto *edit =
        top->add(makeIconButton(Icon::Edit, t("My profile"), nullptr, IconButtonSize::Small));
    edit->setObjectName(QStringLiteral("editProfile"));
    connect(edit, &QToolButton::clicked, this, [this] { editProfile(); });
    layout->addWidget(top);

    auto *row = new Row(12);
    auto *texts = new Column(2);
    auto *title =
        texts->add(weighted(makeLabel(online ? t("Online — seekers can start a chat with you")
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
    connect(toggle, &SwitchButton::clicked, this, [this, toggle](bool wanted) {
        toggle->setChecked(!wanted);
        setOnline(wanted);
    });
    row->add(toggle, 0, Qt::AlignVCenter);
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
        // One paragraph: the tile cuts it, and never the figures under it.
        lines << ((last.text("sender") == QLatin1String("astro") ? t("You") + QStringLiteral(": ")
                                                                 : QString()) +
                  last.text("text"))
                     .simplified();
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
    row->setSubtitleLines(kTileLines);
    row->setObjectName(QStringLiteral("consult-") + consult.text("id"));
    for (auto *label : row->findChildren<QLabel *>())
        if (label->text() == title)
            weighted(label, active && unread > 0 ? QFont::Black : QFont::DemiBold);
    const qint64 id = qint64(consult.number("id").value_or(0));
    connect(row, &TapRow::tapped, this, [this, id] { open(id); });
    return row;
}
