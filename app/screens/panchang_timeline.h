#pragma once

#include "platform/json_view.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// The hour blocks of the day; a tap hands the slot to `openSlot`.
QWidget *buildTimeline(const JsonView &hours, const std::function<void(const Json &)> &openSlot);
// The body of the slot sheet; the close button calls `close`.
QWidget *buildSlotDetail(const JsonView &slot, const std::function<void()> &close);

// One hora block of the timeline: its start over the day or night mark, in its band colour.
class SlotBlock : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 62;
    SlotBlock(const QString &from, bool night, const QColor &band, bool current,
              QWidget *parent = nullptr);
    QColor bandColor() const { return _band; }
    bool isCurrent() const { return _current; }
    QString from() const { return _from; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _from;
    bool _night;
    QColor _band;
    bool _current;
};
