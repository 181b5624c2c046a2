/*
 * Paints an outlined box around one child control and draws its label either inside the box or in
 * a notch cut into the outline's top edge. isFloating picks between the two, labelRect gives the
 * label's place in either case, and paintEvent uses both. The event filter and the text-changed
 * connection repaint whenever focus or content could change that choice.
 */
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

QFont labelFont()
{
    return Theme::font(12, 600, 0.2);
}
} // namespace

FieldFrame::FieldFrame(const QString &label, QWidget *control, std::optional<Icon> icon,
                       QWidget *parent)
    : QWidget(parent), _label(label), _control(control), _icon(icon)
{
    // The left margin clears the icon when there is one: 14 + 20 + 10 = 44, otherwise 14.
    const int left = 14 + (icon ? kIconSize + 10 : 0);
    auto *layout = new QHBoxLayout(this);
    // The larger top margin allows for the outline starting half a label line below the widget's
    // top.
    layout->setContentsMargins(left, 16, 10, 10);
    control->setParent(this);
    // Tells styles, through the frame property, that the control draws no frame of its own.
    control->setProperty("frame", false);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setFrame(false);
        connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
    }
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setFrame(false);
    control->installEventFilter(this);
    layout->addWidget(control);
    // Focusing the frame passes focus on to the control.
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
        return !edit->text().isEmpty() || !edit->placeholderText().isEmpty();
    return true;
}

QRectF FieldFrame::labelRect() const
{
    const QFontMetrics small(labelFont());
    // The outline's top edge runs through the middle of the small label line, so a floating label
    // straddles it.
    const double top = small.height() / 2.0;
    if (isFloating())
        return {12, 0, small.horizontalAdvance(_label) + 8.0, top * 2 + 1};
    // Inside the field the label reads like the field's text: at its start, centred in the box.
    const QFontMetrics body(Theme::font(Theme::TextRole::Body));
    // The vertical centre of the area below the outline's top edge.
    const double centre = top + (height() - top) / 2.0;
    const QRect inside = _control->geometry();
    return {double(inside.x()), centre - body.height() / 2.0,
            double(qMin(body.horizontalAdvance(_label), inside.width())), double(body.height())};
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
    const QFont small = labelFont();
    const double top = QFontMetrics(small).height() / 2.0;
    // A focused outline uses the theme's wider stroke. The box is inset by half the stroke so the
    // line stays inside the widget.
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
        const QRectF notch = labelRect();
        p.save();
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath cut;
        cut.addRect(notch);
        // Clipping out the label rectangle removes that stretch of the stroke, leaving the gap the
        // label is drawn into.
        p.setClipPath(clip.subtracted(cut));
        p.drawPath(outline);
        p.restore();
        p.setFont(small);
        p.setPen(focused ? c.accent : c.muted);
        p.drawText(notch, Qt::AlignCenter, _label);
    } else {
        p.drawPath(outline);
    }
    // The icon is centred vertically on the box rather than the whole widget, at x 14 to match the
    // left margin.
    if (_icon)
        paintIcon(p, *_icon, QRectF(14, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                  focused ? c.accent : c.muted);
    if (!floating && !_label.isEmpty()) {
        p.setFont(Theme::font(Theme::TextRole::Body));
        p.setPen(c.muted);
        p.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }
}
