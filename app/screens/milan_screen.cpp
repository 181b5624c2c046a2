#include "screens/milan_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/hud_menu.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/hud.h"
#include "ui/padded_panel.h"
#include "ui/person_form.h"
#include "ui/view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

struct KootaMax
{
    const char *name;
    double maximum;
};
constexpr std::array<KootaMax, 8> kKootas = {{{"Varna", 1},
                                              {"Vashya", 2},
                                              {"Tara", 3},
                                              {"Yoni", 4},
                                              {"Graha Maitri", 5},
                                              {"Gana", 6},
                                              {"Bhakoot", 7},
                                              {"Nadi", 8}}};

QString unnamed(const QString &name)
{
    return name.isEmpty() ? t(QStringLiteral("Unnamed")) : name;
}

QString chosenLine(const std::optional<Person> &person)
{
    if (!person)
        return dash();
    return unnamed(person->name) + QStringLiteral(" · ") + fmtDob(person->dob) + QLatin1Char(' ') +
           person->tob + QStringLiteral(" · ") + person->place.label;
}

// A person's summary under the score: name, Moon sign and nakshatra, the Manglik tag.
QWidget *summary(const JsonView &side)
{
    const auto &c = Theme::colors();
    auto *column = new Column(0);
    auto *name = makeLabel(side.text("name"), Theme::TextRole::Body);
    name->setFont(Theme::font(15, 800));
    name->setAlignment(Qt::AlignCenter);
    column->add(name);
    auto *signs = makeLabel(side.text("rashi") + QLatin1Char('\n') + side.text("nak"),
                            Theme::TextRole::Small);
    signs->setAlignment(Qt::AlignCenter);
    column->add(signs);
    column->addSpacing(4);
    const bool manglik = side.flag("manglik");
    column->add(new Tag(manglik ? t(QStringLiteral("Manglik")) : t(QStringLiteral("Not Manglik")),
                        manglik ? c.caution : c.good),
                Qt::AlignHCenter);
    return column;
}

QWidget *kootaRow(const QString &name, const JsonView &entry)
{
    const auto &c = Theme::colors();
    const auto maximum = MilanScreen::kootaMaximum(name);
    const auto points = entry.at(1).number();
    auto *column = new Column(3);
    auto *row = column->add(new Row);
    auto *label = row->add(makeLabel(t(name), Theme::TextRole::Body), 1);
    label->setFont(Theme::font(14, 700));
    const auto shownMax = maximum ? maximum : entry.at(0).number();
    row->add(makeLabel((points ? fmtNum(*points) : dash()) + QStringLiteral(" / ") +
                           (shownMax ? fmtNum(*shownMax) : dash()),
                       Theme::TextRole::BodyMedium));
    column->add(new ProgressRow(points.value_or(0) / maximum.value_or(1), c.accent));
    return column;
}

// A dosha present, lifted (with the rule that lifts it: the koota still scores 0), or none.
QWidget *doshaRow(const QString &name, const JsonView &m, const std::string &prefix)
{
    const auto &c = Theme::colors();
    if (m.flag(prefix + "_dosha"))
        return new KV(t(name), t(QStringLiteral("Present")), c.danger);
    if (!m.flag(prefix + "_cancelled"))
        return new KV(t(name), t(QStringLiteral("None")), c.good);
    // The reason comes in the engine's language: Hindi as sent, English through the catalog.
    const QString reason = m.text(prefix + "_cancel_reason");
    return new KV(t(name),
                  t(QStringLiteral("Cancelled")) +
                      (reason.isEmpty() ? QString() : QStringLiteral(" — ") + t(reason)),
                  c.accent);
}

} // namespace

