#include "screens/medini_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "theme.h"
#include "toolkit/flow_layout.h"
#include "toolkit/segmented_button.h"
#include "ui/city_combo.h"
#include "ui/city_list.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/hud.h"
#include "ui/tint_tile.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct ViewChoice
{
    const char *value;
    const char *label;
};
constexpr std::array<ViewChoice, 3> kViews = {
    {{"day", "Today's sky"}, {"year", "This year"}, {"about", "About"}}};

QStringList viewLabels()
{
    QStringList labels;
    for (const auto &v : kViews)
        labels << t(QString::fromLatin1(v.label));
    return labels;
}

int viewIndex(const QString &view)
{
    for (std::size_t i = 0; i < kViews.size(); ++i)
        if (view == QLatin1String(kViews[i].value))
            return int(i);
    return 0;
}

QLabel *bold(const QString &text, int size, int weight, std::optional<QColor> color = {})
{
    auto *label = makeLabel(text, Theme::TextRole::Body, color);
    label->setFont(Theme::font(size, weight));
    label->setWordWrap(true);
    return label;
}

QLabel *small(const QString &text)
{
    auto *label = makeLabel(text, Theme::TextRole::Small);
    label->setWordWrap(true);
    return label;
}

// A padded panel holding a column.
std::pair<HudPanel *, QVBoxLayout *> panel(std::optional<QColor> tint, double glow, int padding,
                                           double radius)
{
    auto *p = new HudPanel;
    p->setLook(tint, glow, radius);
    auto *column = new QVBoxLayout(p);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    return {p, column};
}

// The score, " / 10" and the band on one bottom-aligned row.
QWidget *scoreRow(const JsonView &holder, const QColor &color, int scoreSize)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *score = new GlowLabel(ScoreBar::formatScore(holder["score"]), glowText(color, scoreSize));
    score->setObjectName(QStringLiteral("score"));
    layout->addWidget(score, 0, Qt::AlignBottom);
    layout->addWidget(makeLabel(QStringLiteral(" / 10"), Theme::TextRole::Small), 0,
                      Qt::AlignBottom);
    layout->addSpacing(12);
    auto *band = bold(t(holder.text("band")), 18, 800, color);
    band->setObjectName(QStringLiteral("band"));
    layout->addWidget(band, 1, Qt::AlignBottom);
    return row;
}

QWidget *transitsCard(const JsonView &answer)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Great transits")), Icon::Globe);
    auto *cols = new Cols(300, 10);
    cols->setEqualHeights(true);
    for (const auto &tr : answer.list("transits")) {
        auto [tile, column] = panel(std::nullopt, 0.2, 12, 12);
        column->addWidget(bold(t(tr.text("planet")) +
                                   (tr.flag("retro") ? QStringLiteral(" (R)") : QString()) +
                                   QStringLiteral(" → ") + tr.text("sign"),
                               15, 800));
        column->addSpacing(4);
        column->addWidget(
            small(t(QStringLiteral("Governs")) + QStringLiteral(": ") + tr.text("governs")));
        const JsonView next = tr["next"];
        // Near the end of the ephemeris the engine can only say there is none before a date.
        const QString noneBefore = tr.text("next_none_before");
        if (next.isObject() || !noneBefore.isEmpty()) {
            column->addSpacing(4);
            const QString what =
                next.isObject()
                    ? next.text("sign") + QStringLiteral(" · ") + fmtDob(next.text("date"))
                    : t(QStringLiteral("none before %1")).arg(fmtDob(noneBefore));
            auto *line = makeLabel(t(QStringLiteral("Next")) + QStringLiteral(": ") + what,
                                   Theme::TextRole::Small, c.accent);
            line->setWordWrap(true);
            column->addWidget(line);
        }
        column->addStretch(1);
        cols->add(tile);
    }
    card->add(cols);
    return card;
}

QWidget *domainTile(const JsonView &d)
{
    const QColor color = MediniScreen::tendencyColor(d.text("tendency"));
    auto *tile = new TintTile(color);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    auto *icon = makeLabel(d.text("icon") + QLatin1Char(' '), Theme::TextRole::Body);
    icon->setFont(Theme::font(20, 400));
    head->addWidget(icon);
    head->addWidget(bold(t(d.text("domain")), 15, 800), 1);
    column->addLayout(head);
    column->addSpacing(4);
    column->addWidget(new Tag(t(d.text("tendency")), color), 0, Qt::AlignLeft);
    column->addSpacing(6);
    auto *detail = makeLabel(d.text("detail"), Theme::TextRole::Body);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addSpacing(4);
    column->addWidget(small(t(d.text("about")) + QStringLiteral(" · ") + d.text("significators")));
    column->addStretch(1);
    return tile;
}

