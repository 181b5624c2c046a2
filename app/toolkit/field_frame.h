#pragma once

#include "toolkit/icons.h"

#include <QWidget>

#include <optional>

// The outlined frame of an input field: rounded outline (the accent when focused), a muted
// label that floats onto the outline when the field has content, focus or an example value
// of its own (the label never covers the example), and an optional leading icon. The control
// inside draws no frame of its own.
class FieldFrame : public QWidget
{
    Q_OBJECT
public:
    FieldFrame(const QString &label, QWidget *control, std::optional<Icon> icon = {},
               QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return _label; }
    QWidget *control() const { return _control; }
    bool isFloating() const;
    // Where the label is drawn, in this widget's coordinates: in the outline's notch when it
    // floats, inside the field otherwise.
    QRectF labelRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QWidget *_control;
    std::optional<Icon> _icon;
};
