#include "screens/remedies_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/format.h"
#include "ui/hud.h"
#include "ui/padded_panel.h"
#include "ui/view.h"

#include <QLabel>

RemediesScreen::RemediesScreen(AppContext &context, const Person &person, QWidget *parent)
    : ReportPage(
          "Remedies (Upaya)", person.name,
          [&service = context.service(), person] { return service.remedies(person); },
          [](const JsonView &data) { return buildColumn(data["r"]); }, person.key(),
          kGuidanceDisclaimer, parent)
{
}

QString RemediesScreen::sourceText(const JsonView &r)
{
    const JsonView chart = r["chart"];
    if (r.flag("from_chart") && chart.isObject())
        return t(QStringLiteral("From your birth chart")) + QStringLiteral(": ") +
               t(QStringLiteral("Lagna")) + QLatin1Char(' ') + orDash(chart.text("lagna")) +
               QStringLiteral(" · ") + t(QStringLiteral("Moon sign")) + QLatin1Char(' ') +
               orDash(chart.text("moon_sign"));
    return t(QStringLiteral(
        "From your date of birth (add the time and a listed city for chart-exact remedies)."));
}

QWidget *RemediesScreen::buildColumn(const JsonView &r)
{
    const auto &c = Theme::colors();
    auto *column = new Column(14);

    auto *source = column->add(new PaddedPanel(std::nullopt, 0.3, 12, 12));
    source->add(makeLabel(sourceText(r), Theme::TextRole::BodyMedium));

    const auto cards = r.list("cards");
    if (!cards.empty()) {
        auto *cols = new Cols(320, 12);
        for (const JsonView &card : cards)
            cols->add(remedyCard(card));
        column->add(cols);
    }

    auto *safe = new SectionCard(t(QStringLiteral("Safe remedies for everyone")), Icon::Hand);
    QStringList items;
    for (const JsonView &item : r.list("universal"))
        items << QStringLiteral("• ") + item.text();
    safe->add(new Paras(items));
    column->add(safe);

    auto *caution = column->add(new PaddedPanel(c.caution, 0.2, 12, 12));
    caution->add(makeLabel(
        t(QStringLiteral("Gemstones: wear one only after a qualified astrologer confirms it for "
                         "your chart. Mantras, donations, colours and fasting are always safe.")),
        Theme::TextRole::Body));
    return column;
}

QWidget *remedyCard(const JsonView &card)
{
    const auto &c = Theme::colors();
    auto *panel = new PaddedPanel(std::nullopt, 0.35, 12, 14, 6);
    panel->add(new GlowLabel(orDash(t(card.text("planet"))), glowText(c.accent, 20)));
    panel->add(makeLabel(card.text("reason"), Theme::TextRole::Small));
    panel->add(new Divider);
    struct Row
    {
        const char *key;
        const char *field;
        bool translated;
    };
    static constexpr Row kRows[] = {
        {"Mantra", "mantra", false}, {"Gemstone", "gem", false},
        {"Metal", "metal", false},   {"Rudraksha", "rudraksha", false},
        {"Colour", "colour", false}, {"Deity", "deity", false},
        {"Day", "day", true},        {"Donation", "donation", false},
    };
    for (const Row &row : kRows) {
        const QString value = card.text(row.field);
        panel->add(new KV(t(QString::fromLatin1(row.key)),
                          orDash(row.translated ? t(value) : value),
                          row.field == std::string_view("mantra") ? std::optional<QColor>(c.accent)
                                                                  : std::nullopt));
    }
    return panel;
}
