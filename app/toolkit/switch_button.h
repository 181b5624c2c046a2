#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track with a knob at its end, in the given colour when on.
// Checkable like a check box; disabled it fades.
class SwitchButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SwitchButton(const QColor &onColor, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _onColor;
};
