#include "ui/sideways_scroll.h"

#include <QResizeEvent>
#include <QScrollBar>

SidewaysScroll::SidewaysScroll(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on: keep the card's fill
}

QSize SidewaysScroll::sizeHint() const
{
    const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
    return {widget()->sizeHint().width(), widget()->sizeHint().height() + bar};
}

QSize SidewaysScroll::minimumSizeHint() const
{
    return {100, sizeHint().height()};
}

void SidewaysScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    setFixedHeight(sizeHint().height());
}
