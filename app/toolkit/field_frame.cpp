#include "toolkit/field_frame.h"

#include "theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconSize = 20;
}

FieldFrame::FieldFrame(const QString &label, QWidget *control, std::optional<Icon> icon,
                       QWidget *parent)
    : QWidget(parent), _label(label), _control(control), _icon(icon)
{
    const int left = 14 + (icon ? kIconSize + 10 : 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(left, 16, 10, 10);
    control->setParent(this);
    control->setProperty("frame", false);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setFrame(false);
        connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
    }
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setFrame(false);
    control->installEventFilter(this);
    layout->addWidget(control);
    setFocusProxy(control);
    setMinimumHeight(56);
    setAccessibleName(label);
}

void FieldFrame::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    update();
}

bool FieldFrame::isFloating() const
{
    if (_control->hasFocus())
        return true;
    if (auto *edit = qobject_cast<QLineEdit *>(_control))
        return !edit->text().isEmpty();
    return true;
}

bool FieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _control &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void FieldFrame::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    const auto &s = Theme::shapes();
    const bool focused = _control->hasFocus();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont small = Theme::font(12, 600, 0.2);
    const QFontMetrics metrics(small);
    const double top = metrics.height() / 2.0;
    const double width = focused ? s.fieldFocusWidth : 1.0;
    const QRectF box = QRectF(rect()).adjusted(width / 2, top, -width / 2, -width / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, s.field, s.field);
    p.fillPath(outline, c.field);
    p.setPen(QPen(focused ? c.accent : c.line, width));
    p.setBrush(Qt::NoBrush);
    const bool floating = isFloating();
    if (floating && !_label.isEmpty()) {
        // Leave a notch in the outline for the floating label.
        const double labelWidth = metrics.horizontalAdvance(_label) + 8;
        const QRectF notch(12, 0, labelWidth, top * 2 + 1);
        p.save();
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath cut;
        cut.addRect(notch);
        p.setClipPath(clip.subtracted(cut));
        p.drawPath(outline);
        p.restore();
        p.setFont(small);
        p.setPen(focused ? c.accent : c.muted);
        p.drawText(notch, Qt::AlignCenter, _label);
    } else {
        p.drawPath(outline);
    }
    if (_icon)
        paintIcon(p, *_icon, QRectF(14, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                  focused ? c.accent : c.muted);
    if (!floating && !_label.isEmpty()) {
        p.setFont(Theme::font(Theme::TextRole::Body));
        p.setPen(c.muted);
        const QRect inside = _control->geometry();
        p.drawText(QRectF(inside.x(), box.top(), inside.width(), box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, _label);
    }
}
