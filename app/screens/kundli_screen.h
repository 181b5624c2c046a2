#pragma once

#include "platform/json_view.h"
#include "store/person.h"
#include "toolkit/icons.h"
#include "ui/hud.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <vector>

class AppContext;
class CardsPage;
class Column;
class PageBar;
class PdfButton;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ReadingView;
class SouthChart;
class Tag;

// A number of the reading screens: rounded to `digits` decimals, whole numbers without a
// decimal point, others without trailing zeros (12.0 → "12", 12.34 → "12.3"); an absent
// value is "—", any other value that is not a number shows its text form.
QString fmtNum(const JsonView &value, int digits = 1);
QString fmtNum(double value, int digits = 1);

// The letter of a person's avatar: the first user-perceived character in upper case (a
// Devanagari conjunct stays whole), "✦" for an empty name.
QString avatarLetter(const QString &name);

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

// A round avatar with one letter on a soft gold disc.
class Avatar : public QWidget
{
    Q_OBJECT
public:
    explicit Avatar(const QString &name, int size = 44, QWidget *parent = nullptr);
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _letter;
};

// A tappable card row: a leading widget, a title over a subtitle, a chevron at the end.
class TapRow : public HudPanel
{
    Q_OBJECT
public:
    TapRow(QWidget *leading, const QString &title, const QString &subtitle, bool chevron = true,
           QWidget *parent = nullptr);
    QString title() const;
    QString subtitle() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *_title;
    QLabel *_subtitle;
};

// The birth-chart reading of one person: the chart, key facts and doshas, planets, dasha
// periods, remedies, the deeper readings and the two PDF downloads.
class KundliView : public QWidget
{
    Q_OBJECT
public:
    // `data` is the whole answer; the chart object is its "k".
    KundliView(AppContext &context, const Person &person, const JsonView &data,
               QWidget *parent = nullptr);

    SouthChart *chart() const { return _chart; }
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

    AppContext &_context;
    Person _person;
    SouthChart *_chart = nullptr;
    std::vector<Tag *> _doshas;
    std::vector<PdfButton *> _pdfs;
    std::vector<TapRow *> _deeper;
};

// The Kundli tab: the people saved on this device, and "Add".
class KundliScreen : public QWidget
{
    Q_OBJECT
public:
    explicit KundliScreen(AppContext &context, QWidget *parent = nullptr);
    const std::vector<TapRow *> &rows() const { return _rows; }
    // "Add": the form titled "New chart"; a saved person is stored.
    QCoro::Task<> add();
    // Pushes the person's chart page.
    void openPerson(const QString &id);

private:
    void buildPage();
    void rebuild();

    AppContext &_context;
    QPointer<QWidget> _page;
    Column *_list = nullptr;
    std::vector<TapRow *> _rows;
};

// One saved person's chart as a full page; follows the store, so an edit shows at once and
// a removal leaves an empty page.
class PersonScreen : public QWidget
{
    Q_OBJECT
public:
    PersonScreen(AppContext &context, QString id, QWidget *parent = nullptr);

    QString id() const { return _id; }
    PageBar *bar() const { return _bar; }
    ReadingView *readingView() const { return _view; }
    QToolButton *editButton() const { return _edit; }
    QToolButton *deleteButton() const { return _delete; }

    QCoro::Task<> edit();
    // Asks first; only a "Delete" answer closes the page and then removes the person.
    QCoro::Task<> confirmDelete();

private:
    void refresh();
    void leave();

    AppContext &_context;
    QString _id;
    PageBar *_bar;
    CardsPage *_body;
    ReadingView *_view = nullptr;
    QToolButton *_edit;
    QToolButton *_delete;
};
