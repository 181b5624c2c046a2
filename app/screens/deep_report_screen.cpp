#include "screens/deep_report_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/remedies_screen.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/format.h"
#include "ui/hud.h"
#include "ui/padded_panel.h"
#include "ui/pdf_button.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<const char *, 4> kAreas = {"Health", "Wealth", "Relationship", "Spirituality"};
constexpr int kCellWidth = 56;
constexpr int kCellHeight = 44;

QWidget *scorecard(const JsonView &mem)
{
    const auto &c = Theme::colors();
    const auto total = mem.number("total");
    const QColor color = DeepReportScreen::scoreColor(total);
    auto *panel = new PaddedPanel(color, 0.7, 16, 16);
    panel->add(
        makeLabel(t(QStringLiteral("Destiny scorecard")).toUpper(), Theme::TextRole::MediumLabel));
    panel->addSpacing(4);

    auto *totalRow = panel->add(new Row);
    totalRow->add(new GlowLabel(fmtNum(total.value_or(0)), glowText(color, 34)), 0,
                  Qt::AlignBottom);
    totalRow->add(makeLabel(QStringLiteral(" / 40"), Theme::TextRole::Small), 0, Qt::AlignBottom);
    totalRow->addSpacing(12);
    auto *band = totalRow->add(makeLabel(t(mem.text("band")), Theme::TextRole::Body, color), 1,
                               Qt::AlignBottom);
    band->setFont(Theme::font(18, 800));
    panel->add(makeLabel(t(mem.text("note")), Theme::TextRole::Body));
    panel->addSpacing(10);

    const JsonView overall = mem["overall"];
    for (const char *area : kAreas) {
        const auto value = overall.number(area);
        auto *row = panel->add(new Row);
        row->add(makeLabel(t(QString::fromLatin1(area)), Theme::TextRole::BodyMedium), 1);
        row->add(makeLabel((value ? fmtNum(*value) : dash()) + QStringLiteral(" / 10"),
                           Theme::TextRole::BodyMedium));
        panel->addSpacing(3);
        panel->add(new ProgressRow(value ? *value / 10 : 0.0, c.accent));
        panel->addSpacing(8);
    }
    const QString schools = DeepReportScreen::schoolsLine(mem["disc"]);
    if (!schools.isEmpty())
        panel->add(makeLabel(schools, Theme::TextRole::Small));
    return panel;
}

QWidget *snapshot(const JsonView &chart)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Birth chart snapshot")), Icon::Grid);
    card->add(new KV(t(QStringLiteral("Lagna (ascendant)")), orDash(chart.text("lagna"))));
    card->add(new KV(t(QStringLiteral("Moon sign")), orDash(chart.text("moon_sign"))));
    card->add(new KV(t(QStringLiteral("Nakshatra")), orDash(chart.text("nakshatra"))));
    card->add(new KV(t(QStringLiteral("Nadi")), orDash(chart.text("nadi")) + QStringLiteral(" · ") +
                                                    orDash(t(chart.text("dosha")))));
    card->add(new KV(t(QStringLiteral("Mahadasha")), orDash(t(chart.text("mahadasha")))));
    card->add(new KV(t(QStringLiteral("Atmakaraka (soul's karaka)")),
                     orDash(t(chart.text("atmakaraka")))));
    const auto yogas = chart.list("yogas");
    if (!yogas.empty()) {
        QStringList names;
        for (const JsonView &yoga : yogas)
            names << yoga.text();
        card->add(new KV(t(QStringLiteral("Yogas")), names.join(QStringLiteral(", ")), c.good));
    }
    auto *tags = new FlowRow(6);
    for (const auto &[flag, label] :
         {std::pair{"manglik", "Manglik"}, std::pair{"sade_sati", "Sade Sati running"},
          std::pair{"kaal_sarp", "Kaal Sarp dosha"}})
        if (chart.flag(flag))
            tags->add(new Tag(t(QString::fromLatin1(label)), c.caution));
    tags->setContentsMargins(0, 6, 0, 0);
    card->add(tags);
    return card;
}

