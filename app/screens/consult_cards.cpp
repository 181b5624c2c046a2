#include "screens/consult_cards.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "screens/consult_screen.h"
#include "store/session.h"
#include "theme.h"
#include "ui/avatar.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/icon_tile.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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

} // namespace

AstrologerAvatar::AstrologerAvatar(const QString &name, bool online, QWidget *parent)
    : QWidget(parent), _letter(name.isEmpty() ? QString() : avatarLetter(name)), _online(online)
{
    setFixedSize(2 * kRadius + 2, 2 * kRadius + 2);
}

void AstrologerAvatar::setPhoto(const QPixmap &photo)
{
    _photo = photo;
    update();
}

void AstrologerAvatar::paintEvent(QPaintEvent *)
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

PhotoCache::PhotoCache(Api &api, QObject *parent) : QObject(parent), _api(api) {}

void PhotoCache::show(AstrologerAvatar *avatar, const QString &url)
{
    if (url.isEmpty() || _failed.contains(url))
        return;
    if (const auto held = _photos.find(url); held != _photos.end()) {
        avatar->setPhoto(*held);
        return;
    }
    auto &waiting = _waiting[url];
    waiting << QPointer(avatar);
    if (waiting.size() == 1)
        fetch(url); // runs on by itself; the avatars get the picture when it arrives
}

QCoro::Task<> PhotoCache::fetch(QString url)
{
    QPointer self(this);
    QPixmap pixmap;
    try {
        auto fetching = _api.getBytes(_api.abs(url));
        const Download download = co_await fetching;
        pixmap.loadFromData(download.bytes);
    } catch (...) {
        // the letter stays: a missing picture is no reason to bother the user
    }
    if (!self)
        co_return;
    if (pixmap.isNull())
        _failed.insert(url);
    else
        _photos.insert(url, pixmap);
    for (const auto &avatar : _waiting.take(url))
        if (avatar && !pixmap.isNull())
            avatar->setPhoto(pixmap);
}

QWidget *walletCard(ConsultScreen *screen, const Session &session)
{
    const auto &c = Theme::colors();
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
        QObject::connect(in, &QPushButton::clicked, screen, [screen] { screen->signIn(); });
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
    auto *add =
        row->add(makeButton(t("Add money"), ButtonKind::Filled, Icon::Plus), 0, Qt::AlignVCenter);
    QObject::connect(add, &QPushButton::clicked, screen, [screen] { screen->topup(); });
    auto *history =
        row->add(makeIconButton(Icon::History, t("Wallet history"), nullptr, IconButtonSize::Bar),
                 0, Qt::AlignVCenter);
    QObject::connect(history, &QToolButton::clicked, screen, [screen] { screen->history(); });
    layout->addWidget(row);
    return card;
}

QWidget *consoleCard(ConsultScreen *screen, const JsonView &astrologer)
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
    text->add(
        makeLabel(t("You answer consultations as") + QLatin1Char(' ') + astrologer.text("name"),
                  Theme::TextRole::Small, c.muted));
    auto *open = row->add(makeButton(t("Open"), ButtonKind::Outlined), 0, Qt::AlignVCenter);
    QObject::connect(open, &QPushButton::clicked, screen, [screen] { screen->openConsole(); });
    return card;
}

QString astrologerFacts(const JsonView &astrologer)
{
    QStringList facts;
    if (const QString languages = astrologer.text("languages"); !languages.isEmpty())
        facts << languages;
    if (const double years = astrologer.number("experience").value_or(0); years > 0)
        facts << astrologer.text("experience") + QLatin1Char(' ') + t("yrs");
    const auto rating = astrologer.number("rating");
    const auto reviews = astrologer.number("reviews");
    // No review yet reads as new, never as a rating of nothing.
    if (!rating || (reviews && *reviews <= 0))
        facts << t("New");
    else if (reviews)
        facts << QStringLiteral("★ ") + astrologer.text("rating") + QStringLiteral(" (") +
                     astrologer.text("reviews") + QLatin1Char(')');
    else
        facts << QStringLiteral("★ ") + astrologer.text("rating");
    return facts.join(QStringLiteral(" · "));
}

