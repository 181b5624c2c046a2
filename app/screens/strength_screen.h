#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/report_page.h"

class AppContext;

// A person's Ashtakavarga: the familiar grid of the seven planets' points sign by sign, the
// sarvashtakavarga row under it, and the rule the ascendant follows.
class StrengthScreen : public ReportPage
{
    Q_OBJECT
public:
    StrengthScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);
    // The column shown for an answer (its "s").
    static QWidget *buildColumn(const JsonView &s);
};

// The grid: a heading row of signs, one row per planet with its total, the sarva row; the
// ascendant's sign is marked.
class AshtakavargaGrid : public QWidget
{
    Q_OBJECT
public:
    explicit AshtakavargaGrid(const JsonView &grid, QWidget *parent = nullptr);
    // The text of a cell: row 0 is the heading, row 8 the sarvashtakavarga; column 0 the names,
    // 13 the totals.
    QString cell(int row, int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class QGridLayout *_grid;
};
