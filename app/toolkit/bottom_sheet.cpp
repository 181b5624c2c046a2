/*
 * Builds the in-window bottom sheet: a private panel class paints the sheet's surface, and the
 * sheet hosts a vertical layout on that panel, which callers fill through body(). The ModalOverlay
 * base drives opening, waiting and closing. This class supplies the panel and its geometry, which
 * placePanel derives from the layout's height at the clamped width.
 */
#include "toolkit/bottom_sheet.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Surface fill with a faint accent wash, accent hairline, rounded top corners only.
class SheetPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors();
        const auto &s = Theme::shapes();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The bottom edge is pushed down by the corner radius, so the lower rounded corners fall
        // outside the widget and are clipped, leaving only the top corners round.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, s.sheet);
        QPainterPath path;
        path.addRoundedRect(box, s.sheet, s.sheet);
        // The accent wash fades into plain surface over the top 160 pixels, whatever the panel's
        // height.
        QLinearGradient fill(box.topLeft(), QPointF(box.left(), box.top() + 160));
        fill.setColorAt(0, Theme::over(c.accent, 0.07, c.surface));
        fill.setColorAt(1, c.surface);
        p.setPen(QPen(Theme::withAlpha(c.accent, s.sheetBorderAlpha), 1));
        p.setBrush(fill);
        p.drawPath(path);
        // the grab handle
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(c.muted, 0.5));
        // A 36 by 4 bar, centred horizontally and running from y 8 to 12.
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
    }
};
} // namespace

BottomSheet::BottomSheet(QWidget *anchor, int padding)
    : ModalOverlay(anchor), _panel(new SheetPanel(this)), _body(new QVBoxLayout(_panel))
{
    // The extra 6 at the top keeps content clear of the grab handle painted near the top edge.
    _body->setContentsMargins(padding, padding + 6, padding, padding);
    _body->setSpacing(0);
}

QCoro::Task<> BottomSheet::run()
{
    auto waiting = openAndWait();
    co_await waiting;
}

void BottomSheet::placePanel()
{
    const int width = qMin(kMaxWidth, this->width());
    const int wanted =
        _body->hasHeightForWidth() ? _body->heightForWidth(width) : _panel->sizeHint().height();
    // The height is at least the panel's minimum hint but always leaves 48 pixels of backdrop
    // above, and that cap wins on short windows. Example: wanted 300 in a 320-high overlay gives
    // min(300, 272) = 272, assuming the minimum is smaller.
    const int height = qMin(qMax(wanted, _panel->minimumSizeHint().height()), this->height() - 48);
    // The panel is centred horizontally and flush with the bottom edge. Example: a 1000-wide
    // overlay gives a 640-wide panel at x 180.
    _panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}
