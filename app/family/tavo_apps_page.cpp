/*
 * Builds the family's apps page and the title-bar button that opens it. TavoAppsButton pairs a
 * help button with a TavoBadgeButton whose badge follows tavoUpdateCount() and whose tooltip
 * follows the language. TavoAppsPage first shows a spinner, then awaits the installed apps and the
 * profile, and then runs an update check that sets the shared count. Every state change goes
 * through rebuild(), which throws the whole body away and draws it again from the page's fields,
 * with _checking and _connecting choosing spinners or buttons. Each coroutine holds a QPointer to
 * the page and stops after an await if the page has been deleted meanwhile.
 */
#include "family/tavo_apps_page.h"

#include "family/help_page.h"

#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/padded_panel.h"
#include "ui/tap_row.h"
#include "ui/tint_tile.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>

namespace {

// Makes a square label of size + 10 pixels with the emoji set at size pixels and centred, so tiles
// and update rows line up whatever the glyph.
QLabel *emojiLabel(const QString &emoji, int size, QWidget *parent = nullptr)
{
    auto *label = new QLabel(emoji, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    label->setFixedSize(size + 10, size + 10); // glyphs differ in height; rows must not
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Renders the icon once into a fixed size×size pixmap, so its colour stays as it was when the
// label was made.
QLabel *iconLabel(Icon icon, const QColor &color, int size, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(makeIcon(icon, color, size).pixmap(size, size));
    return label;
}

// A compact chip that shows one shared detail.
QWidget *detailChip(const QString &text)
{
    auto *chip = new TintTile(Theme::colors().accent);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    auto *label = makeLabel(text, Theme::TextRole::Small, Theme::colors().onSurface);
    label->setWordWrap(false); // a chip keeps its label on one line; the row wraps instead
    row->addWidget(label);
    return chip;
}

// A progress circle that stands where a button or its icon would be.
Spinner *smallSpinner(int size)
{
    auto *spinner = new Spinner(Theme::colors().accent, size);
    spinner->setFixedSize(size, size);
    return spinner;
}

} // namespace

// A 40×40 auto-raised button with a 22-pixel apps icon; paintEvent draws the count badge over it.
TavoBadgeButton::TavoBadgeButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(makeIcon(Icon::Apps, Theme::colors().onSurface, 22));
    setIconSize(QSize(22, 22));
    setFixedSize(40, 40);
}

// Keeps the count and schedules a repaint; a count of zero or less paints no badge.
void TavoBadgeButton::setCount(int count)
{
    _count = count;
    update();
}

// Draws the normal button, then a rounded pill at the top right with the count in white, capped as
// "9+". For a count of 12 whose "9+" advances 14 pixels, the pill is max(16, 14 + 8) = 22 wide at
// x = 40 − 22 − 2 = 16, y = 2, 16 high, outlined in the bar colour.
void TavoBadgeButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (_count <= 0)
        return;
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = _count > 9 ? QStringLiteral("9+") : QString::number(_count);
    QFont font = Theme::font(10, 800);
    p.setFont(font);
    const int width = std::max(16, QFontMetrics(font).horizontalAdvance(text) + 8);
    const QRectF badge(this->width() - width - 2, 2, width, 16);
    p.setPen(QPen(c.bar, 1.5));
    p.setBrush(c.danger);
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
}

// Tapping the badge button opens a new TavoAppsPage. A change of the update count or of the
// language calls refresh(), and the first call here makes the badge right before either signal
// fires.
TavoAppsButton::TavoAppsButton(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _apps(new TavoBadgeButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new TavoHelpButton(_context, this));
    row->addWidget(_apps);
    connect(_apps, &QToolButton::clicked, this,
            [this] { Navigator::openFrom(this, new TavoAppsPage(_context)); });
    connect(&tavoUpdateCount(), &TavoUpdateCount::changed, this, [this] { refresh(); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { refresh(); });
    refresh();
}

// The badge shows the current count, and the tooltip adds "Update available" only when that count
// is above zero.
void TavoAppsButton::refresh()
{
    const int count = tavoUpdateCount().value();
    _apps->setCount(count);
    _apps->setToolTip(count > 0 ? rt(QStringLiteral("TAVO apps")) + QStringLiteral(" · ") +
                                      rt(QStringLiteral("Update available"))
                                : rt(QStringLiteral("TAVO apps")));
}

// The body lives in a stacked layout whose first page is the loading spinner; rebuild() later adds
// and swaps the real body. A new registry version redraws the page.
TavoAppsPage::TavoAppsPage(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _bar(new PageBar(rt(QStringLiteral("TAVO apps")), this)),
      _loading(new QWidget(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_bar);
    _bar->addAction(new TavoHelpButton(_context, _bar));
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    auto *holder = new QWidget(this);
    _stack = new QStackedLayout(holder);
    auto *centre = new QVBoxLayout(_loading);
    centre->addWidget(smallSpinner(36), 0, Qt::AlignCenter);
    _stack->addWidget(_loading);
    column->addWidget(holder, 1);

    connect(&tavoRegistryVersion(), &TavoRegistryVersion::changed, this, [this] { rebuild(); });
    // When the application becomes active again, the page checks again, unless a check is already
    // running or the page is still loading.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState now) {
                if (now == Qt::ApplicationActive && !_checking && !isLoading())
                    checkUpdates();
            });
    // Started and not awaited here; the coroutine runs on by itself and guards against the page's
    // deletion.
    load();
}

