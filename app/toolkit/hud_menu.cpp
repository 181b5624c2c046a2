#include "toolkit/hud_menu.h"

#include "theme.h"

#include <algorithm>

HudMenu::HudMenu(QWidget *parent, int rowHeight) : QMenu(parent)
{
    const auto &c = Theme::colors();
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    const int padding = qMax(4, (rowHeight - 20) / 2);
    // Its own sheet because the row height is the caller's; colours and corners are the theme's.
    setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %7px; "
                       "padding: 6px 0; color: %3; }"
                       "QMenu::item { padding: %4px 22px %4px 12px; min-height: 20px; }"
                       "QMenu::item:selected { background: %5; color: %3; }"
                       "QMenu::item:disabled { color: %6; }"
                       "QMenu::icon { padding-left: 10px; }"
                       "QMenu::separator { height: 1px; background: %2; margin: 4px 10px; }")
            .arg(c.surface.name(), c.line.name(), c.onSurface.name())
            .arg(padding)
            .arg(Theme::withAlpha(c.accent, 0.10).name(QColor::HexArgb), c.muted.name())
            .arg(Theme::shapes().menu));
}

void HudMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    // A menu of a button at the window's edge would hang partly outside the window: keep it
    // over the window it belongs to, as far as it fits.
    const QWidget *anchor = parentWidget();
    if (!anchor)
        return;
    const QWidget *window = anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect box = geometry();
    box.moveRight(std::min(box.right(), area.right()));
    box.moveLeft(std::max(box.left(), area.left()));
    box.moveBottom(std::min(box.bottom(), area.bottom()));
    box.moveTop(std::max(box.top(), area.top()));
    if (box.topLeft() != pos())
        move(box.topLeft());
}
