#pragma once

#include <QScrollArea>

// A scroll area that is exactly as tall as its content (plus the bar when it shows) and
// moves a wide content sideways.
class SidewaysScroll : public QScrollArea
{
    Q_OBJECT
public:
    explicit SidewaysScroll(QWidget *content, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
