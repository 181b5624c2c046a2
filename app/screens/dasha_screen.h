#pragma once

#include "api/api.h"
#include "platform/json_view.h"
#include "store/person.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QWidget>

#include <set>
#include <utility>
#include <vector>

class AppContext;
class Column;
class SegmentedButton;

// One period of the tree: its lord, its dates and the age at its start, indented by its level;
// the running one boxed in the accent. A period with sub-periods opens them under it on a tap.
class DashaRow : public QWidget
{
    Q_OBJECT
public:
    DashaRow(int level, const JsonView &period, bool openable, bool open,
             QWidget *parent = nullptr);
    int level() const { return _level; }
    bool isCurrent() const { return _current; }
    QString lord() const { return _lord; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int _level;
    bool _current;
    QString _lord;
};

// The tree of one dasha system as the client opens it: the first-level periods, and under an
// opened one its sub-periods, fetched when first opened. The running branch comes opened.
class DashaTree : public QWidget
{
    Q_OBJECT
public:
    DashaTree(AppContext &context, Person person, QString system, const JsonView &d,
              QWidget *parent = nullptr);
    const std::vector<DashaRow *> &rows() const { return _rows; }
    // Opens or closes the period (antar = -1 for a first-level one); fetches it when needed.
    QCoro::Task<> toggle(int maha, int antar = -1);

private:
    void rebuild();
    Json *periodsOf(int maha, int antar);

    AppContext &_context;
    Person _person;
    QString _system;
    Json _d;
    std::set<std::pair<int, int>> _open; // (maha, -1) and (maha, antar)
    Column *_list;
    std::vector<DashaRow *> _rows;
};

// The dasha page of a person: Vimshottari or Yogini, the balance at birth and the tree.
class DashaScreen : public QWidget
{
    Q_OBJECT
public:
    DashaScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);
    SegmentedButton *systemSwitch() const { return _switch; }
    ReadingView *readingView() const { return _view; }
    DashaTree *tree() const;

private:
    void showSystem(const QString &system);
    ReadingView::Loader loader(const QString &system) const;
    ReadingView::Builder builder(const QString &system) const;
    QString reloadKey(const QString &system) const;

    AppContext &_context;
    Person _person;
    SegmentedButton *_switch;
    ReadingView *_view = nullptr;
};
