#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/view.h"

#include <QWidget>

class AppContext;
class CardsPage;
class GlowLabel;
class PageBar;
class QToolButton;

// The annual chart (Varshaphal) of one year at a time, from the current year on; arrows step
// to other years, never before the year of birth.
class VarshaphalScreen : public QWidget
{
    Q_OBJECT
public:
    VarshaphalScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);

    int year() const { return _year; }
    void setYear(int year);
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    PageBar *bar() const { return _bar; }
    ReadingView *readingView() const { return _view; }

    // The first four characters of the date of birth as a year; 1900 when they are not one.
    static int birthYear(const QString &dob);
    // The year column of an answer (its "v").
    static QWidget *buildColumn(const JsonView &v, int year, const Person &person,
                                AppContext *context);
    // "14-08-2025 10:42:00" for 2025-08-14T10:42:00; a plain date shows the date alone.
    static QString solarReturnText(const JsonView &v);

private:
    void refresh();
    ReadingView::Loader loader() const;
    ReadingView::Builder builder() const;
    QString reloadKey() const;

    AppContext &_context;
    Person _person;
    int _year;
    PageBar *_bar;
    CardsPage *_body;
    QToolButton *_previous;
    QToolButton *_next;
    GlowLabel *_yearLabel;
    ReadingView *_view;
};