QWidget *planetsCard(const JsonView &snap)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Planets today")), Icon::Orbit);
    for (const auto &p : snap.list("planets")) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 6);
        const bool retro = p.flag("retro");
        auto *name =
            makeLabel(t(p.text("name")) + (retro ? QStringLiteral(" (R)") : QString()),
                      Theme::TextRole::Body, retro ? std::optional(c.caution) : std::nullopt);
        name->setFont(Theme::font(14, 700));
        name->setFixedWidth(92);
        layout->addWidget(name, 0, Qt::AlignTop);
        QString text = p.text("sign") + QStringLiteral(" · ") + p.text("nak");
        if (!p.text("dignity").isEmpty())
            text += QStringLiteral(" · ") + t(p.text("dignity"));
        auto *value = makeLabel(text, Theme::TextRole::Body);
        value->setWordWrap(true);
        layout->addWidget(value, 1);
        card->add(row);
    }
    return card;
}

QWidget *moonCard(const JsonView &snap)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Moon & conjunctions")), Icon::Moon);
    const JsonView moon = snap["moon"];
    card->add(new KV(t(QStringLiteral("Tithi")),
                     moon.text("paksha") + QStringLiteral(" · ") + moon.text("tithi")));
    const auto retro = snap.list("retro");
    if (!retro.empty()) {
        QStringList names;
        for (const auto &name : retro)
            names << t(name.text());
        card->add(
            new KV(t(QStringLiteral("Retrograde")), names.join(QStringLiteral(", ")), c.caution));
    }
    auto *gap = new QWidget;
    gap->setFixedHeight(6);
    card->add(gap);
    const auto conjunctions = snap.list("conjunctions");
    if (conjunctions.empty())
        card->add(small(t(QStringLiteral("No close conjunctions today."))));
    for (const auto &cj : conjunctions) {
        auto *line =
            makeLabel(QStringLiteral("• ") + t(cj.text("a")) + QStringLiteral(" + ") +
                          t(cj.text("b")) + QStringLiteral(" · ") + cj.text("sign") +
                          QStringLiteral(" (") + t(QStringLiteral("orb")) + QLatin1Char(' ') +
                          cj.text("orb") + QStringLiteral("°)\n   ") + cj.text("tone"),
                      Theme::TextRole::Body);
        line->setWordWrap(true);
        line->setContentsMargins(0, 0, 0, 6);
        card->add(line);
    }
    return card;
}

} // namespace

MediniScreen::MediniScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _page(new CardsPage(this))
{
    setObjectName(QStringLiteral("mediniScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    _views = _page->add(new SegmentedButton(viewLabels(), 0));
    connect(_views, &SegmentedButton::chosen, this,
            [this](int index) { setView(QString::fromLatin1(kViews[std::size_t(index)].value)); });
    _barSlot = _page->add(new Column(0));
    _bodySlot = _page->add(new Column(0));
    _page->add(new Disclaimer(
        QStringLiteral("Medini Jyotish is offered for guidance and reflection only.")));
    connect(&context.people(), &People::changed, this, [this] {
        if (_built)
            rebuild();
    });
    connect(&cities(), &CityList::changed, this, [this] {
        if (_built)
            rebuild();
    });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] {
        const auto labels = viewLabels();
        for (int i = 0; i < _views->count(); ++i)
            _views->segment(i)->setText(labels[i]);
        if (_about) {
            _about->deleteLater();
            _about = nullptr;
        }
        if (_built)
            rebuild();
    });
}

QString MediniScreen::city() const
{
    return mediniCity(_context.people().panchangPlace(), _cityOverride);
}

QString MediniScreen::today() const
{
    const QString name = city();
    const Place &home = _context.people().panchangPlace();
    if (!_cityOverride && !home.isCoordinates())
        return isoDayAt(home);
    // A city picked here is known by name; a place the atlas gave knows its zone.
    const auto &known = cities().known();
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&name](const Place &place) { return place.city == name; });
    return isoDayAt(found != known.end() ? *found : Place::cityPlace(name));
}

QString MediniScreen::date() const
{
    return _date.value_or(today());
}

int MediniScreen::year() const
{
    return _year.value_or(QDate::fromString(today(), Qt::ISODate).year());
}

QString MediniScreen::mediniCity(const Place &panchangPlace, const std::optional<QString> &chosen)
{
    if (chosen)
        return *chosen;
    // The world-sky requests take a city name only.
    return panchangPlace.isCoordinates() ? QStringLiteral("Delhi") : panchangPlace.city;
}

