#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "ui/hud.h"
#include "ui/report_page.h"

#include <QColor>
#include <QString>

class AppContext;
class TintTile;

// The six topic reports behind the Kundli view's deeper readings: the divisional charts, the
// transits and the four life areas. Kinds outside the table show their own name as title.
class ReportScreen : public ReportPage
{
    Q_OBJECT
public:
    ReportScreen(AppContext &context, const QString &kind, const Person &person,
                 QWidget *parent = nullptr);

    // The English title and disclaimer of a kind; a kind with its own disclaimer gets the PDF
    // button.
    static QString title(const QString &kind);
    static const char *disclaimer(const QString &kind);
    static bool hasPdf(const QString &kind);
    // The kind's sections (none for an unknown kind), then the PDF button where it has one.
    static QWidget *buildColumn(const QString &kind, const JsonView &data, const Person &person,
                                AppContext *context);
};

// Blocks the reports and the annual chart share.
QWidget *readingCard(const JsonView &paragraphs, const char *englishTitle = "Reading");
// The dasha periods: lord, start → end and why, "Now" on the running one.
QWidget *periodsCard(const char *englishTitle, const JsonView &list);
// The "now" card of transits and the varga note; none when both are absent.
QWidget *transitsCard(const JsonView &report);
// A value that starts with a date (YYYY-MM-DD…) shown as DD-MM-YYYY; other texts unchanged.
QString dateShown(const JsonView &value);
// The medium title in accent gold, weight 800.
TextStyle glowLike();
// The box of the gochar and life-area cards: a tile washed with the colour.
TintTile *hudBox(const QColor &color);

// Share of a constitution score in whole per cent (halves away from zero); 0 when the
// total is 0.
int sharePercent(double value, double total);
