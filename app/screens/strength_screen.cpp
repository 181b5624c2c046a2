#include "screens/strength_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/row_lines.h"
#include "ui/sideways_scroll.h"
#include "ui/view.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

StrengthScreen::StrengthScreen(AppContext &context, const Person &person, QWidget *parent)
    : ReportPage(
          "Planetary strength", person.name,
          [&service = context.service(), person] { return service.strength(person); },
          [](const JsonView &data) { return buildColumn(data["s"]); },
          QStringLiteral("strength|") + person.key(), kGuidanceDisclaimer, parent)
{
}

QWidget *StrengthScreen::buildColumn(const JsonView &s)
{
    auto *column = new Column(CardsPage::kGap);
    const JsonView shadbala = s["shadbala"];
    if (!shadbala.list("planets").empty()) {
        auto *bars = column->add(new SectionCard(t("Shadbala"), Icon::Star));
        bars->add(new ShadbalaBars(shadbala));
        bars->add(makeLabel(t("Each planet's six strengths (position, direction, time, motion, "
                              "nature and aspects) added up in rupas, against the minimum "
                              "Parashara requires of it. A bar that reaches the line meets it."),
                            Theme::TextRole::Small, Theme::colors().muted));
    }
    column->add(ashtakavargaCard(s));
    return column;
}

QWidget *StrengthScreen::ashtakavargaCard(const JsonView &s)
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

namespace {

constexpr int kRowHeight = 34;
constexpr int kHeaderHeight = 20; // the label over the required line
constexpr int kBarHeight = 10;
constexpr int kGap = 12;
constexpr int kMinTrack = 120;

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', 2) + QStringLiteral("×");
}

} // namespace

ShadbalaBars::ShadbalaBars(const JsonView &shadbala, QWidget *parent) : QWidget(parent)
{
    double largest = 0;
    for (const JsonView &planet : shadbala.list("planets")) {
        Row row{t(planet.text("planet")), planet.number("ratio").value_or(0),
                planet.number("rupas").value_or(0), planet.number("required").value_or(0)};
        if (!std::isfinite(row.ratio) || row.ratio < 0)
            row.ratio = 0;
        largest = std::max(largest, row.ratio);
        _rows.push_back(row);
    }
    // The track reaches at least twice the minimum, so the line stands at the same place for
    // most charts; a very strong planet widens it to fit.
    _scale = std::max(2.0, std::ceil(largest * 4) / 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ShadbalaBars::numbers(int row) const
{
    const Row &r = _rows[std::size_t(row)];
    return QStringLiteral("%1  %2 / %3 %4")
        .arg(ratioText(r.ratio), QString::number(r.rupas, 'f', 2), QString::number(r.required),
             t("rupas"));
}

QColor ShadbalaBars::barColor(int row) const
{
    return ratio(row) >= 1.0 ? Theme::colors().good : Theme::colors().caution;
}

int ShadbalaBars::nameWidth() const
{
    const QFontMetrics metrics(Theme::font(Theme::TextRole::BodyMedium));
    int widest = 0;
    for (const Row &r : _rows)
        widest = std::max(widest, metrics.horizontalAdvance(r.name));
    return widest;
}

int ShadbalaBars::numbersWidth() const
{
    const QFontMetrics metrics(Theme::font(Theme::TextRole::Body));
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(numbers(row)));
    return widest;
}

QRectF ShadbalaBars::track(int row) const
{
    const double left = nameWidth() + kGap;
    const double right = width() - numbersWidth() - kGap;
    const double top = kHeaderHeight + row * kRowHeight + (kRowHeight - kBarHeight) / 2.0;
    return {left, top, std::max(0.0, right - left), double(kBarHeight)};
}

QRectF ShadbalaBars::barRect(int row) const
{
    QRectF bar = track(row);
    bar.setWidth(bar.width() * std::min(ratio(row), _scale) / _scale);
    return bar;
}

double ShadbalaBars::requiredX() const
{
    const QRectF line = track(0);
    return line.left() + line.width() / _scale;
}

QSize ShadbalaBars::sizeHint() const
{
    return {nameWidth() + numbersWidth() + 2 * kGap + 3 * kMinTrack,
            kHeaderHeight + count() * kRowHeight};
}

QSize ShadbalaBars::minimumSizeHint() const
{
    return {nameWidth() + numbersWidth() + 2 * kGap + kMinTrack,
            kHeaderHeight + count() * kRowHeight};
}

void ShadbalaBars::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = Theme::font(Theme::TextRole::BodyMedium);
    const QFont numberFont = Theme::font(Theme::TextRole::Body);
    for (int row = 0; row < count(); ++row) {
        const QRectF line = track(row);
        const QRectF band(0, line.center().y() - kRowHeight / 2.0, width(), kRowHeight);
        p.setPen(c.onSurface);
        p.setFont(nameFont);
        p.drawText(QRectF(0, band.top(), nameWidth(), band.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name(row));
        p.setPen(Qt::NoPen);
        p.setBrush(c.raised);
        p.drawRoundedRect(line, kBarHeight / 2.0, kBarHeight / 2.0);
        const QRectF bar = barRect(row);
        if (bar.width() > 0) {
            QLinearGradient fill(bar.topLeft(), bar.topRight());
            fill.setColorAt(0, Theme::withAlpha(barColor(row), 0.65));
            fill.setColorAt(1, barColor(row));
            p.setBrush(fill);
            p.drawRoundedRect(bar, std::min(kBarHeight / 2.0, bar.width() / 2), kBarHeight / 2.0);
        }
        p.setFont(numberFont);
        p.setPen(barColor(row));
        const QRectF numbersBox(width() - numbersWidth(), band.top(), numbersWidth(),
                                band.height());
        p.drawText(numbersBox, Qt::AlignLeft | Qt::AlignVCenter, numbers(row));
    }
    // The required minimum: a line through every track and its label above it.
    const double x = requiredX();
    p.setPen(QPen(Theme::withAlpha(c.onSurface, 0.8), 1.5, Qt::DashLine));
    p.drawLine(QPointF(x, kHeaderHeight - 2), QPointF(x, height() - 4));
    p.setFont(Theme::font(Theme::TextRole::Small));
    p.setPen(c.muted);
    const QString label = t("Required") + QStringLiteral(" 1.0×");
    const int labelWidth = QFontMetrics(p.font()).horizontalAdvance(label);
    p.drawText(QRectF(x - labelWidth / 2.0, 0, labelWidth, kHeaderHeight - 2), Qt::AlignCenter,
               label);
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
    paintRowLines(this, _grid);
}
