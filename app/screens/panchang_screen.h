#pragma once

#include "platform/json_view.h"

#include <QCoroTask>

#include <QColor>
#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
class CardsPage;
class HudPanel;
class PlacePicker;
class QAbstractButton;
class QLabel;
class QPushButton;
class ReadingView;

// The Panchang tab: the Muhurta entry, the date bar with the place, and the day's reading
// for the chosen date and the People store's Panchang place.
class PanchangScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PanchangScreen(AppContext &context, QWidget *parent = nullptr);

    QString date() const { return _date; }
    // Shows the given day (YYYY-MM-DD).
    void go(const QString &date);
    // Moves the shown day by whole calendar days.
    void shift(int days);
    // Pull-to-refresh: a new request for the shown reading.
    void refresh();
    QCoro::Task<> chooseDate();
    void openMuhurta();

    ReadingView *readingView() const { return _view; }
    PlacePicker *placePicker() const { return _picker; }
    QPushButton *dateButton() const { return _dateButton; }
    QPushButton *todayButton() const { return _today; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBar();
    void updateBar();
    void reloadView();
    void retranslate();

    AppContext &_context;
    QString _date;
    CardsPage *_page;
    QAbstractButton *_previous;
    QAbstractButton *_next;
    QPushButton *_dateButton;
    QPushButton *_today;
    PlacePicker *_picker;
    ReadingView *_view = nullptr;
    int _overscroll = 0;
    qint64 _overscrollAt = 0;
};

// What the day's reading can ask of its screen.
struct PanchangHooks
{
    std::function<void(const QString &date)> go;
    std::function<void(const Json &slot)> openSlot;
};

// The day's reading: the "Right now" panel, the five limbs, timings and periods, the hour
// timeline, choghadiya, hora, lagna, the month calendar and the disclaimer.
QWidget *buildPanchangDay(const JsonView &answer, const PanchangHooks &hooks);
// "Right now": the verdict of this moment with its factors and the next good windows.
QWidget *buildRightNow(const JsonView &muhurta, const JsonView &next);
// The hour blocks of the day; a tap hands the slot to `openSlot`.
QWidget *buildTimeline(const JsonView &hours, const std::function<void(const Json &)> &openSlot);
// The body of the slot sheet; the close button calls `close`.
QWidget *buildSlotDetail(const JsonView &slot, const std::function<void()> &close);
QWidget *buildChoghadiya(const JsonView &items);
QWidget *buildHora(const JsonView &items);

// A list value joined with " – ", null as "—", anything else as text.
QString panchangSpan(const JsonView &value);
// The English label of a factor kind; an unknown kind is its own label.
QString factorLabel(const QString &kind);
// The four Panchang band words; anything else is the accent gold.
QColor panchangBand(const QString &word);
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
