#pragma once

#include "ui/hud.h"

#include <QColor>

#include <optional>

class QVBoxLayout;

// A glowing panel around one column of blocks, with the same padding on every side: the
// score, source and caution panels of the readings.
class PaddedPanel : public HudPanel
{
    Q_OBJECT
public:
    PaddedPanel(std::optional<QColor> tint, double glow, double radius, int padding,
                int spacing = 0, QWidget *parent = nullptr);
    template <class Block> Block *add(Block *block, Qt::Alignment alignment = {})
    {
        addBlock(block, alignment);
        return block;
    }
    void addBlock(QWidget *block, Qt::Alignment alignment = {});
    void addSpacing(int size);

private:
    QVBoxLayout *_column;
};
