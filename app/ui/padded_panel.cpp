/*
 * Builds the panel's one column: the constructor sets the look and equal margins on every side,
 * then blocks and gaps stack top to bottom in the order they are added.
 */
#include "ui/padded_panel.h"

#include <QVBoxLayout>

PaddedPanel::PaddedPanel(std::optional<QColor> tint, double glow, double radius, int padding,
                         int spacing, QWidget *parent)
    : HudPanel(parent), _column(new QVBoxLayout(this))
{
    setLook(tint, glow, radius);
    _column->setContentsMargins(padding, padding, padding, padding);
    _column->setSpacing(spacing);
}

void PaddedPanel::addBlock(QWidget *block, Qt::Alignment alignment)
{
    _column->addWidget(block, 0, alignment);
}

void PaddedPanel::addSpacing(int size)
{
    _column->addSpacing(size);
}
