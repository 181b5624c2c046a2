#include "screens/muhurta_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/field_frame.h"
#include "toolkit/flow_layout.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/city_combo.h"
#include "ui/city_list.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/guarded.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// From–to of a window on the card of `day`: one after midnight belongs to the night that
// closes the day, one that runs past midnight ends on the next day.
QString spanText(const JsonView &window, const QDate &day, const QString &dash)
{
    QString span = window.text("from") + dash + window.text("to");
    if (window.flag("after_midnight") && day.isValid())
        return t("night of %1/%2").arg(day.day()).arg(day.addDays(1).day()) + QLatin1Char(' ') +
               span;
    if (window.flag("next_day"))
        span += QLatin1Char(' ') + t("(next day)");
    return span;
}

QString windowText(const JsonView &window, const QDate &day)
{
    return t(window.text("name")) + QLatin1Char(' ') + spanText(window, day, QStringLiteral("–"));
}

QDate cardDay(const JsonView &row)
{
    return QDate::fromString(row.text("date"), Qt::ISODate);
}

QWidget *activityChips(const JsonView &answer, const MuhurtaInputs &inputs,
                       const MuhurtaHooks &hooks)
{
    auto *chips = new FlowRow(6);
    chips->setObjectName(QStringLiteral("activityChips"));
    for (const JsonView &activity : answer.list("activities")) {
        const QString key = activity.text("key");
        auto *chip = chips->add(
            new ChoiceChip(activity.text("icon") + QLatin1Char(' ') + t(activity.text("label")),
                           key == inputs.activity));
        chip->setProperty("activityKey", key);
        QObject::connect(chip, &ChoiceChip::clicked, chip,
                         [set = hooks.setActivity, key] { set(key); });
    }
    return chips;
}

} // namespace

QString muhurtaCity(const Place &panchangPlace, const std::optional<QString> &chosen)
{
    if (chosen)
        return *chosen;
    return panchangPlace.isCoordinates() ? QStringLiteral("Delhi") : panchangPlace.city;
}

QStringList goodHours(const JsonView &row)
{
    QStringList hours;
    const auto abhijit = row.list("abhijit");
    if (abhijit.size() == 2)
        hours << t("Abhijit") + QLatin1Char(' ') + abhijit[0].text() + QStringLiteral("–") +
                     abhijit[1].text();
    for (const JsonView &window : row.list("good_windows"))
        hours << windowText(window, cardDay(row));
    return hours;
}

QStringList avoidHours(const JsonView &row)
{
    QStringList hours;
    for (const JsonView &window : row.list("avoid"))
        hours << windowText(window, cardDay(row));
    return hours;
}

QString muhurtaWindow(const JsonView &row)
{
    QStringList parts;
    for (const JsonView &window : row.list("windows"))
        if (!window.text("from").isEmpty() && !window.text("to").isEmpty())
            // An edge within minutes of another boundary: almanacs may draw it a little
            // otherwise.
            parts << (window.number("near_boundary") ? QStringLiteral("≈ ") : QString()) +
                         spanText(window, cardDay(row), QStringLiteral(" – "));
    if (parts.isEmpty())
        return {};
    if (row.flag("all_day"))
        return t("Muhurta all day, outside the hours to avoid");
    return t("Muhurta") + QLatin1Char(' ') + parts.join(QStringLiteral(" · "));
}

QString nearBoundaryNote(const JsonView &row)
{
    QStringList notes;
    if (!row.list("near_boundary").empty())
        notes << t("A limb of this day changes within 2 minutes of sunrise: almanacs may name "
                   "the day by the limb before or after.");
    const auto windows = row.list("windows");
    if (std::any_of(windows.begin(), windows.end(),
                    [](const JsonView &w) { return w.number("near_boundary").has_value(); }))
        notes << t("≈ An edge of this window lies within 2 minutes of another boundary: "
                   "almanacs may draw it a little differently.");
    return notes.join(QLatin1Char(' '));
}

bool everyDayRuledOut(const JsonView &answer)
{
    const auto rows = answer.list("rows");
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const JsonView &row) {
        return !row.list("excluded_by").empty();
    });
}

