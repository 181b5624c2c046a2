#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
class PageBar;
class ReadingView;

// The inputs of one Muhurta search, as the page shows them.
struct MuhurtaInputs
{
    QString activity = QStringLiteral("general");
    QString start;
    int days = 30;
    QString city;
    bool showAll = false;
};

// What the page body can change.
struct MuhurtaHooks
{
    std::function<void(const QString &key)> setActivity;
    std::function<void(QWidget *anchor)> pickStart;
    std::function<void(int days)> setDays;
    std::function<void(const QString &city)> setCity;
    std::function<void()> showAll;
};

// The Muhurta finder: good days for an activity from a start date over 7 to 60 days in a
// city, best first, with reasons, good hours and hours to avoid. A page of its own.
class MuhurtaScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFirstRows = 10;
    static constexpr int kSpans[] = {7, 15, 30, 60};

    explicit MuhurtaScreen(AppContext &context, QWidget *parent = nullptr);

    const MuhurtaInputs &inputs() const { return _inputs; }
    ReadingView *readingView() const { return _view; }
    PageBar *pageBar() const { return _bar; }
    void setActivity(const QString &key);
    void setStart(const QString &date);
    void setDays(int days);
    void setCity(const QString &city);
    void showAll();
    QCoro::Task<> chooseStart();

private:
    void reload();
    void close();

    AppContext &_context;
    MuhurtaInputs _inputs;
    std::optional<QString> _cityOverride;
    PageBar *_bar;
    ReadingView *_view = nullptr;
};

// The city a search uses: the one chosen on the page, else the Panchang place's city, else
// "Delhi" for a place given by coordinates (the search takes a city name only).
QString muhurtaCity(const Place &panchangPlace, const std::optional<QString> &chosen);
// The good hours of a day: Abhijit first when it is a pair, then the good windows.
QStringList goodHours(const JsonView &row);
QStringList avoidHours(const JsonView &row);
// "Muhurta 07:19 – 08:37 · 09:54 – 04:10 (next day)": the stretches in which the activity's
// rules all hold, outside the hours to avoid; a window after midnight reads "night of 28/29";
// a day whose rules hold throughout reads "all day". Empty when the day has none.
QString muhurtaWindow(const JsonView &row);
// Whether every day of the answer is ruled out.
// What the card says of values on a boundary: a limb changing within minutes of sunrise, a
// window edge within minutes of another boundary; empty when neither.
QString nearBoundaryNote(const JsonView &row);
bool everyDayRuledOut(const JsonView &answer);

QWidget *buildMuhurtaBody(const JsonView &answer, const MuhurtaInputs &inputs,
                          const MuhurtaHooks &hooks);
// One scored day.
QWidget *buildMuhurtaDay(const JsonView &row);
