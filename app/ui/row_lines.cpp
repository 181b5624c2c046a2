#include "ui/row_lines.h"

#include "theme.h"

#include <QGridLayout>
#include <QPainter>
#include <QWidget>

void paintRowLines(QWidget *widget, const QGridLayout *grid)
{
    QPainter p(widget);
    const QColor line = Theme::withAlpha(Theme::colors().accent, 0.14);
    for (int row = 1; row < grid->rowCount(); ++row) {
        const QRect cell = grid->cellRect(row, 0);
        if (cell.isValid())
            p.fillRect(QRect(0, cell.top(), widget->width(), 1), line);
    }
}
