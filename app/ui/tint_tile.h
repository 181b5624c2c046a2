#pragma once

#include <QColor>
#include <QWidget>

// A flat rounded tile washed with a colour: the fill at 7 % and the border at 45 %.
class TintTile : public QWidget
{
    Q_OBJECT
public:
    explicit TintTile(const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};
