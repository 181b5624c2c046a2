/*
 * Keeps the full text and shows a copy cut to fit the current width. The copy is recut on every
 * resize and on every new text, and the full text stays available as the tooltip.
 */
#include "toolkit/elided_label.h"

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // names and server texts, never markup
    // The Ignored horizontal policy lets layouts shrink the label below its text width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    _full = text;
    setToolTip(text);
    refit();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width means the label never forces its row wider.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::refit()
{
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, contentsRect().width())));
}