QWidget *astrologerCard(ConsultScreen *screen, PhotoCache &photos, const JsonView &astrologer)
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
    photos.show(avatar, astrologer.text("photo"));
    auto *text = top->add(new Column(2), 1);
    text->add(boldLabel(name, c.onSurface));
    if (const QString skills = astrologer.text("skills"); !skills.isEmpty())
        text->add(makeLabel(skills, Theme::TextRole::Small, c.muted));
    text->add(makeLabel(astrologerFacts(astrologer), Theme::TextRole::Small, c.muted));
    layout->addWidget(top);

    auto *bottom = new Row(10);
    bottom->add(boldLabel(rupees(astrologer["rate"]) + QLatin1Char('/') + t("min"), c.caution), 1,
                Qt::AlignVCenter);
    auto *chat =
        bottom->add(makeButton(online ? t("Chat now") : t("Leave a message"),
                               online ? ButtonKind::Filled : ButtonKind::Outlined, Icon::Chat));
    QObject::connect(chat, &QPushButton::clicked, screen,
                     [screen, a = astrologer.json()] { screen->startConsult(a); });
    layout->addWidget(bottom);
    return card;
}

QWidget *reportsCard(ConsultScreen *screen, const JsonView &offers, const JsonView &orders)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t("Detailed reports"), Icon::Book);
    if (offers.list().empty())
        card->add(
            makeLabel(t("No paid reports are offered right now."), Theme::TextRole::Body, c.muted));
    for (const auto &offer : offers.list()) {
        auto *row = card->add(new Row(12));
        row->add(new IconTile(Icon::Book, 40), 0, Qt::AlignTop);
        auto *text = row->add(new Column(2), 1);
        text->add(boldLabel(offer.text("title"), c.onSurface));
        text->add(makeLabel(offer.text("description"), Theme::TextRole::Small, c.muted));
        auto *price =
            row->add(makeButton(rupees(offer["price"]), ButtonKind::Outlined), 0, Qt::AlignVCenter);
        QObject::connect(price, &QPushButton::clicked, screen,
                         [screen, o = offer.json()] { screen->buy(o); });
    }
    if (orders.list().empty())
        return card;
    card->add(new Divider);
    card->add(makeLabel(t("My reports").toUpper(), Theme::TextRole::MediumLabel));
    for (const auto &order : orders.list()) {
        auto *row = card->add(new Row(12));
        row->add(iconLabel(Icon::Pdf, c.accent, 22), 0, Qt::AlignVCenter);
        auto *text = row->add(new Column(0), 1);
        text->add(makeLabel(order.text("title"), Theme::TextRole::BodyMedium));
        text->add(makeLabel(fmtDob(order.text("dob")) + QLatin1Char(' ') + order.text("tob") +
                                QStringLiteral(" · ") + order.text("city"),
                            Theme::TextRole::Small, c.muted));
        auto *get =
            row->add(makeIconButton(Icon::Pdf, t("Download PDF"), nullptr, IconButtonSize::Small),
                     0, Qt::AlignVCenter);
        QObject::connect(get, &QToolButton::clicked, screen,
                         [screen, o = order.json()] { screen->download(o); });
    }
    return card;
}

QWidget *consultRow(ConsultScreen *screen, const JsonView &consult)
{
    const auto &c = Theme::colors();
    const bool active = isActive(consult);
    QString subtitle = consult.text("minutes") + QLatin1Char(' ') + t("min") +
                       QStringLiteral(" · ") + rupees(consult["cost"]);
    if (consult.has("rating") && !consult["rating"].isNull())
        subtitle += QStringLiteral(" · ★ ") + consult.text("rating");
    auto *row =
        new TapRow(iconLabel(active ? Icon::Chat : Icon::Check, active ? c.good : c.muted, 24),
                   consult["astrologer"].text("name"), subtitle);
    const qint64 id = qint64(consult.number("id").value_or(0));
    QObject::connect(row, &TapRow::tapped, screen, [screen, id] { screen->openChat(id); });
    return row;
}
