#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppContext;
class CardsPage;
class Column;
class QPushButton;
class ReadingView;

// The Matching tab: two people from the saved charts or new details, "Match", then the
// Ashtakoota score, the eight kootas against their maxima, the doshas and both summaries.
// The chosen pair lives here; a person saved through "New details" also joins the saved
// charts.
class MilanScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MilanScreen(AppContext &context, QWidget *parent = nullptr);

    const std::optional<Person> &boy() const { return _boy; }
    const std::optional<Person> &girl() const { return _girl; }
    int run() const { return _run; }
    QPushButton *matchButton() const { return _match; }
    ReadingView *readingView() const { return _view; }

    void choose(bool boy, const Person &person);
    void match();
    // Opens the form for one side, filled with that side's person; the saved person is
    // chosen and kept in People.
    QCoro::Task<> enterDetails(bool boy);

    // The result column for an answer.
    static QWidget *buildResult(const JsonView &answer);
    // Green from 18 of 36, amber from 14.4, red below.
    static QColor totalColor(double total);
    // The maximum of a koota by name; none for a name outside the table.
    static std::optional<double> kootaMaximum(const QString &name);

private:
    void rebuild();
    QWidget *picker(bool boy);

    AppContext &_context;
    std::optional<Person> _boy;
    std::optional<Person> _girl;
    int _run = 0;
    CardsPage *_page;
    Column *_pickerSlot;
    QPointer<QWidget> _pickers;
    QPushButton *_match = nullptr;
    ReadingView *_view = nullptr;
};
