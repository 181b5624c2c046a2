#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AppContext;
class CardsPage;
class PageBar;
class QToolButton;
class ReadingView;

// One saved person's chart as a full page; follows the store, so an edit shows at once and
// a removal leaves an empty page.
class PersonScreen : public QWidget
{
    Q_OBJECT
public:
    PersonScreen(AppContext &context, QString id, QWidget *parent = nullptr);

    QString id() const { return _id; }
    PageBar *bar() const { return _bar; }
    ReadingView *readingView() const { return _view; }
    QToolButton *editButton() const { return _edit; }
    QToolButton *deleteButton() const { return _delete; }

    QCoro::Task<> edit();
    // Asks first; only a "Delete" answer closes the page and then removes the person.
    QCoro::Task<> confirmDelete();

private:
    void refresh();
    void leave();

    AppContext &_context;
    QString _id;
    PageBar *_bar;
    CardsPage *_body;
    ReadingView *_view = nullptr;
    QToolButton *_edit;
    QToolButton *_delete;
};
