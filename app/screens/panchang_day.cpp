#include "screens/panchang_day.h"

#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/panchang_calendar.h"
#include "screens/panchang_timeline.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/highlight_row.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QDate>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kGap = 14;
constexpr int kColumnWidth = 300;

QWidget *divider()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *line = new QWidget(box);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::colors().line);
    line->setPalette(palette);
    layout->addWidget(line);
    return box;
}

} // namespace

QString panchangSpan(const JsonView &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const JsonView &item : value.list())
            parts << item.text();
        return parts.join(QStringLiteral(" – "));
    }
    if (value.isNull())
        return QStringLiteral("—");
    return value.text();
}

QString factorLabel(const QString &kind)
{
    static const std::array<std::pair<const char *, const char *>, 8> labels{{
        {"chog", "Choghadiya"},
        {"hora", "Hora"},
        {"nak", "Nakshatra"},
        {"kaal", "Rahu Kaal / Yamaganda"},
        {"rikta", "Rikta tithi"},
        {"abhijit", "Abhijit Muhurat"},
        {"dur", "Dur Muhurtam"},
        {"varjya", "Varjyam"},
    }};
    for (const auto &[key, label] : labels)
        if (kind == QLatin1String(key))
            return QString::fromLatin1(label);
    return kind;
}

QColor panchangBand(const QString &word)
{
    // This screen knows four words; the wider reading bands ("emerald", "lime") are gold here.
    static const QStringList known{QStringLiteral("green"), QStringLiteral("amber"),
                                   QStringLiteral("orange"), QStringLiteral("red")};
    return known.contains(word) ? Theme::bandColor(word) : Theme::colors().accent;
}

QString fromTo(const JsonView &item)
{
    return item.text("from") + QStringLiteral(" – ") + item.text("to");
}

QWidget *buildRightNow(const JsonView &muhurta, const JsonView &next)
{
    const auto &c = Theme::colors();
    const QColor band = panchangBand(muhurta.text("band"));
    auto *panel = new HudPanel;
    panel->setObjectName(QStringLiteral("rightNow"));
    panel->setLook(band, 0.7, Theme::shapes().card);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(makeLabel(t("Right now").toUpper(), Theme::TextRole::MediumLabel));
    layout->addSpacing(4);
    layout->addWidget(new GlowLabel(t(muhurta.text("verdict")), glowText(band, 26), panel), 0,
                      Qt::AlignLeft);
    // A saved copy can outlive its verdict: say the moment it was judged for, and when it
    // has run out, say so rather than let it read as current.
    const QString at = muhurta.text("at");
    const QString until = muhurta.text("until");
    if (!at.isEmpty() && !until.isEmpty()) {
        const auto ends = muhurta.number("until_ts");
        const bool over = ends && Clock::nowUtc().toSecsSinceEpoch() >= qint64(*ends);
        auto *when = makeLabel(over ? t("Judged for %1; it held until %2.").arg(at, until)
                                    : t("As of %1, holds until %2").arg(at, until),
                               Theme::TextRole::Small, over ? c.caution : c.muted);
        when->setObjectName(QStringLiteral("verdictTime"));
        layout->addSpacing(2);
        layout->addWidget(when);
    }
    // The almanac day runs from sunrise to sunrise: after midnight and before sunrise the
    // moment belongs to the day before, and the panel says so.
    const QDate judged = QDate::fromString(muhurta.text("day"), Qt::ISODate);
    if (judged.isValid()) {
        auto *day = makeLabel(t("Almanac day of %1, from sunrise to sunrise")
                                  .arg(weekdayAbbreviation(judged) + QStringLiteral(", ") +
                                       fmtDob(muhurta.text("day"))),
                              Theme::TextRole::Small, c.muted);
        day->setObjectName(QStringLiteral("verdictDay"));
        layout->addSpacing(2);
        layout->addWidget(day);
    }
    layout->addSpacing(8);
    auto *tags = new FlowRow(6, panel);
    // Choghadiya, hora lords and Kaal names come in English whatever the language; the
    // catalog gives them in the interface's.
    // A factor whose value is its own name (Dur Muhurtam, Abhijit) shows the name once.
    for (const JsonView &factor : muhurta.list("factors")) {
        const QString kind = factorLabel(factor.text("kind"));
        const QString label = t(kind);
        const QString value = t(factor.text("val"));
        const bool sameName = factor.text("val") == kind || value == label;
        tags->add(new Tag(sameName ? label : label + QStringLiteral(": ") + value,
                          factor.flag("good") ? Theme::colors().good : Theme::colors().danger));
    }
    layout->addWidget(tags);
    const auto windows = next.list();
    if (!windows.empty()) {
        layout->addSpacing(12);
        layout->addWidget(makeLabel(t("Next good windows"), Theme::TextRole::SmallTitle));
        layout->addSpacing(4);
        for (const JsonView &window : windows)
            layout->addWidget(makeLabel(QStringLiteral("• ") + fromTo(window) +
                                            QStringLiteral("  ·  ") + t(window.text("verdict")) +
                                            QStringLiteral("  ·  ") + t("Hora") +
                                            QStringLiteral(": ") + t(window.text("lord")),
                                        Theme::TextRole::Body, c.onSurface));
    }
    return panel;
}

