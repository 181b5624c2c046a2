#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// An indeterminate progress ring that turns only while it is shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(const QColor &color, int size = 36, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _color;
    QTimer *_timer;
    int _angle = 0;
};
