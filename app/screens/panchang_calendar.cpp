#include "screens/panchang_calendar.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/centered_layout.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// On a wide window the grid would grow cells of 130 × 145; it stays at a calendar's size.
constexpr int kGridMaxWidth = 600;

int wholeNumber(const JsonView &value, int fallback)
{
    const auto number = value.number();
    return number && std::isfinite(*number) ? int(std::trunc(*number)) : fallback;
}

} // namespace

QString monthStart(int year, int month, int delta)
{
    month += delta;
    if (month <= 0) {
        month = 12;
        year -= 1;
    } else if (month >= 13) {
        month = 1;
        year += 1;
    }
    return QString::number(year) + QLatin1Char('-') + twoDigits(month) + QStringLiteral("-01");
}

CalendarDayCell::CalendarDayCell(const QString &isoDate, const QString &day, const QString &marks,
                                 bool selected, bool today, bool festival, QWidget *parent)
    : QWidget(parent), _iso(isoDate), _day(day), _marks(marks), _selected(selected), _today(today),
      _festival(festival)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(day);
    setToolTip(fmtDob(isoDate));
}

void CalendarDayCell::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double borderWidth = _today ? 1.6 : 0.6;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                               -borderWidth / 2);
    p.setBrush(_selected ? Theme::withAlpha(c.accent, 0.22) : Theme::withAlpha(c.surface, 0.5));
    p.setPen(QPen(_today ? c.accent : Theme::withAlpha(c.line, 0.4), borderWidth));
    p.drawRoundedRect(box, Theme::shapes().cell, Theme::shapes().cell);

    // The three lines sit as one block in the middle of the cell.
    const QFont dayFont = Theme::font(14, 800);
    const QFont marksFont = Theme::font(10, 500);
    const QFontMetrics dayMetrics(dayFont);
    const QFontMetrics marksMetrics(marksFont);
    const int dot = _festival ? 5 + 3 : 0;
    const int block = dayMetrics.height() + marksMetrics.height() + dot;
    int y = (height() - block) / 2;
    p.setFont(dayFont);
    p.setPen(_selected || _today ? c.accent : c.onSurface);
    p.drawText(QRect(0, y, width(), dayMetrics.height()), Qt::AlignCenter, _day);
    y += dayMetrics.height();
    p.setFont(marksFont);
    p.setPen(c.muted);
    p.drawText(QRect(0, y, width(), marksMetrics.height()), Qt::AlignCenter, _marks);
    y += marksMetrics.height();
    if (_festival) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.festival);
        p.drawEllipse(QRectF(width() / 2.0 - 2.5, y + 3, 5, 5));
    }
}

void CalendarDayCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(_iso);
}

MonthGrid::MonthGrid(int lead, QWidget *parent) : QWidget(parent), _lead(std::clamp(lead, 0, 6))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MonthGrid::addCell(QWidget *cell)
{
    cell->setParent(this);
    _cells << cell;
    updateGeometry();
}

QPoint MonthGrid::position(int dayIndex) const
{
    const int slot = _lead + dayIndex;
    return {slot % 7, slot / 7};
}

int MonthGrid::heightForWidth(int width) const
{
    const int rows = (_lead + int(_cells.size()) + 6) / 7;
    if (rows == 0)
        return 0;
    const double cell = (width - 6.0 * kSpacing) / 7.0;
    return int(std::ceil(rows * (cell / CalendarDayCell::kAspect) + (rows - 1) * kSpacing));
}

QSize MonthGrid::sizeHint() const
{
    return {kGridMaxWidth, heightForWidth(kGridMaxWidth)};
}

void MonthGrid::resizeEvent(QResizeEvent *)
{
    arrange();
}

void MonthGrid::arrange()
{
    const double cellWidth = (width() - 6.0 * kSpacing) / 7.0;
    const double cellHeight = cellWidth / CalendarDayCell::kAspect;
    for (int i = 0; i < _cells.size(); ++i) {
        const QPoint at = position(i);
        const int x = int(std::round(at.x() * (cellWidth + kSpacing)));
        const int y = int(std::round(at.y() * (cellHeight + kSpacing)));
        const int right = int(std::round(at.x() * (cellWidth + kSpacing) + cellWidth));
        const int bottom = int(std::round(at.y() * (cellHeight + kSpacing) + cellHeight));
        _cells[i]->setGeometry(x, y, right - x, bottom - y);
    }
}

QWidget *buildPanchangCalendar(const JsonView &cal, const std::function<void(const QString &)> &go)
{
    const int year = wholeNumber(cal["year"], 0);
    const int month = wholeNumber(cal["month"], 1);

    auto *arrows = new Row(4);
    auto *previous = arrows->add(
        makeIconButton(Icon::Back, t("Previous month"), nullptr, IconButtonSize::Small));
    auto *next = arrows->add(
        makeIconButton(Icon::Back, t("Next month"), nullptr, IconButtonSize::Small, true));
    QObject::connect(previous, &QToolButton::clicked, arrows,
                     [go, year, month] { go(monthStart(year, month, -1)); });
    QObject::connect(next, &QToolButton::clicked, arrows,
                     [go, year, month] { go(monthStart(year, month, +1)); });

    auto *card =
        new SectionCard(t(cal.text("month_name")) + QLatin1Char(' ') + QString::number(year),
                        Icon::Calendar, arrows);
    card->setObjectName(QStringLiteral("panchangCalendar"));

    auto *monthBox = new QWidget;
    auto *centred = new CenteredLayout(monthBox, kGridMaxWidth);
    centred->setContentsMargins(0, 0, 0, 0);
    auto *inner = new Column;

    auto *header = new Row(MonthGrid::kSpacing, inner);
    for (const QString &day : weekdayAbbreviations()) {
        auto *label = header->add(makeLabel(day, Theme::TextRole::MediumLabel), 1);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
    }
    inner->add(header);
    inner->addSpacing(4);

    auto *grid = new MonthGrid(wholeNumber(cal["lead"], 0), inner);
    QStringList festivals;
    for (const JsonView &day : cal.list("days")) {
        const int number = wholeNumber(day["day"], 0);
        const auto dayFestivals = day.list("festivals");
        for (const JsonView &festival : dayFestivals)
            festivals << day.text("day") + QStringLiteral(": ") + festival.text();
        const QString iso = QString::number(year) + QLatin1Char('-') + twoDigits(month) +
                            QLatin1Char('-') + twoDigits(number);
        auto *cell = new CalendarDayCell(iso, day.text("day"),
                                         day.text("moon") + QLatin1Char(' ') + day.text("tnum"),
                                         day.flag("sel"), day.flag("today"), !dayFestivals.empty());
        QObject::connect(cell, &CalendarDayCell::clicked, cell,
                         [go](const QString &date) { go(date); });
        grid->addCell(cell);
    }
    inner->add(grid);
    centred->addWidget(inner);
    card->addBlock(monthBox);

    if (!festivals.isEmpty()) {
        auto *line = makeLabel(festivals.join(QStringLiteral("  ·  ")), Theme::TextRole::Small,
                               Theme::colors().onSurface);
        line->setObjectName(QStringLiteral("calendarFestivals"));
        line->setContentsMargins(0, 10, 0, 0);
        card->addBlock(line);
    }
    return card;
}
