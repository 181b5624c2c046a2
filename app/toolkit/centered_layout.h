#pragma once

#include <QLayout>

// Holds one item centred horizontally, at most `maxWidth` wide, its height following its
// width (the column of a scrolling page).
class CenteredLayout : public QLayout
{
public:
    CenteredLayout(QWidget *parent, int maxWidth);
    ~CenteredLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return _item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? _item : nullptr; }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    int maxWidth() const { return _maxWidth; }

private:
    int innerWidth(int width) const;
    QLayoutItem *_item = nullptr;
    int _maxWidth;
};
