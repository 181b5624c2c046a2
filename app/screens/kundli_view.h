#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "toolkit/icons.h"

#include <QWidget>

#include <vector>

class AppContext;
class BirthTimeStrip;
class PdfButton;
class Chart;
class Tag;
class TapRow;

// The deeper readings offered under a chart, in order.
struct DeeperReading
{
    const char *id;
    Icon icon;
    const char *title;    // English
    const char *subtitle; // English
};
const std::vector<DeeperReading> &deeperReadings();
// The screen a deeper reading opens; none while that screen is not part of the app yet.
QWidget *deeperReadingScreen(const QString &id, const Person &person, AppContext &context);

// The birth-chart reading of one person: the chart, key facts and doshas, planets, dasha
// periods, remedies, the deeper readings and the two PDF downloads.
class KundliView : public QWidget
{
    Q_OBJECT
public:
    // `data` is the whole answer; the chart object is its "k".
    KundliView(AppContext &context, const Person &person, const JsonView &data,
               QWidget *parent = nullptr);

    Chart *chart() const { return _chart; }
    // None when the chart has no birth time or place.
    BirthTimeStrip *birthTimeStrip() const { return _birthTime; }
    const std::vector<Tag *> &doshaTags() const { return _doshas; }
    const std::vector<PdfButton *> &pdfButtons() const { return _pdfs; }
    const std::vector<TapRow *> &deeperRows() const { return _deeper; }
    // Opens a deeper reading's screen, or tells that it is not there yet.
    void openDeeper(const QString &id);

private:
    QWidget *buildHead(const JsonView &k);
    QWidget *buildPlanets(const JsonView &k);
    QWidget *buildPeriods(const JsonView &k);
    QWidget *buildDeeper();
    // A PDF download of this person's `kind` under the block, saved as <prefix><dob>.pdf.
    QWidget *pdfRow(const QString &kind, const QString &fileKind, const QString &englishLabel,
                    int gap);

    AppContext &_context;
    Person _person;
    Chart *_chart = nullptr;
    BirthTimeStrip *_birthTime = nullptr;
    std::vector<Tag *> _doshas;
    std::vector<PdfButton *> _pdfs;
    std::vector<TapRow *> _deeper;
};
