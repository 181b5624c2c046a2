#pragma once

#include <QIcon>

#include <QColor>
#include <QWidget>

// Five stars in a row: the first `filled` solid, the rest outlined.
class StarRating : public QWidget
{
    Q_OBJECT
public:
    StarRating(int filled, int size, const QColor &color, QWidget *parent = nullptr);
    int filled() const { return _filled; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Whole stars of a rating: the whole part, clamped to 0…5 (3.5 fills three).
    static int starsFor(double rating);
    // One star as an icon, for star buttons that pick a rating.
    static QIcon starIcon(bool filled, int size, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _filled;
    int _size;
    QColor _color;
};