// Reads which apps are installed and the stored profile, and uses them only if the page still
// exists after the await. It then draws the page and starts the first update check.
QCoro::Task<> TavoAppsPage::load()
{
    QPointer self(this);
    auto asking = installedTavoApps();
    const QSet<QString> installed = co_await asking;
    const TavoProfile profile = loadTavoProfile();
    if (!self)
        co_return;
    _installed = installed;
    _details = profile;
    // tavoProfileOf may be unset, and then an empty profile is used. Only this app's non-blank
    // values replace the loaded ones, so a blank field here never erases a shared detail.
    const TavoProfile own = tavoProfileOf() ? tavoProfileOf()() : TavoProfile();
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        if (!it.value().trimmed().isEmpty())
            _details.insert(it.key(), it.value());
    rebuild();
    auto checking = checkUpdates();
    co_await checking;
}

// Sets _checking and redraws, so the Updates card shows its spinner in place of "Check again". It
// then awaits the forced self check, the sibling offers and the installed list in turn, and stores
// them together only if the page still exists.
QCoro::Task<> TavoAppsPage::checkUpdates()
{
    QPointer self(this);
    _checking = true;
    rebuild();
    auto asking = tavoSelfUpdate(true);
    const auto selfOffer = co_await asking;
    auto askingOthers = tavoOtherUpdates();
    const auto others = co_await askingOthers;
    auto listing = installedTavoApps();
    const auto installed = co_await listing;
    if (!self)
        co_return;
    // The count is one for an own offer plus one for each sibling offer without install set. An
    // own offer with two sibling offers, one of them marked install, gives 2. updatesCard skips
    // the same offers.
    int count = selfOffer ? 1 : 0;
    for (const auto &offer : others)
        count += offer.install ? 0 : 1;
    tavoUpdateCount().set(count);
    _selfOffer = selfOffer;
    _otherOffers = others;
    _installed = installed;
    _checking = false;
    rebuild();
}

// Shares _details with the other apps, with the Connect button disabled and spinning meanwhile.
// The number it returns picks the message: below 1 means no other app took the details.
QCoro::Task<> TavoAppsPage::connectApps()
{
    QPointer self(this);
    _connecting = true;
    rebuild();
    auto sharing = shareTavoProfile(_details);
    const int others = co_await sharing;
    if (!self)
        co_return;
    _connecting = false;
    rebuild();
    showMessage(
        this, others < 1
                  ? rt(QStringLiteral("No other TAVO app to connect yet."))
                  : rt(QStringLiteral("Connected — your other TAVO apps now have these details.")));
}

// While isLoading() holds, only the spinner shows. Otherwise a new CardsPage replaces the old
// body.
void TavoAppsPage::rebuild()
{
    if (isLoading()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    auto *body = new CardsPage(this);
    body->add(connectCard());
    body->add(updatesCard());
    // Two columns of tiles when the window is wide enough, in the family's order.
    auto *tiles = body->add(new Cols(420, CardsPage::kGap));
    for (const auto &app : tavoApps())
        if (app.id != QLatin1String(kTavoSelfId))
            tiles->add(tile(app));
    _stack->addWidget(body);
    _stack->setCurrentWidget(body);
    if (_body) {
        // Keep the reader's place when the page redraws under them.
        body->verticalScrollBar()->setValue(_body->verticalScrollBar()->value());
        _stack->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr); // the old controls are gone at once, not at the next turn
        _body->deleteLater();
    }
    _body = body;
}

// Shows one chip per profile key with a non-empty value, in the order of tavoProfileKeys().
// Connect is enabled only when there is something to share and no connection is running.
QWidget *TavoAppsPage::connectCard()
{
    const auto &c = Theme::colors();
    auto *card = new PaddedPanel(std::nullopt, 0.3, Theme::shapes().card, 16);
    auto *head = card->add(new Row(8));
    head->add(iconLabel(Icon::Apps, c.accent, 22), 0, Qt::AlignVCenter);
    head->add(makeLabel(rt(QStringLiteral("Connect my TAVO apps")), Theme::TextRole::MediumTitle),
              1);
    card->addSpacing(6);
    card->add(makeLabel(rt(QStringLiteral("Shares these details with every TAVO app on this "
                                          "device, so you enter them once.")),
                        Theme::TextRole::Small, c.muted));
    card->addSpacing(8);
    bool any = false;
    auto *chips = new FlowRow(6);
    for (const QString &key : tavoProfileKeys()) {
        const QString value = _details.value(key);
        if (value.isEmpty())
            continue;
        any = true;
        // Shared as YYYY-MM-DD between the apps; read DD-MM-YYYY like every other date.
        const QString shown = key == QLatin1String("dob") ? fmtDob(value) : value;
        chips->add(detailChip(tavoFieldName(key) + QStringLiteral(": ") + shown));
    }
    if (any)
        card->add(chips);
    else {
        // The flow row was never added to the card, so nothing else would delete it.
        delete chips;
        card->add(makeLabel(
            rt(QStringLiteral("Nothing to share yet — fill in your details in this app first.")),
            Theme::TextRole::Small, c.muted));
    }
    card->addSpacing(10);
    auto *connectButton = makeButton(rt(QStringLiteral("Connect")), ButtonKind::Filled,
                                     _connecting ? std::nullopt : std::optional(Icon::Link));
    connectButton->setObjectName(QStringLiteral("tavoConnect"));
    connectButton->setEnabled(!_connecting && any);
    // While connecting, the button has no icon; a 16-pixel spinner sits 14 pixels from its left
    // edge, centred in height, and four leading spaces push the text clear of it.
    if (_connecting) {
        auto *spinner = new Spinner(c.onAccent, 16, connectButton);
        spinner->setFixedSize(16, 16);
        spinner->move(14, (connectButton->sizeHint().height() - 16) / 2);
        connectButton->setText(QStringLiteral("    ") + connectButton->text());
    }
    connect(connectButton, &QPushButton::clicked, this, [this] { connectApps(); });
    card->add(connectButton, Qt::AlignLeft);
    return card;
}

