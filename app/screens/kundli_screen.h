#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <vector>

class AppContext;
class Column;
class TapRow;

// The Kundli tab: the people saved on this device, and "Add".
class KundliScreen : public QWidget
{
    Q_OBJECT
public:
    explicit KundliScreen(AppContext &context, QWidget *parent = nullptr);
    const std::vector<TapRow *> &rows() const { return _rows; }
    // "Add": the form titled "New chart"; a saved person is stored.
    QCoro::Task<> add();
    // Pushes the person's chart page.
    void openPerson(const QString &id);

private:
    void buildPage();
    void rebuild();

    AppContext &_context;
    QPointer<QWidget> _page;
    Column *_list = nullptr;
    std::vector<TapRow *> _rows;
};
