#include "toolkit/segmented_button.h"

#include "theme.h"
#include "toolkit/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kCheck = 14;
constexpr int kHeight = 40;

// One segment; its outer corners are rounded by its position in the row.
class Segment : public QAbstractButton
{
public:
    Segment(const QString &text, bool first, bool last, QWidget *parent)
        : QAbstractButton(parent), _first(first), _last(last)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::font(13, 700, 0.3));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 32 + kCheck + 6, kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(_first ? 0.5 : 0, 0.5, -0.5, -0.5);
        const double r = box.height() / 2;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(box, r, r);
        // square off the inner side of each segment
        if (!_first)
            path.addRect(QRectF(box.left(), box.top(), r, box.height()));
        if (!_last)
            path.addRect(QRectF(box.right() - r, box.top(), r, box.height()));
        path = path.simplified();
        p.setPen(QPen(Theme::withAlpha(c.accent, isChecked() ? 0.7 : 0.35), 1));
        p.setBrush(isChecked()    ? Theme::withAlpha(c.accent, 0.18)
                   : underMouse() ? Theme::withAlpha(c.accent, 0.06)
                                  : Qt::transparent);
        p.drawPath(path);
        const QColor ink = isChecked() ? c.accent : c.onSurface;
        p.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int full = isChecked() ? kCheck + 6 + textWidth : textWidth;
        int x = (width() - full) / 2;
        if (isChecked()) {
            paintIcon(p, Icon::Check, QRectF(x, (height() - kCheck) / 2.0, kCheck, kCheck), ink);
            x += kCheck + 6;
        }
        p.setPen(ink);
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool _first;
    bool _last;
};
} // namespace

SegmentedButton::SegmentedButton(const QStringList &labels, int selected, QWidget *parent)
    : QWidget(parent), _selected(selected)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], i == 0, i == labels.size() - 1, this);
        segment->setChecked(i == selected);
        segment->setAttribute(Qt::WA_Hover);
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            setSelected(i);
            emit chosen(i);
        });
        row->addWidget(segment);
        _segments << segment;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedButton::setSelected(int index)
{
    _selected = index;
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setChecked(i == index);
}

QAbstractButton *SegmentedButton::segment(int index) const
{
    return index >= 0 && index < _segments.size() ? _segments[index] : nullptr;
}

ChoiceChip::ChoiceChip(const QString &text, bool selected, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(13, 600, 0.2));
    setAccessibleName(text);
    // The check mark widens a chosen chip: its layout must hear of it, or the text is cut.
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

void ChoiceChip::setLeadingIcon(Icon icon)
{
    _leading = icon;
    updateGeometry();
    update();
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int check = isChecked() || _leading ? kCheck + 6 : 0;
    return {metrics.horizontalAdvance(text()) + 28 + check, 34};
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = qMin(Theme::shapes().chip, box.height() / 2);
    if (isChecked()) {
        p.setPen(QPen(Theme::withAlpha(c.accent, 0.75), 1));
        p.setBrush(Theme::withAlpha(c.accent, 0.18));
    } else {
        p.setPen(QPen(_hover ? Theme::withAlpha(c.accent, 0.45) : c.line, 1));
        p.setBrush(c.chip);
    }
    p.drawRoundedRect(box, r, r);
    const QColor ink = isChecked() ? c.accent : c.onSurface;
    int x = 14;
    if (isChecked() || _leading) {
        paintIcon(p, isChecked() ? Icon::Check : *_leading,
                  QRectF(x, (height() - kCheck) / 2.0, kCheck, kCheck),
                  isChecked() ? ink : c.accent);
        x += kCheck + 6;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ChoiceChip::enterEvent(QEnterEvent *event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceChip::leaveEvent(QEvent *event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
