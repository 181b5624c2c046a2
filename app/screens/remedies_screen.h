#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/report_page.h"

class AppContext;

// A person's remedies: where they come from, one card per planet to strengthen, the remedies
// safe for everyone and the caution about gemstones.
class RemediesScreen : public ReportPage
{
    Q_OBJECT
public:
    RemediesScreen(AppContext &context, const Person &person, QWidget *parent = nullptr);

    // The column shown for an answer (its "r").
    static QWidget *buildColumn(const JsonView &r);
    // The source line: the chart's lagna and Moon sign, or the date-of-birth note.
    static QString sourceText(const JsonView &r);
};

// One planet's remedy card: the planet, the reason and the mantra, gem, metal, rudraksha,
// colour, deity, day and donation.
QWidget *remedyCard(const JsonView &card);
