#include "screens/dasha_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/highlight_row.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kIndent = 22;

// "Venus", or for a yogini "Siddha (Venus)".
QString lordText(const JsonView &period)
{
    const QString lord = t(period.text("lord"));
    const QString planet = period.text("planet");
    return planet.isEmpty() || planet == period.text("lord")
               ? lord
               : lord + QStringLiteral(" (") + t(planet) + QLatin1Char(')');
}

// The sub-periods of a period of the answer's "d" (antar = -1 for a first-level one); looks
// only, adding nothing missing on the way.
Json *branchPeriods(Json &d, int maha, int antar)
{
    auto periods = [](Json &period) -> Json * {
        const auto found = period.find("periods");
        return found != period.end() && found->is_array() ? &*found : nullptr;
    };
    Json *level = periods(d);
    if (!level || maha < 0 || std::size_t(maha) >= level->size())
        return nullptr;
    Json *at = &(*level)[std::size_t(maha)];
    if (antar >= 0) {
        level = periods(*at);
        if (!level || std::size_t(antar) >= level->size())
            return nullptr;
        at = &(*level)[std::size_t(antar)];
    }
    return periods(*at);
}

} // namespace

DashaRow::DashaRow(int level, const JsonView &period, bool openable, bool open, QWidget *parent)
    : QWidget(parent), _level(level), _current(period.flag("current")), _lord(period.text("lord"))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(level * kIndent, 0, 0, 0);
    row->setSpacing(4);
    auto *chevron =
        makeLabel(openable ? (open ? QStringLiteral("▾") : QStringLiteral("▸")) : QString(),
                  Theme::TextRole::BodyMedium, Theme::colors().accent, this);
    chevron->setFixedWidth(14);
    row->addWidget(chevron);
    const QString span = orDash(fmtDob(period.text("start"))) + QStringLiteral(" → ") +
                         orDash(fmtDob(period.text("end"))) + QStringLiteral(" · ") +
                         t("Age %1 y %2 m").arg(period.text("age_y"), period.text("age_m"));
    row->addWidget(new HighlightRow(lordText(period), span, _current,
                                    _current ? std::optional(Theme::colors().accent) : std::nullopt,
                                    this),
                   1);
    if (openable)
        setCursor(Qt::PointingHandCursor);
}

void DashaRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

DashaTree::DashaTree(AppContext &context, Person person, QString system, const JsonView &d,
                     QWidget *parent)
    : QWidget(parent), _context(context), _person(std::move(person)), _system(std::move(system)),
      _d(d.json()), _list(new Column(4))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
    // The answer opens the running branch: show it opened.
    const auto &mahas = _d["periods"];
    for (std::size_t i = 0; i < mahas.size(); ++i) {
        if (!mahas[i].contains("periods"))
            continue;
        _open.insert({int(i), -1});
        const auto &antars = mahas[i]["periods"];
        for (std::size_t j = 0; j < antars.size(); ++j)
            if (antars[j].contains("periods"))
                _open.insert({int(i), int(j)});
    }
    rebuild();
}

Json *DashaTree::periodsOf(int maha, int antar)
{
    return branchPeriods(_d, maha, antar);
}

QCoro::Task<> DashaTree::toggle(int maha, int antar)
{
    const std::pair key{maha, antar};
    if (_open.erase(key)) {
        rebuild();
        co_return;
    }
    if (!periodsOf(maha, antar)) {
        QPointer self(this);
        try {
            auto loading = _context.service().dasha(
                _person, _system, maha, antar >= 0 ? std::optional(antar) : std::nullopt);
            const Reading reading = co_await loading;
            if (!self)
                co_return;
            // The answer holds this branch opened: take the branch's periods from it.
            Json fetched = reading.data.value("d", Json::object());
            if (Json *branch = branchPeriods(fetched, maha, antar)) {
                Json got = std::move(*branch);
                Json &target = _d["periods"][std::size_t(maha)];
                if (antar < 0)
                    target["periods"] = std::move(got);
                else if (Json *antars = periodsOf(maha, -1);
                         antars && std::size_t(antar) < antars->size())
                    (*antars)[std::size_t(antar)]["periods"] = std::move(got);
            }
        } catch (const std::exception &) {
            if (self)
                showMessage(this, t("Could not open this period. Try again."));
            co_return;
        }
        if (!periodsOf(maha, antar))
            co_return;
    }
    _open.insert(key);
    rebuild();
}

