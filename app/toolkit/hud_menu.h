#pragma once

#include <QMenu>

// A pop-up menu in the HUD look: surface fill, line border, rounded corners, tall rows.
class HudMenu : public QMenu
{
    Q_OBJECT
public:
    explicit HudMenu(QWidget *parent = nullptr, int rowHeight = 48);

protected:
    void showEvent(QShowEvent *event) override;
};
