#include "toolkit/bottom_sheet.h"

#include "theme.h"

#include <QCoroSignal>
#include <QKeyEvent>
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
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, s.sheet);
        QPainterPath path;
        path.addRoundedRect(box, s.sheet, s.sheet);
        QLinearGradient fill(box.topLeft(), QPointF(box.left(), box.top() + 160));
        fill.setColorAt(0, Theme::over(c.accent, 0.07, c.surface));
        fill.setColorAt(1, c.surface);
        p.setPen(QPen(Theme::withAlpha(c.accent, s.sheetBorderAlpha), 1));
        p.setBrush(fill);
        p.drawPath(path);
        // the grab handle
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(c.muted, 0.5));
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
    }
};
} // namespace

BottomSheet::BottomSheet(QWidget *anchor, int padding)
    : QWidget(anchor ? anchor->window() : nullptr), _panel(new SheetPanel(this)),
      _body(new QVBoxLayout(_panel))
{
    setFocusPolicy(Qt::StrongFocus);
    _body->setContentsMargins(padding, padding + 6, padding, padding);
    _body->setSpacing(0);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

BottomSheet::~BottomSheet()
{
    // A waiting caller must not wait forever when the window goes first.
    if (!_closed) {
        _closed = true;
        emit closed();
    }
}

void BottomSheet::open()
{
    place();
    show();
    raise();
    setFocus();
}

void BottomSheet::close()
{
    if (_closed)
        return;
    _closed = true;
    hide();
    deleteLater();
    emit closed();
}

QCoro::Task<> BottomSheet::run()
{
    open();
    co_await qCoro(this, &BottomSheet::closed);
}

void BottomSheet::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const int width = qMin(kMaxWidth, this->width());
    const int wanted =
        _body->hasHeightForWidth() ? _body->heightForWidth(width) : _panel->sizeHint().height();
    const int height = qMin(qMax(wanted, _panel->minimumSizeHint().height()), this->height() - 48);
    _panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!_panel->geometry().contains(event->position().toPoint()))
        close(); // a tap on the backdrop dismisses, as on a phone
}
