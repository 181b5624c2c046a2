#include "screens/birth_time_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/birth_time_strip.h"
#include "ui/common.h"
#include "ui/format.h"
#include "ui/padded_panel.h"
#include "ui/view.h"

#include <QLabel>
#include <cmath>

namespace {

// Dasha lords come as the planets' English names, the rest already in the language.
QString valueText(const QString &key, const QString &value)
{
    if (key == u"mahadasha" || key == u"antardasha")
        return t(value);
    return value;
}

} // namespace

BirthTimeScreen::BirthTimeScreen(AppContext &context, const Person &person, QWidget *parent)
    : ReportPage(
          "Birth time", person.name,
          [&service = context.service(), person] { return service.kundli(person); },
          [](const JsonView &data) { return buildColumn(data["k"]["birth_time"]); },
          person.key(), kGuidanceDisclaimer, parent)
{
}

QString BirthTimeScreen::valueLabel(const QString &key)
{
    static const std::pair<const char *, const char *> kLabels[] = {
        {"lagna", "Lagna (ascendant)"},
        {"navamsa_lagna", "Navamsa lagna"},
        {"moon_sign", "Moon sign (Rashi)"},
        {"nakshatra", "Nakshatra"},
        {"pada", "Pada"},
        {"mahadasha", "Mahadasha"},
        {"antardasha", "Antardasha"},
    };
    for (const auto &[k, label] : kLabels)
        if (key == QLatin1String(k))
            return t(QString::fromLatin1(label));
    return key;
}

QWidget *BirthTimeScreen::buildColumn(const JsonView &birthTime)
{
    const auto &c = Theme::colors();
    auto *column = new Column(14);
    if (!birthTime.isObject()) {
        column->add(new Notice(Icon::Timer,
                               t(QStringLiteral("Add the time and place of birth to see how "
                                                "sure this chart is of them."))));
        return column;
    }
    const QString born = birthTime.text("born_at");
    const bool sensitive = birthTime.flag("sensitive");

    auto *head = column->add(new PaddedPanel(sensitive ? std::optional(c.caution) : std::nullopt,
                                             0.3, 12, 12, 6));
    head->add(makeLabel(BirthTimeStrip::holdsText(birthTime), Theme::TextRole::SmallTitle,
                        sensitive ? c.caution : c.accent));
    head->add(makeLabel(
        t(QStringLiteral("Families often know a birth time only to the nearest quarter hour. A "
                         "value is marked when it changes within 5 minutes of the time given; "
                         "almanacs with another ayanamsa or sunrise rule may differ there too.")),
        Theme::TextRole::Body));

    auto *values = column->add(new SectionCard(t(QStringLiteral("How long each value holds")),
                                               Icon::Timer));
    for (const JsonView &value : birthTime.list("values")) {
        const QString key = value.text("key");
        const bool marked = value.flag("sensitive");
        const QString from = value["before"].isObject()
                                 ? BirthTimeStrip::shownAt(value["before"].text("at"), born)
                                 : QStringLiteral("…");
        const QString to = value["after"].isObject()
                               ? BirthTimeStrip::shownAt(value["after"].text("at"), born)
                               : QStringLiteral("…");
        values->add(new KV(valueLabel(key),
                           valueText(key, value.text("value")) + QStringLiteral(" · ") + from +
                               QStringLiteral(" – ") + to,
                           marked ? std::optional(c.caution) : std::nullopt));
    }

    const int span = int(birthTime.number("span_minutes").value_or(120));
    auto *changes = column->add(new SectionCard(
        t(QStringLiteral("What changes within %1 hours of the birth time"))
            .arg(fmtNum(span / 60.0, span % 60 ? 1 : 0)),
        Icon::Repeat));
    const auto list = birthTime.list("changes");
    if (list.empty())
        changes->add(makeLabel(t(QStringLiteral("Nothing changes in this span.")),
                               Theme::TextRole::Body));
    for (const JsonView &change : list) {
        const QString key = change.text("key");
        const QString what = key == u"planet_sign"
                                 ? t(change.text("planet"))
                                 : valueLabel(key);
        const double minutes = change.number("minutes").value_or(0);
        // Changes before the birth time read dimmer than those after it.
        changes->add(new KV(BirthTimeStrip::shownAt(change.text("at"), born),
                            what + QStringLiteral(": ") + valueText(key, change.text("from")) +
                                QStringLiteral(" → ") + valueText(key, change.text("to")),
                            std::abs(minutes) <= 5 ? std::optional(c.caution) : std::nullopt));
    }
    return column;
}