MilanScreen::MilanScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _page(new CardsPage(this)),
      _pickerSlot(_page->add(new Column(0)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    connect(&context.people(), &People::changed, this, [this] { rebuild(); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

std::optional<double> MilanScreen::kootaMaximum(const QString &name)
{
    for (const auto &koota : kKootas)
        if (name == QLatin1String(koota.name))
            return koota.maximum;
    return std::nullopt;
}

QColor MilanScreen::totalColor(double total)
{
    const auto &c = Theme::colors();
    const double ratio = total / 36;
    if (ratio >= 0.5)
        return c.good;
    if (ratio >= 0.4)
        return c.caution;
    return c.danger;
}

void MilanScreen::choose(bool boy, const Person &person)
{
    (boy ? _boy : _girl) = person;
    rebuild();
}

void MilanScreen::match()
{
    if (!_boy || !_girl)
        return;
    ++_run;
    rebuild();
}

QCoro::Task<> MilanScreen::enterDetails(bool boy)
{
    QPointer self(this);
    // Only the store is touched once the screen may be gone: it outlives this screen.
    People &people = _context.people();
    auto pending = editPerson(people, this, boy ? _boy : _girl,
                              boy ? QStringLiteral("Boy") : QStringLiteral("Girl"));
    const auto person = co_await pending;
    if (!person)
        co_return;
    if (self)
        choose(boy, *person);
    // "Save" keeps the person with the saved charts: a new one is added, one chosen from
    // them (same id) is updated there too.
    co_await people.put(*person);
}

QWidget *MilanScreen::picker(bool boy)
{
    const auto &chosen = boy ? _boy : _girl;
    auto *panel = new PaddedPanel(std::nullopt, 0.2, 12, 12);
    panel->add(makeLabel(t(boy ? QStringLiteral("Boy") : QStringLiteral("Girl")).toUpper(),
                         Theme::TextRole::MediumLabel));
    panel->addSpacing(6);
    auto *line = panel->add(makeLabel(chosenLine(chosen), Theme::TextRole::Body));
    line->setFont(Theme::font(14, 700));
    panel->addSpacing(8);

    auto *chips = new FlowRow(8);
    const auto &people = _context.people().list();
    if (!people.empty()) {
        auto *fromCharts = chips->add(new ChoiceChip(t(QStringLiteral("From my charts"))));
        fromCharts->setCheckable(false);
        fromCharts->setLeadingIcon(Icon::People);
        fromCharts->setToolTip(t(QStringLiteral("From my charts")));
        connect(fromCharts, &ChoiceChip::clicked, this, [this, boy, fromCharts] {
            auto *menu = new HudMenu(fromCharts, 48);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const Person &person : _context.people().list())
                menu->addAction(unnamed(person.name) + QStringLiteral(" · ") + fmtDob(person.dob),
                                this, [this, boy, person] { choose(boy, person); });
            menu->popup(fromCharts->mapToGlobal(QPoint(0, fromCharts->height())));
        });
    }
    auto *details = chips->add(new ChoiceChip(t(QStringLiteral("New details"))));
    details->setCheckable(false);
    details->setLeadingIcon(Icon::Edit);
    connect(details, &ChoiceChip::clicked, this, [this, boy] { enterDetails(boy); });
    panel->add(chips);
    return panel;
}

void MilanScreen::rebuild()
{
    // The picker card is made afresh; the reading view stays, so a shown result is kept when
    // nothing about the pair changed.
    if (_pickers) {
        // A chip of the old card may be the sender of this change: let it finish first.
        _pickers->hide();
        _pickers->deleteLater();
    }
    auto *card = new SectionCard(t(QStringLiteral("Kundli Milan (matching)")), Icon::Heart);
    auto *inside = new Column(0);
    inside->add(makeLabel(
        t(QStringLiteral("Choose the two people — from your saved charts or new details.")),
        Theme::TextRole::Small));
    inside->addSpacing(12);
    auto *cols = new Cols(280, 10);
    cols->add(picker(true));
    cols->add(picker(false));
    inside->add(cols);
    inside->addSpacing(12);
    _match = makeButton(t(QStringLiteral("Match")), ButtonKind::Filled, Icon::Link);
    _match->setEnabled(_boy && _girl);
    connect(_match, &QPushButton::clicked, this, [this] { match(); });
    inside->add(_match, Qt::AlignLeft);
    card->add(inside);
    _pickers = _pickerSlot->add(card);

    if (_run == 0 || !_boy || !_girl)
        return;
    AstroService &service = _context.service();
    ReadingView::Loader load = [&service, boy = *_boy, girl = *_girl] {
        return service.milan(boy, girl);
    };
    ReadingView::Builder build = [](const JsonView &data) { return buildResult(data); };
    const QString key =
        QStringLiteral("milan") + QString::number(_run) + _boy->key() + _girl->key();
    if (!_view) {
        _view = _page->add(new ReadingView(load, build, key));
        return;
    }
    _view->rebuild(load, build, key);
}

QWidget *MilanScreen::buildResult(const JsonView &answer)
{
    const auto &c = Theme::colors();
    const JsonView m = answer["m"];
    const double total = m.number("total").value_or(0);
    const QColor color = totalColor(total);
    auto *column = new Column(14);

    auto *score = column->add(new PaddedPanel(color, 0.7, 16, 16));
    auto *pair = score->add(new Row);
    pair->add(summary(answer["a"]), 1);
    pair->add(new GlowIcon(Icon::Heart, 28, c.heart, c.heart, 10), 0, Qt::AlignVCenter);
    pair->add(summary(answer["b"]), 1);
    score->addSpacing(14);
    score->add(new GlowLabel(fmtNum(total) + QStringLiteral(" / 36"), glowText(color, 34)),
               Qt::AlignHCenter);
    auto *verdict = score->add(makeLabel(t(m.text("verdict")), Theme::TextRole::Body, color));
    verdict->setFont(Theme::font(16, 800));
    verdict->setAlignment(Qt::AlignCenter);
    score->addSpacing(8);
    score->add(new ProgressRow(total / 36, color));

    auto *kootas = new SectionCard(t(QStringLiteral("Ashtakoota — the 8 kootas")), Icon::List);
    auto *rows = new Column(8);
    const JsonView entries = m["kootas"];
    for (const std::string &name : entries.keys())
        rows->add(kootaRow(QString::fromStdString(name), entries[name]));
    kootas->add(rows);
    column->add(kootas);

    auto *doshas = new SectionCard(t(QStringLiteral("Doshas")), Icon::Warning);
    doshas->add(doshaRow(QStringLiteral("Nadi dosha"), m, "nadi"));
    doshas->add(doshaRow(QStringLiteral("Bhakoot dosha"), m, "bhakoot"));
    doshas->add(new KV(t(QStringLiteral("Manglik")), orDash(t(m.text("manglik_match")))));
    column->add(doshas);
    column->add(new Disclaimer(QStringLiteral(
        "Ashtakoota is indicative — a full match also reads both charts; consult a qualified "
        "astrologer.")));
    return column;
}