QWidget *buildChoghadiya(const JsonView &items)
{
    auto *box = new Column(3);
    for (const JsonView &item : items.list())
        box->add(
            new HighlightRow(t(item.text("name")), fromTo(item), item.flag("current"),
                             item.flag("good") ? Theme::colors().good : Theme::colors().danger));
    return box;
}

QWidget *buildHora(const JsonView &items)
{
    auto *box = new Column(3);
    for (const JsonView &item : items.list()) {
        const QString mark =
            item.text("phase") == "night" ? QStringLiteral("☾") : QStringLiteral("☀");
        // no-break spaces: a narrow column wraps the name, never the mark away from it
        box->add(new HighlightRow(mark + QStringLiteral("\u00A0\u00A0") + t(item.text("lord")),
                                  fromTo(item), item.flag("current")));
    }
    return box;
}

QWidget *buildPanchangDay(const JsonView &answer, const PanchangHooks &hooks)
{
    const JsonView p = answer["p"];
    auto *body = new Column;
    body->setObjectName(QStringLiteral("panchangDay"));

    // Where the Sun does not rise or set, every time below hangs on stand-in hours: say so
    // first. The note comes in the engine's language; English goes through the catalog.
    if (const QString note = p.text("note"); !note.isEmpty()) {
        auto *notice = body->add(new Notice(Icon::Sun, t(note)));
        notice->setObjectName(QStringLiteral("dayNote"));
        body->addSpacing(kGap);
    }

    if (p["muhurta"].isObject()) {
        body->add(buildRightNow(p["muhurta"], p["muhurta_next"]));
        body->addSpacing(kGap);
    }
    if (hooks.verdictUntil) {
        const auto until = p["muhurta"].number("until_ts");
        hooks.verdictUntil(until ? std::optional<qint64>(qint64(*until)) : std::nullopt);
    }

    auto *limbs = new Cols(kColumnWidth, kGap);
    limbs->setMasonry(true);
    auto *five = limbs->add(new SectionCard(t("Panchang (5 limbs)"), Icon::Moon));
    five->add(new KV(t("Vara (weekday)"), orDash(t(p.text("vara")))));
    // A limb that began or ends within minutes of sunrise is amber: another almanac may name
    // the day by the limb before or after it.
    QStringList nearSunrise;
    for (const JsonView &near : p.list("near_boundary"))
        nearSunrise << near.text("limb");
    auto limb = [&](const char *label, const char *key) {
        const bool near = nearSunrise.contains(QLatin1String(key));
        auto *row = new KV(t(label), orDash(p.text(key)),
                           near ? std::optional(Theme::colors().caution) : std::nullopt);
        if (near)
            row->setObjectName(QStringLiteral("nearBoundary"));
        return row;
    };
    five->add(limb("Tithi", "tithi"));
    five->add(limb("Nakshatra", "nakshatra"));
    five->add(limb("Yoga", "yoga"));
    five->add(limb("Karana", "karana"));
    if (!nearSunrise.isEmpty())
        five->add(makeLabel(t("Amber limbs change within 2 minutes of sunrise: almanacs with "
                              "another sunrise rule or ayanamsa may name the day by the limb "
                              "before or after."),
                            Theme::TextRole::Small, Theme::colors().caution));
    if (const JsonView now = p["nak_now"]; now.isObject()) {
        five->add(divider());
        five->add(new KV(t("Running Nakshatra"),
                         now.text("name") + QStringLiteral(" (") + t("pada") + QLatin1Char(' ') +
                             now.text("pada") + QStringLiteral(")\n") + now.text("start") +
                             QStringLiteral(" → ") + now.text("end") + QLatin1Char('\n') +
                             t("Next") + QStringLiteral(": ") + now.text("next")));
    }

    auto *timings = limbs->add(new SectionCard(t("Sun · Moon · Timings"), Icon::Sun));
    timings->add(new KV(t("Sunrise"), orDash(p.text("sunrise"))));
    timings->add(new KV(t("Sunset"), orDash(p.text("sunset"))));
    timings->add(new KV(t("Moon sign"), orDash(p.text("moon_sign"))));
    timings->add(new KV(t("Sun sign"), orDash(p.text("sun_sign"))));
    QStringList festivals;
    for (const JsonView &festival : p.list("festivals"))
        festivals << festival.text();
    if (!festivals.isEmpty())
        timings->add(
            new KV(t("Festivals"), festivals.join(QStringLiteral(", ")), Theme::colors().accent));

    auto *auspicious = limbs->add(new SectionCard(t("Auspicious"), Icon::Check));
    // Wednesday's Abhijit is its Dur Muhurtam: the server sends none.
    if (p["abhijit"].isNull())
        auspicious->add(new KV(t("Abhijit Muhurat"), t("None on Wednesday (Dur Muhurtam)"),
                               Theme::colors().muted));
    else
        auspicious->add(
            new KV(t("Abhijit Muhurat"), panchangSpan(p["abhijit"]), Theme::colors().good));
    auspicious->add(new KV(t("Pradosh Kaal"), panchangSpan(p["pradosh"])));

    auto *inauspicious = limbs->add(new SectionCard(t("Inauspicious periods"), Icon::Close));
    inauspicious->add(new KV(t("Rahu Kaal"), panchangSpan(p["rahu_kaal"]), Theme::colors().danger));
    inauspicious->add(new KV(t("Yamaganda"), panchangSpan(p["yamaganda"]), Theme::colors().danger));
    inauspicious->add(
        new KV(t("Dur Muhurtam"), panchangSpan(p["dur_muhurtam"]), Theme::colors().caution));
    if (!p["varjyam"].isNull())
        inauspicious->add(
            new KV(t("Varjyam"), panchangSpan(p["varjyam"]), Theme::colors().caution));
    inauspicious->add(new KV(t("Gulika Kaal"), panchangSpan(p["gulika"])));
    body->add(limbs);

    body->addSpacing(kGap);
    auto *day = new SectionCard(t("Through the day"), Icon::Clock);
    day->add(buildTimeline(p["muhurta_slots"], hooks.openSlot));
    body->add(day);

    body->addSpacing(kGap);
    auto *periods = new Cols(kColumnWidth, kGap);
    periods->setMasonry(true);
    periods->add(new SectionCard(t("Day Choghadiya"), Icon::Sun))
        ->add(buildChoghadiya(p["choghadiya"]));
    periods->add(new SectionCard(t("Night Choghadiya"), Icon::Moon))
        ->add(buildChoghadiya(p["choghadiya_night"]));
    periods->add(new SectionCard(t("Hora (Planetary Hours)"), Icon::Clock))
        ->add(buildHora(p["horas"]));
    auto *lagna =
        periods->add(new SectionCard(t("Lagna (rising sign) through the day"), Icon::Stars));
    auto *lagnaRows = new Column(3);
    for (const JsonView &item : p.list("lagna_tl"))
        lagnaRows->add(new HighlightRow(item.text("sign"), fromTo(item), item.flag("current")));
    lagna->add(lagnaRows);
    body->add(periods);

    if (answer["cal"].isObject()) {
        body->addSpacing(kGap);
        body->add(buildPanchangCalendar(answer["cal"], hooks.go));
    }

    // The footer names the zone every time above is in: the place's own.
    if (const QString zone = p.text("zone"); !zone.isEmpty()) {
        auto *times =
            makeLabel(t("Times in %1").arg(zone), Theme::TextRole::Small, Theme::colors().muted);
        times->setObjectName(QStringLiteral("panchangZone"));
        times->setAlignment(Qt::AlignHCenter);
        body->add(times);
    }
    body->add(new Disclaimer(QStringLiteral(
        "Calculated with the Swiss Ephemeris (Lahiri ayanamsa) for the chosen place.")));
    return body;
}
