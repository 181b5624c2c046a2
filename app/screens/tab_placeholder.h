#pragma once

#include "toolkit/icons.h"

#include <QWidget>

class QLabel;

// A tab that has no screen of its own yet: its icon, its name and a short line.
class TabPlaceholder : public QWidget
{
    Q_OBJECT
public:
    TabPlaceholder(const char *englishLabel, Icon icon, QWidget *parent = nullptr);

private:
    void retranslate();

    const char *_label;
    Icon _icon;
    QLabel *_title;
    QLabel *_line;
};
