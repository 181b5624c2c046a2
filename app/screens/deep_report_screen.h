#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/report_page.h"

#include <QColor>

class AppContext;

// The deep personal report: the destiny scorecard of the four life areas, the reading, the
// chart snapshot, numerology with the Lo Shu grid, the dasha timeline, the key remedies and
// the PDF.
class DeepReportScreen : public ReportPage
{
    Q_OBJECT
public:
    DeepReportScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);

    // Green from 28 of 40, gold from 20, amber below.
    static QColor scoreColor(std::optional<double> total);
    // "Parashari: Health 7 · Wealth 6 · …", one line per scoring school.
    static QString schoolsLine(const JsonView &disc);
};

// The Lo Shu grid: a row of cells per layout row; a digit that occurs shows once per time.
class LoShuGrid : public QWidget
{
    Q_OBJECT
public:
    explicit LoShuGrid(const JsonView &grid, QWidget *parent = nullptr);
    // The cells' texts, row by row.
    QStringList cellTexts() const { return _cells; }
    static QString cellText(int digit, double count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::vector<int>> _layout;
    std::vector<std::vector<double>> _counts;
    QStringList _cells;
};