QWidget *numerologyCard(const JsonView &num)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Numerology")), Icon::Hash);
    auto numberLine = [&num](const char *number, const char *meaning) {
        return orDash(num.text(number)) + QStringLiteral(" · ") + t(num[meaning].text("title"));
    };
    card->add(new KV(t(QStringLiteral("Mulank (driver)")), numberLine("driver", "m_dr"), c.accent));
    card->add(new KV(t(QStringLiteral("Bhagyank (conductor)")), numberLine("conductor", "m_cn"),
                     c.accent));
    for (const auto &[field, label] :
         {std::pair{"expression", "Expression"}, std::pair{"soul", "Soul urge"},
          std::pair{"personality", "Personality"}})
        if (num.has(field))
            card->add(new KV(t(QString::fromLatin1(label)), num.text(field)));
    auto *grid = new Column(6);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->add(makeLabel(t(QStringLiteral("Lo Shu grid")), Theme::TextRole::SmallTitle));
    grid->add(new LoShuGrid(num["grid"]), Qt::AlignLeft);
    const JsonView lucky = num["lucky"];
    if (lucky.isObject()) {
        grid->addSpacing(2);
        grid->add(makeLabel(t(QStringLiteral("Lucky")) + QStringLiteral(": ") +
                                orDash(lucky.text("color")) + QStringLiteral(" · ") +
                                orDash(t(lucky.text("day"))) + QStringLiteral(" · ") +
                                orDash(lucky.text("gem")),
                            Theme::TextRole::Small));
    }
    card->add(grid);
    return card;
}

// One period of the timeline in its band colour; the running one outlined in the accent.
class DashaBox : public QWidget
{
public:
    DashaBox(const JsonView &period, QWidget *parent = nullptr)
        : QWidget(parent), _band(Theme::bandColor(period.text("color"))),
          _current(period.flag("current"))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        auto *lord = makeLabel(orDash(t(period.text("lord"))), Theme::TextRole::BodyMedium);
        lord->setFont(Theme::font(14, 700));
        lord->setFixedWidth(84);
        row->addWidget(lord);
        row->addWidget(makeLabel(orDash(period.text("from")) + QStringLiteral(" → ") +
                                     orDash(period.text("to")),
                                 Theme::TextRole::Body),
                       1);
        row->addWidget(new Tag(t(period.text("rating")), _band));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = _current ? 1.6 : 1.0;
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.setPen(QPen(_current ? Theme::colors().accent : Theme::withAlpha(_band, 0.4), width));
        p.setBrush(Theme::withAlpha(_band, 0.10));
        p.drawRoundedRect(box, 8, 8);
    }

private:
    QColor _band;
    bool _current;
};

QWidget *timeline(const JsonView &dasha)
{
    auto *card = new SectionCard(t(QStringLiteral("Dasha timeline")), Icon::Timer);
    auto *column = new Column(4);
    for (const JsonView &period : dasha.list())
        column->add(new DashaBox(period));
    card->add(column);
    return card;
}

QWidget *keyRemedies(const JsonView &rem, const Person &person, AppContext &context)
{
    auto *card = new SectionCard(t(QStringLiteral("Key remedies")), Icon::Leaf);
    auto *column = new Column(8);
    const auto cards = rem.list("cards");
    for (std::size_t i = 0; i < std::min<std::size_t>(3, cards.size()); ++i) {
        const JsonView &c = cards[i];
        column->add(makeLabel(QStringLiteral("• ") + orDash(t(c.text("planet"))) +
                                  QStringLiteral(": ") + orDash(c.text("mantra")) +
                                  QStringLiteral(" · ") + t(QStringLiteral("Donation")) +
                                  QStringLiteral(": ") + orDash(c.text("donation")),
                              Theme::TextRole::Body));
    }
    auto *all = makeButton(t(QStringLiteral("All remedies")), ButtonKind::Text);
    QObject::connect(all, &QPushButton::clicked, all, [all, person, &context] {
        Navigator::openFrom(all, new RemediesScreen(context, person));
    });
    column->add(all, Qt::AlignLeft);
    card->add(column);
    return card;
}

