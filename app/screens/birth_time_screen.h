#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/report_page.h"

class AppContext;

// How sure a chart is of its birth time: how long each value it rests on holds, and every
// change of the ascendant, the navamsa ascendant, the Moon and the planets within two hours
// either side, the basis for checking a doubtful time.
class BirthTimeScreen : public ReportPage
{
    Q_OBJECT
public:
    BirthTimeScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);

    // The column shown for the Kundli answer's "birth_time" object.
    static QWidget *buildColumn(const JsonView &birthTime);
    // A value's name as the page shows it ("lagna" → "Lagna (ascendant)"), translated.
    static QString valueLabel(const QString &key);
};
