#pragma once

#include "toolkit/icons.h"

#include <QWidget>

// An icon on a soft accent tile with a hairline border: leads a list row or heads an empty
// page. The corners grow with the tile, so every size has the same shape.
class IconTile : public QWidget
{
    Q_OBJECT
public:
    IconTile(Icon icon, int size, QWidget *parent = nullptr);
    Icon icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
};
