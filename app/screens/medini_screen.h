#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppContext;
class CardsPage;
class Column;
class ReadingView;
class SegmentedButton;

// The World sky tab: the day's shared sky for a date and city, the year's Samvatsara chart
// with its eclipses, and a fixed explanation of mundane astrology.
class MediniScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MediniScreen(AppContext &context, QWidget *parent = nullptr);

    QString view() const { return _view; }
    // The day shown: the one chosen, else today at the city's place.
    QString date() const;
    int year() const;
    QString city() const;
    // Today's date at the city asked for, which need not be India's or the computer's.
    QString today() const;
    void setView(const QString &view);
    void setDate(const QString &date);
    void setYear(int year);
    void chooseCity(const QString &city);
    QCoro::Task<> pickDate();
    ReadingView *readingView() const { return _reading; }

    // Green from 7, gold from 5, amber from 4, red below; an absent score counts as 0.
    static QColor scoreColor(std::optional<double> score);
    // Green for "favour", "good" or "strong"; else gold for "mixed", "steady", "moderate" or
    // "neutral"; else amber.
    static QColor tendencyColor(const QString &tendency);
    // The chosen city, else the Panchang place's city, or Delhi for a place by coordinates.
    static QString mediniCity(const Place &panchangPlace, const std::optional<QString> &chosen);
    static QWidget *buildDay(const JsonView &answer);
    static QWidget *buildYear(const JsonView &answer);
    static QWidget *buildAbout();

protected:
    // A tab builds (and asks the server) the first time it is shown, not when the shell
    // creates it.
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *bar();

    AppContext &_context;
    bool _built = false;
    QString _view = QStringLiteral("day");
    std::optional<QString> _date; // none: today, whenever the tab is built
    std::optional<int> _year;     // none: this year at the city
    std::optional<QString> _cityOverride;
    CardsPage *_page;
    SegmentedButton *_views;
    Column *_barSlot;
    Column *_bodySlot;
    QPointer<QWidget> _bar;
    QPointer<QWidget> _about;
    ReadingView *_reading = nullptr;
};
