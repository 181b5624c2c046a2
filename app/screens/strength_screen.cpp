#include "screens/strength_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/sideways_scroll.h"
#include "ui/view.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

StrengthScreen::StrengthScreen(AppContext &context, const Person &person, QWidget *parent)
    : ReportPage(
          "Ashtakavarga", person.name,
          [&service = context.service(), person] { return service.strength(person); },
          [](const JsonView &data) { return buildColumn(data["s"]); },
          QStringLiteral("strength|") + person.key(), kGuidanceDisclaimer, parent)
{
}

QWidget *StrengthScreen::buildColumn(const JsonView &s)
{
    auto *card = new SectionCard(t("Ashtakavarga"), Icon::Grid);
    const JsonView grid = s["ashtakavarga"];
    card->add(new SidewaysScroll(new AshtakavargaGrid(grid), nullptr));
    card->add(makeLabel(t("Points each planet receives in each sign from the seven planets and "
                          "the ascendant. The ascendant has no row of its own, so the total is "
                          "always 337. Signs with 28 or more are strong."),
                        Theme::TextRole::Small, Theme::colors().muted));
    return card;
}

AshtakavargaGrid::AshtakavargaGrid(const JsonView &grid, QWidget *parent)
    : QWidget(parent), _grid(new QGridLayout(this))
{
    const auto &c = Theme::colors();
    _grid->setContentsMargins(2, 0, 2, 0);
    _grid->setHorizontalSpacing(6);
    _grid->setVerticalSpacing(0);
    const int lagna = static_cast<int>(grid.number("lagna_i").value_or(-1));
    auto put = [this](const QString &text, int row, int col, Theme::TextRole role,
                      std::optional<QColor> color = {}) {
        auto *label = makeLabel(text, role, color, this);
        label->setWordWrap(false);
        label->setContentsMargins(0, 6, 0, 6);
        _grid->addWidget(label, row, col, col == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    };
    const auto signs = grid.list("signs");
    for (int sign = 0; sign < 12; ++sign) {
        const QString name = std::size_t(sign) < signs.size() ? signs[std::size_t(sign)].text()
                                                              : QString::number(sign + 1);
        put(name, 0, sign + 1, Theme::TextRole::MediumLabel,
            sign == lagna ? std::optional(c.accent) : std::nullopt);
    }
    put(t("Total"), 0, 13, Theme::TextRole::MediumLabel);
    int row = 1;
    for (const JsonView &planet : grid.list("rows")) {
        put(t(planet.text("planet")), row, 0, Theme::TextRole::BodyMedium);
        const auto bindus = planet.list("bindus");
        for (std::size_t sign = 0; sign < bindus.size() && sign < 12; ++sign)
            put(bindus[sign].text(), row, int(sign) + 1, Theme::TextRole::Body);
        put(planet.text("total"), row, 13, Theme::TextRole::BodyMedium, c.accent);
        ++row;
    }
    put(t("Sarva"), row, 0, Theme::TextRole::BodyMedium, c.accent);
    const auto sarva = grid.list("sarva");
    for (std::size_t sign = 0; sign < sarva.size() && sign < 12; ++sign) {
        const bool strong = sarva[sign].number().value_or(0) >= 28;
        put(sarva[sign].text(), row, int(sign) + 1, Theme::TextRole::BodyMedium,
            strong ? c.good : c.caution);
    }
    put(grid.text("sarva_total"), row, 13, Theme::TextRole::BodyMedium, c.accent);
}

QString AshtakavargaGrid::cell(int row, int column) const
{
    QLayoutItem *item = _grid->itemAtPosition(row, column);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

void AshtakavargaGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor line = Theme::withAlpha(Theme::colors().accent, 0.14);
    for (int row = 1; row < _grid->rowCount(); ++row) {
        const QRect cell = _grid->cellRect(row, 0);
        if (cell.isValid())
            p.fillRect(QRect(0, cell.top(), width(), 1), line);
    }
}