QWidget *buildMuhurtaDay(const JsonView &row)
{
    const auto &c = Theme::colors();
    const QColor color = Theme::bandColor(row.text("color"));
    auto *panel = new HudPanel;
    panel->setObjectName(QStringLiteral("muhurtaDay"));
    panel->setLook(color, 0.25, Theme::shapes().compactCard);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    auto *top = new Row(0, panel);
    auto *title = top->add(
        makeLabel(shortWeekday(row.text("vara")) + QStringLiteral(", ") + fmtDob(row.text("date")),
                  Theme::TextRole::MediumTitle, c.onSurface),
        1);
    title->setFont(Theme::font(16, 800, 0.3));
    top->add(new GlowLabel(row.text("score"), glowText(color, 22)), 0, Qt::AlignVCenter);
    top->addSpacing(6);
    top->add(new Tag(t(row.text("band")), color), 0, Qt::AlignVCenter);
    layout->addWidget(top);

    layout->addSpacing(4);
    layout->addWidget(makeLabel(row.text("tithi") + QStringLiteral(" · ") + row.text("nakshatra") +
                                    QStringLiteral(" · ") + t("Yoga") + QLatin1Char(' ') +
                                    row.text("yoga"),
                                Theme::TextRole::Small, c.muted));
    if (const QString window = muhurtaWindow(row); !window.isEmpty()) {
        layout->addSpacing(4);
        auto *line = makeLabel(window, Theme::TextRole::SmallTitle, color);
        line->setObjectName(QStringLiteral("muhurtaWindow"));
        layout->addWidget(line);
    }
    if (const QString note = nearBoundaryNote(row); !note.isEmpty()) {
        layout->addSpacing(4);
        auto *line = makeLabel(note, Theme::TextRole::Small, c.caution);
        line->setObjectName(QStringLiteral("nearBoundary"));
        layout->addWidget(line);
    }

    // A rule that rules the day out reads as a warning, whatever its points; one that counts
    // against the day as a caution; the rest speak for it.
    QStringList stops;
    for (const JsonView &reason : row.list("excluded_by"))
        stops << reason.text();
    QStringList cautions;
    for (const JsonView &reason : row.list("cautions"))
        cautions << reason.text();
    const auto reasons = row.list("reasons");
    if (!reasons.empty()) {
        layout->addSpacing(6);
        auto *tags = new FlowRow(4, panel);
        for (const JsonView &reason : reasons) {
            const QString text = reason.text();
            tags->add(new Tag(t(text), stops.contains(text)      ? c.danger
                                       : cautions.contains(text) ? c.caution
                                                                 : c.good));
        }
        layout->addWidget(tags);
    }
    if (!stops.isEmpty()) {
        QStringList shown;
        for (const QString &stop : stops)
            shown << t(stop);
        layout->addSpacing(6);
        auto *ruledOut =
            makeLabel(t("Ruled out by") + QStringLiteral(": ") + shown.join(QStringLiteral(", ")),
                      Theme::TextRole::Small, c.danger);
        ruledOut->setObjectName(QStringLiteral("ruledOut"));
        layout->addWidget(ruledOut);
    }

    layout->addSpacing(8);
    auto *goodLine = makeLabel(t("Good hours") + QStringLiteral(": ") +
                                   goodHours(row).join(QStringLiteral(" · ")),
                               Theme::TextRole::Small, c.good);
    goodLine->setObjectName(QStringLiteral("goodHours"));
    layout->addWidget(goodLine);
    layout->addSpacing(2);
    auto *avoidLine =
        makeLabel(t("Avoid") + QStringLiteral(": ") + avoidHours(row).join(QStringLiteral(" · ")),
                  Theme::TextRole::Small, c.caution);
    avoidLine->setObjectName(QStringLiteral("avoidHours"));
    layout->addWidget(avoidLine);
    return panel;
}

