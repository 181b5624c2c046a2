#include "screens/horoscope_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/medini_screen.h"
#include "theme.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/star_rating.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

struct PeriodChoice
{
    const char *value;
    const char *label;
};
constexpr std::array<PeriodChoice, 4> kPeriods = {{{"daily", "Today"},
                                                   {"weekly", "This week"},
                                                   {"monthly", "This month"},
                                                   {"yearly", "This year"}}};

int periodIndex(const QString &period)
{
    for (std::size_t i = 0; i < kPeriods.size(); ++i)
        if (period == QLatin1String(kPeriods[i].value))
            return int(i);
    return 0;
}

QStringList periodLabels()
{
    QStringList labels;
    for (const auto &p : kPeriods)
        labels << t(QString::fromLatin1(p.label));
    return labels;
}

QWidget *signCard(const JsonView &sign, bool mine)
{
    const QColor gold = Theme::colors().accent;
    auto *panel = new HudPanel;
    panel->setObjectName(mine ? QStringLiteral("mySignCard") : QStringLiteral("signCard"));
    panel->setLook(mine ? std::optional(gold) : std::nullopt, mine ? 0.7 : 0.25,
                   Theme::shapes().card);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    auto *name = makeLabel(sign.text("sign"), Theme::TextRole::Body);
    name->setFont(Theme::font(16, 800));
    head->addWidget(name, 1);
    if (mine)
        head->addWidget(new Tag(t(QStringLiteral("Your sign")), gold));
    column->addLayout(head);
    column->addSpacing(4);
    column->addWidget(
        new StarRating(StarRating::starsFor(sign.number("stars").value_or(0)), 18, gold), 0,
        Qt::AlignLeft);
    column->addSpacing(6);
    // Rich text only for the line height; the plain text stays the accessible name.
    auto *text = makeLabel(QString(), Theme::TextRole::BodyMedium);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<p style=\"line-height:140%\">%1</p>")
                      .arg(sign.text("text").toHtmlEscaped()));
    text->setAccessibleName(sign.text("text"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return panel;
}

} // namespace

HoroscopeScreen::HoroscopeScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _page(new CardsPage(this))
{
    setObjectName(QStringLiteral("horoscopeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    _periods = _page->add(new SegmentedButton(periodLabels(), 0));
    connect(_periods, &SegmentedButton::chosen, this, [this](int index) {
        setPeriod(QString::fromLatin1(kPeriods[std::size_t(index)].value));
    });
    connect(&context.people(), &People::changed, this, [this] {
        if (_built)
            rebuild();
    });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] {
        // The control keeps its place; only its labels change.
        const auto labels = periodLabels();
        for (int i = 0; i < _periods->count(); ++i)
            _periods->segment(i)->setText(labels[i]);
        if (_built)
            rebuild();
    });
}

void HoroscopeScreen::setPeriod(const QString &period)
{
    _period = QString::fromLatin1(kPeriods[std::size_t(periodIndex(period))].value);
    _periods->setSelected(periodIndex(_period));
    rebuild();
}

void HoroscopeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_built)
        rebuild();
}

void HoroscopeScreen::rebuild()
{
    _built = true;
    const auto &people = _context.people().list();
    if (people.empty()) {
        // Nobody is saved any more: no sign is anyone's.
        _lookedUpKey.reset();
        _moonSignIndex.reset();
    } else if (people.front().key() != _lookedUpKey) {
        // Another first person: the old sign is not theirs while theirs is looked up.
        _moonSignIndex.reset();
        // After this frame, so that a build never waits on the lookup.
        QTimer::singleShot(0, this, [this, person = people.front()] { findMySign(person); });
        _lookedUpKey = people.front().key(); // a second build before the timer starts none
    }
    AstroService *service = &_context.service();
    const QString period = _period;
    const std::optional<int> mine = _moonSignIndex;
    // "Today" is the date where the user is: the city the World sky asks for, and its date.
    const Place &home = _context.people().panchangPlace();
    const QString city = MediniScreen::mediniCity(home, std::nullopt);
    const QString day = isoDayAt(home.isCoordinates() ? Place::cityPlace(city) : home);
    ReadingView::Loader load = [service, period, city, day] {
        return service->horoscope(period, city, day);
    };
    ReadingView::Builder build = [period, mine](const JsonView &answer) {
        return buildForecast(answer, period, mine);
    };
    // The key holds the engine language: switching between two languages the engine answers
    // in English keeps the loaded forecast. A new day or place asks again.
    const QString key =
        period + QLatin1Char('|') + engineLang() + QLatin1Char('|') + city + QLatin1Char('|') + day;
    if (_view)
        _view->rebuild(std::move(load), std::move(build), key);
    else
        _view = _page->add(new ReadingView(std::move(load), std::move(build), key));
}

QCoro::Task<> HoroscopeScreen::findMySign(Person person)
{
    QPointer self(this);
    const QString key = person.key();
    _lookedUpKey = key;
    std::optional<int> found;
    try {
        auto pending = _context.service().kundli(person);
        const Reading reading = co_await pending;
        const auto sign = JsonView(reading.data)["k"].number("moon_sign_i");
        if (sign)
            found = int(*sign);
    } catch (const std::exception &) {
        // Swallowed on purpose: without the person's sign the cards keep the server's order.
    }
    // A lookup for someone who is no longer the first person marks nothing.
    if (!self || _lookedUpKey != key)
        co_return;
    _moonSignIndex = found;
    rebuild();
}

QWidget *HoroscopeScreen::buildForecast(const JsonView &answer, const QString &period,
                                        std::optional<int> mySign)
{
    const JsonView r = answer["r"];
    auto signs = r.list("signs");
    auto isMine = [mySign](const JsonView &sign) {
        const auto index = sign.number("sign_i");
        return mySign && index && int(*index) == *mySign;
    };
    if (mySign)
        std::stable_sort(signs.begin(), signs.end(), [&](const JsonView &a, const JsonView &b) {
            return (isMine(a) ? 0 : 1) < (isMine(b) ? 0 : 1);
        });
    auto *column = new Column(0);
    if (period == QLatin1String("daily")) {
        auto *line =
            makeLabel(t(QStringLiteral("Moon today in")) + QLatin1Char(' ') + r.text("moon_sign"),
                      Theme::TextRole::SmallTitle);
        line->setObjectName(QStringLiteral("moonToday"));
        column->add(line);
        column->addSpacing(10);
    }
    auto *cols = new Cols(300, 10);
    cols->setEqualHeights(true);
    for (const auto &sign : signs)
        cols->add(signCard(sign, isMine(sign)));
    column->add(cols);
    column->addSpacing(10);
    column->add(new Disclaimer(
        QStringLiteral("A Moon-sign forecast is general — your own chart and dasha say more.")));
    return column;
}
