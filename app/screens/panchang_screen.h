#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AppContext;
class CardsPage;
class PlacePicker;
class QAbstractButton;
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