QWidget *reportColumn(const JsonView &r, const Person &person, AppContext &context)
{
    auto *column = new Column(14);
    const JsonView mem = r["mem"];
    column->add(scorecard(mem));
    auto *reading = new SectionCard(t(QStringLiteral("Reading")), Icon::Book);
    reading->add(new Paras(r.list("reading")));
    column->add(reading);

    auto *cols = new Cols(320, 14);
    if (mem["chart"].isObject())
        cols->add(snapshot(mem["chart"]));
    cols->add(numerologyCard(r["num"]));
    column->add(cols);

    if (r["dasha"].isArray())
        column->add(timeline(r["dasha"]));
    if (r["rem"].isObject())
        column->add(keyRemedies(r["rem"], person, context));

    column->add(pdfRow(context.service(), QStringLiteral("deep"), person,
                       QStringLiteral("deep-report"), QStringLiteral("Download PDF")));
    return column;
}

} // namespace

DeepReportScreen::DeepReportScreen(AppContext &context, const Person &person, QWidget *parent)
    : ReportPage(
          "Deep Personal Report", person.name,
          [&service = context.service(), person] { return service.deepReport(person); },
          [&context, person](const JsonView &data) {
              return reportColumn(data["r"], person, context);
          },
          person.key() + person.name, kGuidanceDisclaimer, parent)
{
}

QColor DeepReportScreen::scoreColor(std::optional<double> total)
{
    const auto &c = Theme::colors();
    const double value = total.value_or(0);
    if (value >= 28)
        return c.good;
    if (value >= 20)
        return c.accent;
    return c.caution;
}

QString DeepReportScreen::schoolsLine(const JsonView &disc)
{
    QStringList schools;
    for (const std::string &name : disc.keys()) {
        const JsonView school = disc[name];
        // Each score beside the area it is for: a bare row of numbers says nothing.
        QStringList values;
        for (const char *area : kAreas) {
            const auto value = school.number(area);
            values << t(QString::fromLatin1(area)) + QLatin1Char(' ') +
                          (value ? fmtNum(*value) : dash());
        }
        schools << t(QString::fromStdString(name)) + QStringLiteral(": ") +
                       values.join(QStringLiteral(" · "));
    }
    return schools.join(QLatin1Char('\n'));
}

LoShuGrid::LoShuGrid(const JsonView &grid, QWidget *parent) : QWidget(parent)
{
    const JsonView counts = grid["counts"];
    for (const JsonView &row : grid.list("layout")) {
        std::vector<int> digits;
        std::vector<double> rowCounts;
        for (const JsonView &digit : row.list()) {
            const int d = static_cast<int>(digit.number().value_or(0));
            const double count = counts.number(std::to_string(d)).value_or(0);
            digits.push_back(d);
            rowCounts.push_back(count);
            _cells << cellText(d, count);
        }
        _layout.push_back(std::move(digits));
        _counts.push_back(std::move(rowCounts));
    }
    std::size_t widest = 0;
    for (const auto &row : _layout)
        widest = std::max(widest, row.size());
    setFixedSize(static_cast<int>(widest) * kCellWidth + 1,
                 static_cast<int>(_layout.size()) * kCellHeight + 1);
}

QString LoShuGrid::cellText(int digit, double count)
{
    const int times = std::isfinite(count) ? std::clamp(static_cast<int>(count), 0, 9) : 0;
    return times > 0 ? QString::number(digit).repeated(times) : QStringLiteral("·");
}

void LoShuGrid::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Theme::font(15, 800));
    int index = 0;
    for (std::size_t r = 0; r < _layout.size(); ++r)
        for (std::size_t col = 0; col < _layout[r].size(); ++col, ++index) {
            const QRectF cell(0.5 + static_cast<double>(col) * kCellWidth,
                              0.5 + static_cast<double>(r) * kCellHeight, kCellWidth, kCellHeight);
            const bool present = _counts[r][col] >= 1;
            p.setPen(QPen(Theme::withAlpha(c.accent, 0.4), 1));
            p.setBrush(present ? Theme::withAlpha(c.accent, 0.12) : QColor(Qt::transparent));
            p.drawRect(cell);
            p.setPen(present ? c.accent : c.muted);
            p.drawText(cell, Qt::AlignCenter, _cells.at(index));
        }
}