QColor MediniScreen::scoreColor(std::optional<double> score)
{
    const auto &c = Theme::colors();
    const double s = score.value_or(0);
    if (s >= 7)
        return c.good;
    if (s >= 5)
        return c.accent;
    if (s >= 4)
        return c.caution;
    return c.danger;
}

QColor MediniScreen::tendencyColor(const QString &tendency)
{
    const auto &c = Theme::colors();
    const QString text = tendency.toLower();
    auto holds = [&text](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(),
                           [&text](const char *w) { return text.contains(QLatin1String(w)); });
    };
    if (holds({"favour", "good", "strong"}))
        return c.good;
    if (holds({"mixed", "steady", "moderate", "neutral"}))
        return c.accent;
    return c.caution;
}

void MediniScreen::setView(const QString &view)
{
    _view = QString::fromLatin1(kViews[std::size_t(viewIndex(view))].value);
    _views->setSelected(viewIndex(_view));
    rebuild();
}

void MediniScreen::setDate(const QString &date)
{
    // Back on today, the tab follows the clock again.
    _date = date == today() ? std::nullopt : std::optional(date);
    rebuild();
}

void MediniScreen::setYear(int year)
{
    _year = year;
    rebuild();
}

void MediniScreen::chooseCity(const QString &city)
{
    _cityOverride = city;
    rebuild();
}

QCoro::Task<> MediniScreen::pickDate()
{
    QPointer self(this);
    auto pending = chooseDay(this, date());
    const auto chosen = co_await pending;
    if (self && chosen)
        setDate(*chosen);
}

QWidget *MediniScreen::bar()
{
    auto *bar = new HudPanel;
    bar->setObjectName(QStringLiteral("mediniBar"));
    bar->setLook(std::nullopt, 0.3, Theme::shapes().card);
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(12, 12, 12, 12);
    std::vector<QWidget *> items;
    if (_view == QLatin1String("day")) {
        auto *previous = makeIconButton(Icon::Back, t("Previous day"), bar);
        connect(previous, &QToolButton::clicked, this, [this] { setDate(shiftDay(date(), -1)); });
        auto *dateButton = makeButton(fmtDob(date()), ButtonKind::Text, Icon::Calendar, bar);
        dateButton->setObjectName(QStringLiteral("dateButton"));
        dateButton->setFont(Theme::font(15, 700, 0.3));
        connect(dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
        auto *next = makeIconButton(Icon::Back, t("Next day"), bar, IconButtonSize::Bar, true);
        connect(next, &QToolButton::clicked, this, [this] { setDate(shiftDay(date(), 1)); });
        items = {previous, dateButton, next};
        if (_date) {
            auto *back = makeButton(t("Today"), ButtonKind::Outlined, std::nullopt, bar);
            back->setObjectName(QStringLiteral("todayButton"));
            connect(back, &QPushButton::clicked, this, [this] { setDate(today()); });
            items.push_back(back);
        }
    } else {
        auto *previous = makeIconButton(Icon::Back, t("Previous year"), bar);
        connect(previous, &QToolButton::clicked, this, [this] { setYear(year() - 1); });
        auto *shown = new GlowLabel(QString::number(year()),
                                    glowText(QColor::fromRgba(Theme::kGold), 22), bar);
        shown->setObjectName(QStringLiteral("yearLabel"));
        auto *next = makeIconButton(Icon::Back, t("Next year"), bar, IconButtonSize::Bar, true);
        connect(next, &QToolButton::clicked, this, [this] { setYear(year() + 1); });
        items = {previous, shown, next};
    }
    items.push_back(makeCityCombo(city(), [this](const QString &name) { chooseCity(name); }));
    for (QWidget *item : items)
        flow->addWidget(barCell(item, bar));
    return bar;
}

void MediniScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_built)
        rebuild();
}

