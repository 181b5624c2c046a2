#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A row of a timed list (choghadiya, hora, lagna, dasha periods): the label and its time;
// the current row is boxed in the accent and tagged "Now".
class HighlightRow : public QWidget
{
    Q_OBJECT
public:
    // `color` is the label's; the text colour when none.
    HighlightRow(const QString &label, const QString &time, bool current,
                 std::optional<QColor> color = {}, QWidget *parent = nullptr);
    bool isCurrent() const { return _current; }
    QColor labelColor() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _current;
    QColor _color;
};