void DashaTree::rebuild()
{
    for (DashaRow *row : _rows)
        row->deleteLater();
    _rows.clear();
    auto add = [this](int level, const Json &period, bool openable, bool open) {
        auto *row = _list->add(new DashaRow(level, JsonView(period), openable, open));
        _rows.push_back(row);
        return row;
    };
    const auto &mahas = _d["periods"];
    for (std::size_t i = 0; i < mahas.size(); ++i) {
        const int maha = int(i);
        const bool mahaOpen = _open.contains({maha, -1});
        auto *row = add(0, mahas[i], true, mahaOpen);
        connect(row, &DashaRow::tapped, this, [this, maha] { toggle(maha); });
        if (!mahaOpen || !mahas[i].contains("periods"))
            continue;
        const auto &antars = mahas[i]["periods"];
        for (std::size_t j = 0; j < antars.size(); ++j) {
            const int antar = int(j);
            const bool antarOpen = _open.contains({maha, antar});
            auto *sub = add(1, antars[j], true, antarOpen);
            connect(sub, &DashaRow::tapped, this, [this, maha, antar] { toggle(maha, antar); });
            if (!antarOpen || !antars[j].contains("periods"))
                continue;
            for (const auto &pratyantar : antars[j]["periods"])
                add(2, pratyantar, false, false);
        }
    }
}

DashaScreen::DashaScreen(AppContext &context, const Person &person, QWidget *parent)
    : QWidget(parent), _context(context), _person(person),
      _switch(new SegmentedButton({t("Vimshottari"), t("Yogini")}, 0))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageBar(person.name.isEmpty()
                                ? t("Dasha periods")
                                : t("Dasha periods") + QStringLiteral(" · ") + person.name,
                            this);
    layout->addWidget(bar);
    auto *page = new CardsPage;
    layout->addWidget(new HudBackground(page, this), 1);
    connect(bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(_switch);
    topRow->addStretch(1);
    page->add(top);
    const QString first = QStringLiteral("vimshottari");
    _view = page->add(new ReadingView(loader(first), builder(first), reloadKey(first)));
    page->add(new Disclaimer(QString::fromUtf8(
        "For guidance and reflection only — consult a qualified astrologer for important "
        "decisions.")));
    connect(_switch, &SegmentedButton::chosen, this, [this](int index) {
        showSystem(index == 1 ? QStringLiteral("yogini") : QStringLiteral("vimshottari"));
    });
}

DashaTree *DashaScreen::tree() const
{
    return _view->content() ? _view->content()->findChild<DashaTree *>() : nullptr;
}

void DashaScreen::showSystem(const QString &system)
{
    _view->rebuild(loader(system), builder(system), reloadKey(system));
}

ReadingView::Loader DashaScreen::loader(const QString &system) const
{
    return [&service = _context.service(), person = _person, system] {
        return service.dasha(person, system);
    };
}

QString DashaScreen::reloadKey(const QString &system) const
{
    return QStringLiteral("dasha|") + system + QLatin1Char('|') + _person.key();
}

ReadingView::Builder DashaScreen::builder(const QString &system) const
{
    return [&context = _context, person = _person, system](const JsonView &data) {
        const JsonView d = data["d"];
        auto *card = new SectionCard(
            system == u"yogini" ? t("Yogini dasha") : t("Vimshottari dasha"), Icon::Timer);
        const JsonView balance = d["balance"];
        const JsonView ymd = balance["ymd"];
        card->add(new KV(t("Balance at birth"),
                         t(balance.text("lord")) + QStringLiteral(" · ") +
                             t("%1 y %2 m %3 d").arg(ymd.text("y"), ymd.text("m"), ymd.text("d"))));
        card->add(new KV(t("Dasha year"), t("%1 days").arg(d.text("year_days"))));
        card->add(makeLabel(t("Tap a period to open its sub-periods."), Theme::TextRole::Small,
                            Theme::colors().muted));
        auto *tree = card->add(new DashaTree(context, person, system, d));
        tree->setContentsMargins(0, 8, 0, 0);
        return card;
    };
}
