#pragma once

#include "api/astro_service.h"

#include <QWidget>

#include <vector>

class AppContext;
class ChoiceChip;
class QLabel;

// How the numbers are computed (the ayanamsa, the lunar node, the sunrise rule and the
// dasha year) and how charts are drawn, each a row of chips. A choice is saved at once and goes
// with every request made from then on.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext &context, QWidget *parent = nullptr);
    // The chip of each choice, in the order shown (for tests).
    const std::vector<ChoiceChip *> &chips() const { return _chips; }
    QString profileText() const;

private:
    void choose(QString CalcProfile::*field, const QString &value);
    void refresh();

    AppContext &_context;
    struct Choice
    {
        QString CalcProfile::*field;
        QString value;
        ChoiceChip *chip;
    };
    std::vector<Choice> _choices;
    std::vector<ChoiceChip *> _chips;
    QLabel *_line = nullptr;
};
