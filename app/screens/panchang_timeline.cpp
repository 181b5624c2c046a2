#include "screens/panchang_timeline.h"

#include "i18n/i18n.h"
#include "screens/panchang_day.h"
#include "theme.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

SlotBlock::SlotBlock(const QString &from, bool night, const QColor &band, bool current,
                     QWidget *parent)
    : QWidget(parent), _from(from), _night(night), _band(band), _current(current)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(from);
    setFixedSize(sizeHint());
}

QSize SlotBlock::sizeHint() const
{
    const QFontMetrics top(Theme::font(12, 700));
    const QFontMetrics bottom(Theme::font(11, 400));
    return {kWidth, 6 + top.height() + bottom.height() + 6};
}

void SlotBlock::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = _current ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(Theme::withAlpha(_band, 0.22));
    p.setPen(QPen(_current ? c.accent : Theme::withAlpha(_band, 0.6), border));
    p.drawRoundedRect(box, Theme::shapes().cell, Theme::shapes().cell);
    const QFont topFont = Theme::font(12, 700);
    const QFontMetrics top(topFont);
    p.setFont(topFont);
    p.setPen(c.onSurface);
    p.drawText(QRect(0, 6, width(), top.height()), Qt::AlignCenter, _from);
    p.setFont(Theme::font(11, 400));
    p.setPen(_night ? c.secondary : c.accent);
    p.drawText(QRect(0, 6 + top.height(), width(), height() - 12 - top.height()), Qt::AlignCenter,
               _night ? QStringLiteral("☾") : QStringLiteral("☀"));
}

void SlotBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QWidget *buildTimeline(const JsonView &hours, const std::function<void(const Json &)> &openSlot)
{
    auto *box = new Column;
    box->add(makeLabel(t("Each block is one hora. Tap a block to see why it is good or bad."),
                       Theme::TextRole::Small, Theme::colors().muted));
    box->addSpacing(10);
    auto *blocks = new FlowRow(4, box);
    for (const JsonView &slot : hours.list()) {
        auto *block =
            blocks->add(new SlotBlock(slot.text("from"), slot.text("phase") == "night",
                                      panchangBand(slot.text("band")), slot.flag("current")));
        QObject::connect(block, &SlotBlock::clicked, block,
                         [openSlot, json = slot.json()] { openSlot(json); });
    }
    box->add(blocks);
    return box;
}

QWidget *buildSlotDetail(const JsonView &slot, const std::function<void()> &close)
{
    const QColor band = panchangBand(slot.text("band"));
    auto *box = new Column;
    box->setObjectName(QStringLiteral("slotDetail"));
    auto *top = new Row(6, box);
    top->add(makeLabel(fromTo(slot), Theme::TextRole::LargeTitle), 1);
    auto *closeButton = top->add(makeIconButton(Icon::Close, t("Close")));
    QObject::connect(closeButton, &QToolButton::clicked, closeButton, [close] { close(); });
    box->add(top);
    box->addSpacing(4);
    box->add(new GlowLabel(t(slot.text("verdict")), glowText(band, 22)), Qt::AlignLeft);
    box->addSpacing(10);
    // The hora is one of the factors below, with its lord: not listed twice.
    for (const JsonView &factor : slot.list("factors")) {
        const bool isGood = factor.flag("good");
        box->add(new KV(t(factorLabel(factor.text("kind"))),
                        factor.text("val") + QStringLiteral("  ") +
                            (isGood ? QStringLiteral("✓") : QStringLiteral("✗")),
                        isGood ? Theme::colors().good : Theme::colors().danger));
    }
    return box;
}