QWidget *buildMuhurtaBody(const JsonView &answer, const MuhurtaInputs &inputs,
                          const MuhurtaHooks &hooks)
{
    const auto &c = Theme::colors();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("muhurtaBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *finder = new SectionCard(t("Find a good day"), Icon::Calendar);
    finder->add(makeLabel(t("What is it for?"), Theme::TextRole::SmallTitle));
    auto *gap6 = new QWidget;
    gap6->setFixedHeight(6);
    finder->add(gap6);
    finder->add(activityChips(answer, inputs, hooks));
    for (const JsonView &activity : answer.list("activities")) {
        if (activity.text("key") != inputs.activity)
            continue;
        auto *note = makeLabel(t(activity.text("note")), Theme::TextRole::Small, c.muted);
        note->setObjectName(QStringLiteral("activityNote"));
        note->setContentsMargins(0, 8, 0, 0);
        finder->add(note);
        break;
    }

    auto *controls = new QWidget;
    auto *flow = new FlowLayout(controls, 10, 8);
    flow->setContentsMargins(0, 12, 0, 0);
    auto *from = makeButton(t("From") + QLatin1Char(' ') + fmtDob(inputs.start),
                            ButtonKind::Outlined, Icon::Calendar, controls);
    from->setObjectName(QStringLiteral("startButton"));
    QObject::connect(from, &QPushButton::clicked, from,
                     [from, pick = hooks.pickStart] { pick(from); });
    flow->addWidget(from);
    QStringList spans;
    int selected = -1;
    for (int i = 0; i < int(std::size(MuhurtaScreen::kSpans)); ++i) {
        spans << QString::number(MuhurtaScreen::kSpans[i]) + QLatin1Char(' ') + t("days");
        if (MuhurtaScreen::kSpans[i] == inputs.days)
            selected = i;
    }
    auto *span = new SegmentedButton(spans, selected, controls);
    span->setObjectName(QStringLiteral("spanButton"));
    QObject::connect(span, &SegmentedButton::chosen, span,
                     [set = hooks.setDays](int index) { set(MuhurtaScreen::kSpans[index]); });
    flow->addWidget(span);
    flow->addWidget(makeCityCombo(inputs.city, hooks.setCity));
    finder->add(controls);
    layout->addWidget(finder);

    const auto rows = answer.list("rows");
    layout->addSpacing(14);
    // When no day passes, the heading says so rather than ranking days that all fail.
    auto *heading = makeLabel(everyDayRuledOut(answer)
                                  ? t("No good day: all %1 days are ruled out").arg(rows.size())
                                  : t("Best days first") + QStringLiteral(" · ") +
                                        QString::number(rows.size()) + QLatin1Char(' ') + t("days"),
                              Theme::TextRole::SmallTitle);
    heading->setObjectName(QStringLiteral("muhurtaHeading"));
    layout->addWidget(heading);
    if (const QString zone = answer.text("zone"); !zone.isEmpty()) {
        layout->addSpacing(2);
        auto *times = makeLabel(t("Times in %1").arg(zone), Theme::TextRole::Small, c.muted);
        times->setObjectName(QStringLiteral("muhurtaZone"));
        layout->addWidget(times);
    }
    layout->addSpacing(8);

    const std::size_t shown = inputs.showAll
                                  ? rows.size()
                                  : std::min(rows.size(), std::size_t(MuhurtaScreen::kFirstRows));
    for (std::size_t i = 0; i < shown; ++i) {
        layout->addWidget(buildMuhurtaDay(rows[i]));
        layout->addSpacing(10);
    }
    if (!inputs.showAll && rows.size() > std::size_t(MuhurtaScreen::kFirstRows)) {
        auto *more = makeButton(t("Show all") + QStringLiteral(" (") +
                                    QString::number(rows.size()) + QLatin1Char(')'),
                                ButtonKind::Text);
        more->setObjectName(QStringLiteral("showAll"));
        QObject::connect(more, &QPushButton::clicked, more, [show = hooks.showAll] { show(); });
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
    return body;
}

MuhurtaScreen::MuhurtaScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _bar(new PageBar(t("Muhurta (Auspicious Timing)"), this))
{
    setObjectName(QStringLiteral("muhurtaScreen"));
    _inputs.start = isoDay();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    auto *page = new CardsPage;
    layout->addWidget(new HudBackground(page, this), 1);
    connect(_bar, &PageBar::back, this, [this] { close(); });

    reload();
    page->add(_view);
    page->add(new Disclaimer(QStringLiteral(
        "Muhurta is a classical guide — for important events, confirm with a qualified "
        "astrologer.")));

    connect(&context.people(), &People::changed, this, [this] { reload(); });
    // The server's full list can arrive after the page opened: the picker offers it then.
    connect(&cities(), &CityList::changed, this, [this] { reload(); });
    connect(&langNotifier(), &LangNotifier::changed, this,
            [this] { _bar->setTitle(t("Muhurta (Auspicious Timing)")); });
}

void MuhurtaScreen::reload()
{
    _inputs.city = muhurtaCity(_context.people().panchangPlace(), _cityOverride);
    AstroService *service = &_context.service();
    const MuhurtaInputs inputs = _inputs;
    const MuhurtaHooks hooks{
        .setActivity = guarded(this, &MuhurtaScreen::setActivity),
        .pickStart = guarded(this, [](MuhurtaScreen *screen, QWidget *) { screen->chooseStart(); }),
        .setDays = guarded(this, &MuhurtaScreen::setDays),
        .setCity = guarded(this, &MuhurtaScreen::setCity),
        .showAll = guarded(this, &MuhurtaScreen::showAll),
    };
    ReadingView::Loader load = [service, inputs] {
        return service->muhurta(inputs.activity, inputs.start, inputs.days, inputs.city);
    };
    ReadingView::Builder build = [inputs, hooks](const JsonView &answer) {
        return buildMuhurtaBody(answer, inputs, hooks);
    };
    const QString key = inputs.activity + QLatin1Char('|') + inputs.start + QLatin1Char('|') +
                        QString::number(inputs.days) + QLatin1Char('|') + inputs.city;
    if (_view)
        _view->rebuild(std::move(load), std::move(build), key);
    else
        _view = new ReadingView(std::move(load), std::move(build), key);
}

void MuhurtaScreen::setActivity(const QString &key)
{
    _inputs.activity = key;
    reload();
}

void MuhurtaScreen::setStart(const QString &date)
{
    _inputs.start = date;
    reload();
}

void MuhurtaScreen::setDays(int days)
{
    _inputs.days = days;
    reload();
}

void MuhurtaScreen::setCity(const QString &city)
{
    _cityOverride = city;
    reload();
}

void MuhurtaScreen::showAll()
{
    _inputs.showAll = true; // stays for the life of the page
    reload();
}

QCoro::Task<> MuhurtaScreen::chooseStart()
{
    QPointer self(this);
    auto pending = chooseDay(this, _inputs.start);
    const auto chosen = co_await pending;
    if (self && chosen)
        setStart(*chosen);
}

void MuhurtaScreen::close()
{
    Navigator::closePage(this);
}