// The header holds either the checking spinner or the "Check again" button. The row for this app
// always shows, and the row for a sibling appears only for an offer without install set. "All up
// to date" appears only when no check is running and no row has an offer.
QWidget *TavoAppsPage::updatesCard()
{
    const auto &c = Theme::colors();
    auto *card = new PaddedPanel(std::nullopt, 0.3, Theme::shapes().card, 16);
    auto *head = card->add(new Row(8));
    head->add(iconLabel(Icon::Sparkle, c.accent, 22), 0, Qt::AlignVCenter);
    head->add(makeLabel(rt(QStringLiteral("Updates")), Theme::TextRole::MediumTitle), 1);
    if (_checking) {
        auto *spinner = head->add(smallSpinner(18), 0, Qt::AlignVCenter);
        spinner->setObjectName(QStringLiteral("tavoChecking"));
    } else {
        auto *again = head->add(makeIconButton(Icon::Refresh, rt(QStringLiteral("Check again")),
                                               nullptr, IconButtonSize::Small),
                                0, Qt::AlignVCenter);
        again->setObjectName(QStringLiteral("tavoCheckAgain"));
        connect(again, &QToolButton::clicked, this, [this] { checkUpdates(); });
    }
    card->add(updateRow(tavoAppById(QString::fromLatin1(kTavoSelfId)),
                        rt(QStringLiteral("This app")), _selfOffer));
    bool anyOther = false;
    for (const auto &offer : _otherOffers) {
        if (offer.install)
            continue;
        anyOther = true;
        card->add(updateRow(offer.app, offer.app.name, offer));
    }
    if (!_checking && !_selfOffer && !anyOther) {
        card->addSpacing(4);
        card->add(makeLabel(rt(QStringLiteral("All your TAVO apps are up to date.")),
                            Theme::TextRole::Small, c.muted));
    }
    return card;
}

// One row per app. The app may be absent, leaving the emoji empty. Without an offer the row ends
// in a check mark; with one it shows the release date and an Update button.
QWidget *TavoAppsPage::updateRow(const std::optional<TavoApp> &app, const QString &label,
                                 const std::optional<TavoUpdate> &offer)
{
    const auto &c = Theme::colors();
    auto *row = new Row(12);
    row->setContentsMargins(0, 8, 0, 8);
    row->add(emojiLabel(app ? app->emoji : QString(), 24), 0, Qt::AlignVCenter);
    auto *texts = row->add(new Column(2), 1, Qt::AlignVCenter);
    auto *title = texts->add(makeLabel(label, Theme::TextRole::BodyMedium, c.onSurface));
    title->setFont(Theme::font(15, 600));
    texts->add(makeLabel(offer ? rt(QStringLiteral("Released")) + QLatin1Char(' ') +
                                     tavoBuildDate(offer->build)
                               : rt(QStringLiteral("Up to date")),
                         Theme::TextRole::Small, c.muted));
    if (!offer) {
        row->add(iconLabel(Icon::Check, c.good, 22), 0, Qt::AlignVCenter);
        return row;
    }
    auto *update =
        row->add(makeButton(rt(QStringLiteral("Update")), ButtonKind::Filled), 0, Qt::AlignVCenter);
    connect(update, &QPushButton::clicked, this,
            [this, chosen = *offer] { runTavoUpdate(_context, this, chosen); });
    return row;
}

// A tappable tile per family app; when openTavoApp reports failure, the page shows a short message
// instead.
QWidget *TavoAppsPage::tile(const TavoApp &app)
{
    auto *row = new TapRow(emojiLabel(app.emoji, 28), app.name, tavoAbout(app));
    row->setObjectName(QStringLiteral("tavoApp_") + app.id);
    connect(row, &TapRow::tapped, this, [this, app] {
        if (!openTavoApp(app))
            showMessage(this, rt(QStringLiteral("Could not open it.")));
    });
    return row;
}
