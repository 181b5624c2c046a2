#include "screens/pro_chat_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/person_screen.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/dates.h"
#include "ui/hud.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const auto &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

} // namespace

Person seekerPerson(const JsonView &seeker, const QString &customer, const Place &fallback)
{
    Place place;
    const auto lat = seeker.number("lat");
    const auto lon = seeker.number("lon");
    if (lat && lon)
        place =
            Place::coordinates(*lat, *lon, seeker.number("tz").value_or(5.5), seeker.text("place"));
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

ProChatScreen::ProChatScreen(AppContext &context, qint64 consultId, QWidget *parent)
    : ConsultChat(context, consultId, parent), _seekerSlot(nullptr)
{
    auto *seeker = new QWidget;
    _seekerSlot = new QVBoxLayout(seeker);
    _seekerSlot->setContentsMargins(16, 12, 16, 0);
    seeker->hide();
    notes()->addWidget(seeker);
    setPlaceholder(t("Type your answer"));
    start();
}

QCoro::Task<Json> ProChatScreen::fetch(qint64 after)
{
    return context().service().proConsult(consultId(), after);
}

QCoro::Task<Json> ProChatScreen::post(QString text, qint64 after)
{
    return context().service().proSend(consultId(), std::move(text), after);
}

QCoro::Task<Json> ProChatScreen::finish()
{
    return context().service().proEnd(consultId());
}

bool ProChatScreen::isMine(const JsonView &message) const
{
    return message.text("sender") == QLatin1String("astro");
}

QString ProChatScreen::titleText() const
{
    const QString customer = JsonView(consult()).text("customer");
    return customer.isEmpty() ? t("Consultation") : customer;
}

QString ProChatScreen::billText() const
{
    // The astrologer's wallet is not the seeker's: the balance is never taken from here.
    const JsonView c(consult());
    return c.text("minutes") + QLatin1Char(' ') + t("min") + QStringLiteral(" · ") +
           rupees(c["cost"]) + QStringLiteral(" · ") + t("You earn") + QLatin1Char(' ') +
           rupees(c["earning"]);
}

QString ProChatScreen::emptyHint() const
{
    return t("The seeker has not written yet — greet them.");
}

QString ProChatScreen::chargedText() const
{
    return t("The seeker will be charged for");
}

void ProChatScreen::refreshNotes()
{
    // Rebuilt only when the shared details change: the Kundli button stays under the pointer.
    const JsonView seeker = JsonView(consult())["seeker"];
    const std::string key = isLoading() ? std::string("none")
                            : seeker.isObject()
                                ? seeker.json().dump(-1, ' ', false, Json::error_handler_t::replace)
                                : std::string("hint");
    const std::string keyed = key + '|' + appLang().toStdString();
    if (keyed == _seekerKey)
        return;
    _seekerKey = keyed;
    while (auto *item = _seekerSlot->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (QWidget *row = seekerRow()) {
        _seekerSlot->addWidget(row);
        row->show(); // at once: a layout shows a widget it gains only later
    }
    _seekerSlot->parentWidget()->setVisible(_seekerSlot->count() > 0);
}

QWidget *ProChatScreen::seekerRow()
{
    const auto &c = Theme::colors();
    const JsonView seeker = JsonView(consult())["seeker"];
    if (!seeker.isObject()) {
        if (isLoading())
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
    auto *details = makeLabel(
        joined({seeker.text("name"), born,
                seeker.text("place").isEmpty() ? seeker.text("city") : seeker.text("place")}),
        Theme::TextRole::Body);
    QFont font = details->font();
    font.setWeight(QFont::DemiBold);
    details->setFont(font);
    row->addWidget(details, 1);
    auto *kundli = makeButton(t("Kundli"), ButtonKind::Text, Icon::Grid);
    kundli->setObjectName(QStringLiteral("kundli"));
    connect(kundli, &QPushButton::clicked, this, [this] { openKundli(); });
    row->addWidget(kundli);
    return panel;
}

std::string ProChatScreen::summaryKey() const
{
    const JsonView c(consult());
    return (c.text("minutes") + '|' + c.text("cost") + '|' + c.text("earning") + '|' +
            c.text("rating") + '|' + c.text("review"))
        .toStdString();
}

QWidget *ProChatScreen::summary()
{
    const auto &c = Theme::colors();
    const JsonView consult(this->consult());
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
                                    t("You earned") + QLatin1Char(' ') + rupees(consult["earning"]),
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

QCoro::Task<> ProChatScreen::openKundli()
{
    QPointer self(this);
    const JsonView consult(this->consult());
    People &people = context().people();
    const Person seeker =
        seekerPerson(consult["seeker"], consult.text("customer"), people.panchangPlace());
    auto saving = savedSeeker(people, seeker);
    const QString id = co_await saving;
    if (!self)
        co_return;
    if (Navigator *navigator = Navigator::of(this)) {
        auto pushing = navigator->push(new PersonScreen(context(), id));
        co_await pushing;
    }
}
