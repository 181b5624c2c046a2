/*
 * Implements a layout holding at most one item, which it centres horizontally, caps at a maximum
 * width and stretches over the full height between the margins. innerWidth is the rule shared by
 * heightForWidth and setGeometry, so the height reported for a width matches the width the item is
 * later given.
 */
#include "toolkit/centered_layout.h"

CenteredLayout::CenteredLayout(QWidget *parent, int maxWidth) : QLayout(parent), _maxWidth(maxWidth)
{
    // Margins start at zero; any set later are added around the item in every size calculation.
    setContentsMargins(0, 0, 0, 0);
}

CenteredLayout::~CenteredLayout()
{
    delete _item;
}

void CenteredLayout::addItem(QLayoutItem *item)
{
    // Adding a second item deletes the first, so the layout owns only the latest one.
    delete _item;
    _item = item;
}

QLayoutItem *CenteredLayout::takeAt(int index)
{
    if (index != 0 || !_item)
        return nullptr;
    QLayoutItem *item = _item;
    _item = nullptr;
    return item;
}

int CenteredLayout::innerWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Clamped at zero, so margins wider than the given width never produce a negative width.
    return qMax(0, qMin(_maxWidth, width - m.left() - m.right()));
}

int CenteredLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    if (!_item)
        return m.top() + m.bottom();
    const int inner = innerWidth(width);
    const int h =
        _item->hasHeightForWidth() ? _item->heightForWidth(inner) : _item->sizeHint().height();
    return h + m.top() + m.bottom();
}

QSize CenteredLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    const QSize inner = _item ? _item->minimumSize() : QSize();
    return {inner.width() + m.left() + m.right(), inner.height() + m.top() + m.bottom()};
}

QSize CenteredLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize inner = _item ? _item->sizeHint() : QSize();
    // Only the width is capped at the maximum; the height stays the item's own hint.
    const int width = qMin(_maxWidth, inner.width());
    return {width + m.left() + m.right(), inner.height() + m.top() + m.bottom()};
}

void CenteredLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!_item)
        return;
    const QMargins m = contentsMargins();
    const int inner = innerWidth(rect.width());
    // Width left over after capping is split evenly on both sides. Example: a rect 1000 wide with
    // no margins and a max of 640 gives x = 180.
    const int x = rect.x() + m.left() + (rect.width() - m.left() - m.right() - inner) / 2;
    _item->setGeometry(QRect(x, rect.y() + m.top(), inner, rect.height() - m.top() - m.bottom()));
}
