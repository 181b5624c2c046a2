#include "ui/highlight_row.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

HighlightRow::HighlightRow(const QString &label, const QString &time, bool current,
                           std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), _current(current), _color(color.value_or(Theme::colors().onSurface))
{
    const auto &c = Theme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *name = makeLabel(label, Theme::TextRole::BodyMedium, _color, this);
    name->setFont(Theme::font(14, 700));
    row->addWidget(name, 1);
    auto *right = new Row(8, this);
    right->addStretch(1);
    auto *when = right->add(makeLabel(time, Theme::TextRole::Body, c.onSurface));
    when->setWordWrap(false); // one line: the label's side gives way first
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (current)
        right->add(new Tag(t("Now"), c.accent), 0, Qt::AlignVCenter);
    row->addWidget(right, 2);
}

void HighlightRow::paintEvent(QPaintEvent *)
{
    if (!_current)
        return;
    const auto &accent = Theme::colors().accent;
    const double radius = Theme::shapes().row;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(accent, 0.7), 1));
    p.setBrush(Theme::withAlpha(accent, 0.14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
