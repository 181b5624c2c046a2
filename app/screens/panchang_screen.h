#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppContext;
class CardsPage;
class PlacePicker;
class QAbstractButton;
class QPushButton;
class QTimer;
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
    // While today (or yesterday, whose almanac day lasts until today's sunrise) is shown,
    // reloads once the shown "Right now" verdict has ended by the app's clock; otherwise sets
    // the timer for its end. Returns whether it reloaded.
    bool reloadIfVerdictEnded();
    QTimer *verdictTimer() const { return _verdictTimer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows a day; from the calendar, `calendarTop` is where its card sits in the viewport,
    // and the new day's calendar is kept there while it lays out.
    void showDay(const QString &date, std::optional<int> calendarTop);
    void goFromCalendar(const QString &date);
    void keepCalendarInPlace();
    QWidget *buildBar();
    void updateBar();
    void reloadView();
    void retranslate();
    void watchVerdict(std::optional<qint64> until);

    AppContext &_context;
    QString _date;
    CardsPage *_page;
    QAbstractButton *_previous;
    QAbstractButton *_next;
    QPushButton *_dateButton;
    QPushButton *_today;
    PlacePicker *_picker;
    ReadingView *_view = nullptr;
    QTimer *_verdictTimer;
    std::optional<qint64> _verdictUntil;
    qint64 _reloadedAt = 0;          // the end that last caused a reload: a saved copy never loops
    std::optional<int> _calendarTop; // held until the user scrolls or goes elsewhere
    QPointer<QWidget> _anchoredCalendar;
    int _overscroll = 0;
    qint64 _overscrollAt = 0;
};
