#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <list>
#include <memory>

class QStackedLayout;

// A page stack over the shell: pushed pages cover the whole window, and the caller can
// await the result the page pops with.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void setRoot(QWidget *root);
    // Shows the page over everything and resolves with its result when it is popped.
    QCoro::Task<QVariant> push(QWidget *page);
    // Shows the page without waiting for it.
    void open(QWidget *page);
    // Pops the top page (never the root) with a result.
    void pop(const QVariant &result = {});
    // Pops the given page if it is on the stack.
    void remove(QWidget *page, const QVariant &result = {});
    int depth() const { return int(_pages.size()); }
    QWidget *top() const;

    // The navigator that holds the widget, or the global one when it has none.
    static Navigator *of(const QWidget *widget);
    // Shows the page on the navigator that holds `from`; with none the page is deleted.
    static void openFrom(const QWidget *from, QWidget *page);
    // Takes the page off the navigator that holds it (the page's own back or close).
    static void closePage(QWidget *page);
    // The global handle on the root stack, for code outside any screen.
    static Navigator *global();
    void makeGlobal();

signals:
    void changed();
    void popped(QWidget *page, const QVariant &result);

private:
    // A caller waiting for a page's result.
    struct Waiter
    {
        const QWidget *page = nullptr; // identity only
        QVariant result;
        bool done = false;
        std::coroutine_handle<> resume;
    };

    QStackedLayout *_stack;
    std::list<std::shared_ptr<Waiter>> _waiters;
    QList<QPointer<QWidget>> _pages;
};
