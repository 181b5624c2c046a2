#include "toolkit/navigator.h"

#include <QStackedLayout>

namespace {
QPointer<Navigator> &globalNavigator()
{
    static QPointer<Navigator> navigator;
    return navigator;
}
} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent), _stack(new QStackedLayout(this))
{
    _stack->setStackingMode(QStackedLayout::StackOne);
}

Navigator::~Navigator()
{
    // Resolve every waiting caller before the pages go away.
    while (!_pages.isEmpty())
        pop();
}

void Navigator::setRoot(QWidget *root)
{
    _stack->insertWidget(0, root);
    _stack->setCurrentIndex(_stack->count() - 1);
}

QWidget *Navigator::top() const
{
    return _pages.isEmpty() ? nullptr : _pages.last().data();
}

void Navigator::open(QWidget *page)
{
    _pages << page;
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
    page->setFocus();
    emit changed();
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->page = page;
    _waiters.push_back(waiter);
    open(page);
    struct Awaiter
    {
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const { return waiter->done; }
        void await_suspend(std::coroutine_handle<> handle) { waiter->resume = handle; }
        QVariant await_resume() const { return waiter->result; }
    };
    // A local, not a temporary: g++ 12 destroys temporaries inside co_await twice.
    Awaiter awaiter{waiter};
    co_return co_await awaiter;
}

void Navigator::pop(const QVariant &result)
{
    if (_pages.isEmpty())
        return;
    remove(_pages.last(), result);
}

void Navigator::remove(QWidget *page, const QVariant &result)
{
    const int index = int(_pages.indexOf(page));
    if (index < 0)
        return;
    _pages.removeAt(index);
    if (page) {
        _stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    if (!_pages.isEmpty())
        _stack->setCurrentWidget(_pages.last());
    else if (_stack->count() > 0)
        _stack->setCurrentIndex(0);
    emit changed();
    emit popped(page, result);
    // Resume the caller last: it may push the next page at once.
    for (auto it = _waiters.begin(); it != _waiters.end(); ++it) {
        if ((*it)->page != page)
            continue;
        const auto waiter = *it;
        _waiters.erase(it);
        waiter->result = result;
        waiter->done = true;
        if (waiter->resume)
            waiter->resume.resume();
        break;
    }
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (auto *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    return global();
}

Navigator *Navigator::global()
{
    return globalNavigator().data();
}

void Navigator::makeGlobal()
{
    globalNavigator() = this;
}

void Navigator::openFrom(const QWidget *from, QWidget *page)
{
    if (Navigator *navigator = of(from))
        navigator->open(page);
    else
        delete page;
}

void Navigator::closePage(QWidget *page)
{
    if (Navigator *navigator = of(page))
        navigator->remove(page);
}
