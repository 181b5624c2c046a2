/*
 * Builds the centred in-window dialog on ModalOverlay: a private panel class paints the surface,
 * and the panel's column stacks a title row, a body layout and an action row for subclasses to
 * fill. open adds focusing of the first control inside the panel, run awaits the overlay's result,
 * and placePanel sizes and centres the panel whenever the overlay places it.
 */
#include "toolkit/hud_dialog.h"

#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The panel: surface fill, accent border, dialog radius.
class DialogPanel : public QWidget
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
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The accent wash runs diagonally from the top-left corner to the bottom-right.
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, Theme::over(c.accent, 0.06, c.surface));
        fill.setColorAt(1, c.surface);
        p.setPen(QPen(Theme::withAlpha(c.accent, s.dialogBorderAlpha), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, s.dialog, s.dialog);
    }
};
} // namespace

HudDialog::HudDialog(QWidget *anchor, const QString &title, int maxWidth)
    : ModalOverlay(anchor), _panel(new DialogPanel(this)), _title(new QLabel(title, _panel)),
      _titleRow(new QHBoxLayout), _body(new QVBoxLayout), _actions(new QHBoxLayout),
      _maxWidth(maxWidth)
{
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(16);
    _title->setTextFormat(Qt::PlainText); // titles may name a person or echo a server text
    _title->setFont(Theme::font(Theme::TextRole::LargeTitle));
    _title->setWordWrap(true);
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().onSurface);
    _title->setPalette(palette);
    _titleRow->addWidget(_title, 1);
    column->addLayout(_titleRow);
    _body->setSpacing(12);
    column->addLayout(_body);
    _actions->setSpacing(8);
    // The leading stretch pushes action buttons added later to the right end of the row.
    _actions->addStretch(1);
    column->addLayout(_actions);
}

void HudDialog::addTitleAction(QWidget *control)
{
    // Reparenting to the panel makes the control draw inside it and be destroyed with it.
    control->setParent(_panel);
    _titleRow->addWidget(control, 0, Qt::AlignVCenter);
}

QString HudDialog::title() const
{
    return _title->text();
}

void HudDialog::open()
{
    ModalOverlay::open();
    // Focus goes to the next widget in the focus chain only if that widget is inside the panel, so
    // it never lands on a widget behind the overlay.
    if (QWidget *first = _panel->nextInFocusChain();
        first && first != _panel && _panel->isAncestorOf(first))
        first->setFocus();
}

QCoro::Task<int> HudDialog::run()
{
    auto waiting = openAndWait();
    co_return co_await waiting;
}

void HudDialog::placePanel()
{
    // The width is capped at the maximum, keeps 24 pixels free on each side and never drops below
    // 200. Example: a 400-wide overlay with max 460 gives 352.
    const int width = qMin(_maxWidth, qMax(200, this->width() - 48));
    const int height =
        qMin(_panel->layout()->heightForWidth(width) > 0 ? _panel->layout()->heightForWidth(width)
                                                         : _panel->sizeHint().height(),
             this->height() - 32);
    _panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}
