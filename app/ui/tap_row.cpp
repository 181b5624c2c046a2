#include "ui/tap_row.h"

#include "theme.h"
#include "ui/clamped_label.h"
#include "ui/common.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

TapRow::TapRow(QWidget *leading, const QString &title, const QString &subtitle, bool chevron,
               QWidget *parent)
    : HudPanel(parent)
{
    const auto &c = Theme::colors();
    setLook(std::nullopt, 0.12, Theme::shapes().tapRow);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(14);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *texts = new Column(3, this);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    _title = texts->add(makeLabel(title, Theme::TextRole::BodyMedium, c.onSurface));
    _title->setFont(Theme::font(15, 700, 0.2));
    _subtitle = texts->add(new ClampedLabel(subtitle));
    _subtitle->setFont(Theme::font(Theme::TextRole::Small));
    QPalette muted = _subtitle->palette();
    muted.setColor(QPalette::WindowText, c.muted);
    _subtitle->setPalette(muted);
    _subtitle->setVisible(!subtitle.isEmpty());
    if (chevron) {
        auto *arrow = new QLabel(this);
        arrow->setPixmap(makeIcon(Icon::ChevronRight, c.muted, 20).pixmap(20, 20));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
}

QString TapRow::title() const
{
    return _title->text();
}

QString TapRow::subtitle() const
{
    return _subtitle->fullText();
}

void TapRow::setSubtitleLines(int lines)
{
    _subtitle->setMaxLines(lines);
}

void TapRow::setSubtitleColor(const QColor &color)
{
    QPalette palette = _subtitle->palette();
    palette.setColor(QPalette::WindowText, color);
    _subtitle->setPalette(palette);
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    HudPanel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    HudPanel::keyPressEvent(event);
}

void TapRow::enterEvent(QEnterEvent *event)
{
    setLook(Theme::colors().accent, 0.35, Theme::shapes().tapRow);
    HudPanel::enterEvent(event);
}

void TapRow::leaveEvent(QEvent *event)
{
    setLook(std::nullopt, 0.12, Theme::shapes().tapRow);
    HudPanel::leaveEvent(event);
}
