#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/report_page.h"

#include <vector>

class AppContext;

// A person's planetary strengths: the Shadbala as bars of each planet's ratio to its required
// minimum, and the Ashtakavarga as the familiar grid of the seven planets' points sign by sign
// with the sarvashtakavarga row under it and the rule the ascendant follows.
class StrengthScreen : public ReportPage
{
    Q_OBJECT
public:
    StrengthScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);
    // The column shown for an answer (its "s").
    static QWidget *buildColumn(const JsonView &s);

private:
    static QWidget *ashtakavargaCard(const JsonView &s);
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

// The Shadbala as a bar chart: a row per planet with its name, a bar of its total's ratio to
// the required minimum (a line marks 1.0; mint at or past it, amber short of it) and the
// numbers: the ratio, and the total in rupas over the required rupas.
class ShadbalaBars : public QWidget
{
    Q_OBJECT
public:
    explicit ShadbalaBars(const JsonView &shadbala, QWidget *parent = nullptr);
    int count() const { return int(_rows.size()); }
    QString name(int row) const { return _rows[std::size_t(row)].name; }
    double ratio(int row) const { return _rows[std::size_t(row)].ratio; }
    QString numbers(int row) const;
    QColor barColor(int row) const;
    // Where the row's bar and the required line are drawn, in this widget's pixels.
    QRectF barRect(int row) const;
    double requiredX() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Row
    {
        QString name;
        double ratio = 0;
        double rupas = 0;
        double required = 0;
    };
    QRectF track(int row) const;
    int nameWidth() const;
    int numbersWidth() const;
    std::vector<Row> _rows;
    double _scale = 2; // the ratio at the track's right end
};