void MediniScreen::rebuild()
{
    _built = true;
    if (_bar) {
        // A control of the old bar may be the sender of this change: let it finish first.
        _bar->hide();
        _bar->deleteLater();
    }
    if (_view == QLatin1String("about")) {
        if (_reading) {
            _reading->hide();
            _reading->deleteLater();
            _reading = nullptr;
        }
        if (!_about)
            _about = _bodySlot->add(buildAbout());
        return;
    }
    if (_about) {
        _about->deleteLater();
        _about = nullptr;
    }
    _bar = _barSlot->add(bar());
    AstroService *service = &_context.service();
    const QString where = city();
    ReadingView::Loader load;
    ReadingView::Builder build;
    QString key;
    if (_view == QLatin1String("day")) {
        const QString day = date();
        load = [service, day, where] { return service->medini(day, where); };
        build = [](const JsonView &answer) { return buildDay(answer); };
        key = day + QLatin1Char('|') + where;
    } else {
        load = [service, year = year(), where] { return service->mediniYear(year, where); };
        build = [](const JsonView &answer) { return buildYear(answer); };
        key = QString::number(year()) + QLatin1Char('|') + where;
    }
    if (_reading)
        _reading->rebuild(std::move(load), std::move(build), key);
    else
        _reading = _bodySlot->add(new ReadingView(std::move(load), std::move(build), key));
}

QWidget *MediniScreen::buildDay(const JsonView &answer)
{
    const auto &c = Theme::colors();
    const JsonView snap = answer["snap"];
    const auto score = snap.number("score");
    const QColor color = scoreColor(score);
    auto *column = new Column(14);

    auto [weather, inside] = panel(color, 0.7, 16, Theme::shapes().card);
    weather->setObjectName(QStringLiteral("cosmicWeather"));
    inside->addWidget(
        makeLabel(t(QStringLiteral("Cosmic weather")).toUpper(), Theme::TextRole::MediumLabel));
    inside->addSpacing(4);
    inside->addWidget(scoreRow(snap, color, 34));
    inside->addSpacing(6);
    inside->addWidget(new ProgressRow(score.value_or(0) / 10, color));
    inside->addSpacing(8);
    auto *verdict = makeLabel(t(snap.text("verdict")), Theme::TextRole::Body);
    verdict->setWordWrap(true);
    inside->addWidget(verdict);
    if (snap.flag("eclipse_soon")) {
        inside->addSpacing(8);
        const auto gap = snap.number("eclipse_gap");
        inside->addWidget(new Tag(t(QStringLiteral("Eclipse near")) + QStringLiteral(" — ") +
                                      (gap ? QString::number(std::lround(*gap)) : QString()) +
                                      QLatin1Char(' ') + t(QStringLiteral("days")),
                                  c.caution),
                          0, Qt::AlignLeft);
    }
    column->add(weather);

    auto *reading = new SectionCard(t(QStringLiteral("Reading")), Icon::Book);
    reading->add(new Paras(answer.list("reading")));
    column->add(reading);

    auto *domains = new SectionCard(t(QStringLiteral("World domains")), Icon::Sparkle);
    auto *tiles = new Cols(300, 10);
    tiles->setEqualHeights(true);
    for (const auto &d : snap.list("domains"))
        tiles->add(domainTile(d));
    domains->add(tiles);
    column->add(domains);

    auto *pair = new Cols(320, 14);
    pair->add(planetsCard(snap));
    pair->add(moonCard(snap));
    column->add(pair);
    column->add(transitsCard(answer));
    return column;
}

