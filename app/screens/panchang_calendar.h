#pragma once

#include "platform/json_view.h"

#include <QString>
#include <QWidget>

#include <functional>

// The month of the Panchang answer ("cal"): weekday header from Sunday, the day cells with
// the Moon mark and tithi number, festival dots, today and the selected day, the month's
// festivals, and arrows to the 1st of the previous or next month. It selects days through
// `go` and keeps no state of its own.
QWidget *buildPanchangCalendar(const JsonView &cal, const std::function<void(const QString &)> &go);

// The 1st of the month `delta` months from year-month, as YYYY-MM-01.
QString monthStart(int year, int month, int delta);

// One day of the month grid.
class CalendarDayCell : public QWidget
{
    Q_OBJECT
public:
    // Width over height of a cell.
    static constexpr double kAspect = 0.9;
    CalendarDayCell(const QString &isoDate, const QString &day, const QString &marks, bool selected,
                    bool today, bool festival, QWidget *parent = nullptr);
    QString isoDate() const { return _iso; }
    QString dayText() const { return _day; }
    // The second line: Moon mark and tithi number, a single space when both are absent.
    QString marks() const { return _marks; }
    bool isSelected() const { return _selected; }
    bool isToday() const { return _today; }
    bool hasFestival() const { return _festival; }

signals:
    void clicked(const QString &isoDate);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _iso;
    QString _day;
    QString _marks;
    bool _selected;
    bool _today;
    bool _festival;
};

// Seven columns of cells 0.9 as wide as tall, 3 apart; as tall as its rows need.
class MonthGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 3;
    explicit MonthGrid(int lead, QWidget *parent = nullptr);
    void addCell(QWidget *cell);
    int lead() const { return _lead; }
    // The column (0 = Sunday) and row of the n-th day cell.
    QPoint position(int dayIndex) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    int _lead;
    QList<QWidget *> _cells;
};
