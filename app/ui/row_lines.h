#pragma once

class QGridLayout;
class QWidget;

// The faint accent hairline a table draws above each of its rows after the headings (row 0),
// across the whole width of the widget: the planets table, the Ashtakavarga grid.
void paintRowLines(QWidget *widget, const QGridLayout *grid);