QWidget *MediniScreen::buildYear(const JsonView &answer)
{
    const auto &c = Theme::colors();
    const JsonView chart = answer["chart"];
    const QColor color = scoreColor(chart.number("score"));
    auto *column = new Column(14);

    auto [yearPanel, inside] = panel(color, 0.6, 16, Theme::shapes().card);
    yearPanel->setObjectName(QStringLiteral("yearPanel"));
    inside->addWidget(makeLabel(
        (t(QStringLiteral("Samvatsara (year) chart")) + QStringLiteral(" · ") + chart.text("year"))
            .toUpper(),
        Theme::TextRole::MediumLabel));
    inside->addSpacing(6);
    inside->addWidget(scoreRow(chart, color, 30));
    inside->addSpacing(6);
    auto *verdict = makeLabel(t(chart.text("verdict")), Theme::TextRole::Body);
    verdict->setWordWrap(true);
    inside->addWidget(verdict);
    inside->addSpacing(10);
    inside->addWidget(new KV(t(QStringLiteral("Mesha Sankranti")),
                             fmtDatesIn(chart.text("date")) + QStringLiteral(" · ") +
                                 t(QStringLiteral("Lagna")) + QStringLiteral(": ") +
                                 chart.text("lagna")));
    column->add(yearPanel);

    auto *pair = new Cols(320, 14);
    auto *king = new SectionCard(t(QStringLiteral("King of the year")) + QStringLiteral(": ") +
                                     t(chart.text("king")),
                                 Icon::Star);
    auto *tone = makeLabel(chart.text("king_tone"), Theme::TextRole::Body);
    tone->setFont(Theme::font(14, 600));
    tone->setWordWrap(true);
    king->add(tone);
    auto *gap = new QWidget;
    gap->setFixedHeight(6);
    king->add(gap);
    king->add(
        small(t(QStringLiteral("Governs")) + QStringLiteral(": ") + chart.text("king_governs")));
    pair->add(king);
    auto *minister = new SectionCard(t(QStringLiteral("Minister of the year")) +
                                         QStringLiteral(": ") + t(chart.text("minister")),
                                     Icon::People);
    minister->add(small(t(QStringLiteral("Governs")) + QStringLiteral(": ") +
                        chart.text("minister_governs")));
    pair->add(minister);
    column->add(pair);

    auto *eclipses = new SectionCard(
        t(QStringLiteral("Eclipses")) + QLatin1Char(' ') + chart.text("year"), Icon::Moon);
    const auto list = answer.list("eclipses");
    if (list.empty())
        eclipses->add(small(t(QStringLiteral("No eclipse this year."))));
    for (const auto &e : list) {
        const bool solar = e.text("cat") == QLatin1String("Solar");
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 10);
        layout->setSpacing(10);
        const QColor iconColor = solar ? c.accent : c.secondary;
        layout->addWidget(new GlowIcon(solar ? Icon::Sun : Icon::Moon, 22, iconColor, iconColor, 6),
                          0, Qt::AlignTop);
        auto *texts = new Column(0);
        texts->add(bold(fmtDob(e.text("date")) + QStringLiteral(" · ") + t(e.text("kind")) +
                            QLatin1Char(' ') + t(e.text("cat") + QStringLiteral(" eclipse")),
                        14, 800));
        texts->add(small(e.text("sign") + QStringLiteral(" · ") + e.text("nakshatra")));
        texts->addSpacing(2);
        auto *note = makeLabel(e.text("note"), Theme::TextRole::Body);
        note->setWordWrap(true);
        texts->add(note);
        layout->addWidget(texts, 1);
        eclipses->add(row);
    }
    column->add(eclipses);
    return column;
}

QWidget *MediniScreen::buildAbout()
{
    auto *column = new Column(14);
    auto translated = [](std::initializer_list<const char *> texts, const QString &prefix = {}) {
        QStringList out;
        for (const char *text : texts)
            out << prefix + t(QString::fromUtf8(text));
        return out;
    };
    auto *medini = new SectionCard(t(QStringLiteral("Medini (Mundane)")), Icon::Globe);
    medini->add(new Paras(translated(
        {"Medini (“the Earth”) Jyotish is mundane astrology — the astrology of the collective. "
         "Where natal astrology reads one person’s chart, Medini reads the chart of nations, "
         "regions, markets, weather and society: the one shared sky over everyone."})));
    column->add(medini);

    auto *layers = new SectionCard(t(QStringLiteral("Layered weather")), Icon::List);
    QStringList layered = translated(
        {"Think of it as weather in layers: Medini is the tide and weather system; your birth "
         "chart is your boat; the day’s transit is whether the wave reaches you. The tide rises "
         "for everyone — how high your boat lifts depends on your boat."});
    layered << translated({"Medini (mundane) — the shared sky: eclipses, ingresses, great "
                           "conjunctions, the year’s King, monsoon, markets.",
                           "Your natal chart — your Lagna, Moon, dasha and yogas: your immunity "
                           "and openings.",
                           "The moment — the transit touching your houses today."},
                          QStringLiteral("• "));
    layers->add(new Paras(layered));
    column->add(layers);

    auto *personal = new SectionCard(t(QStringLiteral("How it affects an individual")), Icon::Pin);
    QStringList filters = translated(
        {"A mundane event happens in the same sky for all of us. It becomes personal only after "
         "passing through three filters of your own chart:"});
    const QStringList numbered = translated(
        {"The house it activates from your Lagna/Moon — the same Saturn transit is “career” for "
         "you and “marriage” for your neighbour.",
         "Whether the planet is a friend or foe to your ascendant — opportunity for one, pressure "
         "for another.",
         "Your running dasha — a mundane Saturn event lands hard if you are also in Saturn’s "
         "period or Sade-Sati."});
    for (int i = 0; i < numbered.size(); ++i)
        filters << QString::number(i + 1) + QStringLiteral(". ") + numbered[i];
    filters << translated({"And Medini sets the ceiling and floor: your chart may promise "
                           "business gains, but a national recession lowers the ceiling; a "
                           "booming economy lifts even average charts.",
                           "See your own side under Kundli → Gochar (transits)."});
    personal->add(new Paras(filters));
    column->add(personal);
    return column;
}
