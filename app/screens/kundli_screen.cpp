#include "screens/kundli_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/highlight_row.h"
#include "ui/icon_tile.h"
#include "ui/pdf_button.h"
#include "ui/person_form.h"
#include "ui/view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kBlockGap = 14;
constexpr const char *kCardsDisclaimer =
    "Your birth details stay on this device; they are sent only to calculate the chart.";
constexpr const char *kReadingDisclaimer =
    "For guidance and reflection only — consult a qualified astrologer for important decisions.";

// The planets table: headings over one row per planet, hairlines between rows. Its scroll
// area moves it sideways when it is wider than the card.
class PlanetsTable : public QWidget
{
public:
    explicit PlanetsTable(const std::vector<JsonView> &planets, QWidget *parent)
        : QWidget(parent), _grid(new QGridLayout(this))
    {
        const auto &c = Theme::colors();
        _grid->setContentsMargins(4, 0, 4, 0);
        _grid->setHorizontalSpacing(28);
        _grid->setVerticalSpacing(0);
        const char *headings[] = {"Planet", "Sign", "Degree", "House", "Nakshatra"};
        for (int col = 0; col < 5; ++col) {
            auto *heading = makeLabel(t(headings[col]), Theme::TextRole::MediumLabel, {}, this);
            heading->setWordWrap(false);
            heading->setContentsMargins(0, 4, 0, 10);
            _grid->addWidget(heading, 0, col, numeric(col) ? Qt::AlignRight : Qt::AlignLeft);
        }
        int row = 1;
        for (const JsonView &planet : planets) {
            const bool retro = planet.flag("retro");
            QString name = t(planet.text("name"));
            if (retro)
                name += QStringLiteral(" (R)");
            auto *nameLabel =
                makeLabel(name, Theme::TextRole::BodyMedium, retro ? c.caution : c.onSurface, this);
            nameLabel->setFont(Theme::font(14, 700));
            const QString cells[] = {
                QString(),
                orDash(planet.text("sign")),
                fmtNum(planet["deg"], 2) + QStringLiteral("°"),
                orDash(planet.text("house")),
                planet.text("nakshatra"),
            };
            for (int col = 0; col < 5; ++col) {
                QLabel *label =
                    col == 0 ? nameLabel : makeLabel(cells[col], Theme::TextRole::Body, {}, this);
                label->setWordWrap(false);
                label->setContentsMargins(0, 9, 0, 9);
                _grid->addWidget(label, row, col, numeric(col) ? Qt::AlignRight : Qt::AlignLeft);
            }
            ++row;
        }
        _grid->setColumnStretch(4, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor line = Theme::withAlpha(Theme::colors().accent, 0.14);
        for (int row = 1; row < _grid->rowCount(); ++row) {
            const QRect cell = _grid->cellRect(row, 0);
            if (cell.isValid())
                p.fillRect(QRect(0, cell.top(), width(), 1), line);
        }
    }

private:
    static bool numeric(int col) { return col == 2 || col == 3; }
    QGridLayout *_grid;
};

// A scroll area that is exactly as tall as its content (plus the bar when it shows).
class SidewaysScroll : public QScrollArea
{
public:
    explicit SidewaysScroll(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setWidget(content);
        content->setAutoFillBackground(false); // setWidget turned it on: keep the card's fill
    }
    QSize sizeHint() const override
    {
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
        return {widget()->sizeHint().width(), widget()->sizeHint().height() + bar};
    }
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        setFixedHeight(sizeHint().height());
    }
};

void pushPage(QWidget *from, QWidget *page)
{
    if (Navigator *navigator = Navigator::of(from))
        navigator->open(page);
    else
        delete page;
}

} // namespace

QString fmtNum(double value, int digits)
{
    // Rounded the way it is written: with exactly `digits` decimals, read back.
    const double rounded = QString::number(value, 'f', std::max(0, digits)).toDouble();
    if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'g', QLocale::FloatingPointShortest);
}

QString fmtNum(const JsonView &value, int digits)
{
    if (const auto number = value.number())
        return fmtNum(*number, digits);
    return value.isNull() ? dash() : value.text();
}

QString avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("✦");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

const std::vector<DeeperReading> &deeperReadings()
{
    static const std::vector<DeeperReading> readings = {
        {"varga", Icon::Grid, "Divisional charts (Varga)",
         "D9 marriage, D10 career and more — the depth layer"},
        {"gochar", Icon::Globe, "Gochar (transits)", "Where the planets are now over your chart"},
        {"varshaphal", Icon::Repeat, "Varshaphal (this year)",
         "Your annual chart from your birthday"},
        {"medical", Icon::Healing, "Health", "Ayurvedic constitution and the body zones to watch"},
        {"wealth", Icon::Savings, "Wealth", "Dhana-yogas, wealth houses and good periods"},
        {"relationship", Icon::People, "Relationships",
         "Every bond of life — spouse, children, parents and more"},
        {"spirituality", Icon::Meditation, "Spirituality",
         "Your sadhana path and spiritual periods"},
        {"remedies", Icon::Leaf, "Remedies (Upaya)",
         "Gemstone, mantra, donation for the planets to strengthen"},
        {"deep", Icon::Book, "Deep Personal Report",
         "Destiny scores, numerology, dasha timeline — one report"},
    };
    return readings;
}

QWidget *deeperReadingScreen(const QString &, const Person &, AppContext &)
{
    // The report, annual chart, remedies and deep report screens join here as they land:
    // "varshaphal", "remedies" and "deep" have their own, every other id is a report kind.
    return nullptr;
}

Avatar::Avatar(const QString &name, int size, QWidget *parent)
    : QWidget(parent), _letter(avatarLetter(name))
{
    setFixedSize(size, size);
}

void Avatar::paintEvent(QPaintEvent *)
{
    const QColor gold = Theme::colors().accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(gold, 0.35), 1));
    p.setBrush(Theme::withAlpha(gold, 0.18));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(gold);
    p.setFont(Theme::font(width() * 0.42, 800));
    p.drawText(rect(), Qt::AlignCenter, _letter);
}

TapRow::TapRow(QWidget *leading, const QString &title, const QString &subtitle, bool chevron,
               QWidget *parent)
    : HudPanel(parent)
{
    const auto &c = Theme::colors();
    setLook(std::nullopt, 0.12, Theme::shapes().tapRow);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(14);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *texts = new Column(3, this);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    _title = texts->add(makeLabel(title, Theme::TextRole::BodyMedium, c.onSurface));
    _title->setFont(Theme::font(15, 700, 0.2));
    _subtitle = texts->add(makeLabel(subtitle, Theme::TextRole::Small, c.muted));
    _subtitle->setVisible(!subtitle.isEmpty());
    if (chevron) {
        auto *arrow = new QLabel(this);
        arrow->setPixmap(makeIcon(Icon::ChevronRight, c.muted, 20).pixmap(20, 20));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
}

QString TapRow::title() const
{
    return _title->text();
}

QString TapRow::subtitle() const
{
    return _subtitle->text();
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    HudPanel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    HudPanel::keyPressEvent(event);
}

void TapRow::enterEvent(QEnterEvent *event)
{
    setLook(Theme::colors().accent, 0.35, Theme::shapes().tapRow);
    HudPanel::enterEvent(event);
}

void TapRow::leaveEvent(QEvent *event)
{
    setLook(std::nullopt, 0.12, Theme::shapes().tapRow);
    HudPanel::leaveEvent(event);
}

KundliView::KundliView(AppContext &context, const Person &person, const JsonView &data,
                       QWidget *parent)
    : QWidget(parent), _context(context), _person(person)
{
    const JsonView k = data["k"];
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockGap);
    layout->addWidget(buildHead(k));
    layout->addWidget(buildPlanets(k));
    layout->addWidget(buildPeriods(k));
    layout->addWidget(buildDeeper());
    layout->addWidget(new Disclaimer(QString::fromUtf8(kReadingDisclaimer), this));
}

QWidget *KundliView::buildHead(const JsonView &k)
{
    auto *cols = new Cols(340, kBlockGap, this);

    QStringList signs;
    for (const JsonView &sign : k.list("rashi_short"))
        signs << sign.text();
    const QString title = _person.name.isEmpty() ? t("Lagna") : _person.name;
    const QString subtitle = fmtDob(_person.dob) + QLatin1Char('\n') + _person.tob +
                             QStringLiteral(" · ") + _person.place.label;
    auto *chartCard = cols->add(new SectionCard(t("Birth chart (Rashi · D1)"), Icon::Grid));
    _chart =
        chartCard->add(new SouthChart(SouthChart::parse(k["by_sign"]), signs,
                                      SouthChart::signIndex(k["lagna_i"]), {}, title, subtitle));

    auto *glance = cols->add(new SectionCard(t("At a glance"), Icon::Star));
    glance->add(new KV(t("Lagna (ascendant)"), orDash(k.text("lagna")) + QLatin1Char(' ') +
                                                   fmtNum(k["lagna_deg"]) + QStringLiteral("°")));
    glance->add(new KV(t("Moon sign (Rashi)"), orDash(k.text("moon_sign"))));
    glance->add(new KV(t("Sun sign"), orDash(k.text("sun_sign"))));
    glance->add(new KV(t("Nakshatra"), orDash(k.text("nakshatra"))));

    const JsonView doshas = k["doshas"];
    const QColor amber = Theme::colors().caution;
    const QColor green = Theme::colors().good;
    struct Flag
    {
        const char *key;
        const char *on;
        const char *off;
    };
    const Flag flags[] = {{"manglik", "Manglik", "Not Manglik"},
                          {"kaal_sarp", "Kaal Sarp dosha", "No Kaal Sarp"},
                          {"sade_sati", "Sade Sati running", "No Sade Sati"}};
    auto *tags = new FlowRow(6);
    tags->setContentsMargins(0, 10, 0, 0);
    for (const Flag &flag : flags) {
        const bool on = doshas.flag(flag.key);
        _doshas.push_back(tags->add(new Tag(t(on ? flag.on : flag.off), on ? amber : green)));
    }
    glance->add(tags);

    auto *pdfRow = new QWidget;
    auto *pdfLayout = new QHBoxLayout(pdfRow);
    pdfLayout->setContentsMargins(0, 14, 0, 0);
    _pdfs.push_back(new PdfButton(_context.service(),
                                  _context.service().pdfUrl(QStringLiteral("kundli"), _person),
                                  QStringLiteral("kundali-") + _person.dob + QStringLiteral(".pdf"),
                                  QStringLiteral("Kundli PDF"), pdfRow));
    pdfLayout->addWidget(_pdfs.back());
    pdfLayout->addStretch(1);
    glance->add(pdfRow);
    return cols;
}

QWidget *KundliView::buildPlanets(const JsonView &k)
{
    auto *card = new SectionCard(t("Planets"), Icon::Orbit, nullptr, this);
    card->add(new SidewaysScroll(new PlanetsTable(k.list("planets"), nullptr), nullptr));
    return card;
}

QWidget *KundliView::buildPeriods(const JsonView &k)
{
    auto *cols = new Cols(340, kBlockGap, this);
    auto *dashaCard = cols->add(new SectionCard(t("Vimshottari Mahadasha"), Icon::Timer));
    auto *periods = dashaCard->add(new Column(4));
    for (const JsonView &period : k.list("dasha")) {
        const bool current = period.flag("current");
        const QString span = orDash(fmtDob(period.text("start").left(10))) + QStringLiteral(" → ") +
                             orDash(fmtDob(period.text("end").left(10)));
        periods->add(
            new HighlightRow(orDash(t(period.text("lord"))), span, current,
                             current ? std::optional(Theme::colors().accent) : std::nullopt));
    }

    auto *remediesCard = cols->add(new SectionCard(t("Remedies"), Icon::Leaf));
    const QColor gold = Theme::colors().accent;
    for (const JsonView &remedy : k.list("remedies")) {
        auto *item = new Column(2);
        item->setContentsMargins(0, 0, 0, 10);
        item->add(makeLabel(remedy.text("title"), Theme::TextRole::SmallTitle, gold));
        auto *detail = new QLabel;
        detail->setWordWrap(true);
        detail->setTextFormat(Qt::RichText);
        detail->setFont(Theme::font(Theme::TextRole::Body));
        detail->setText(QStringLiteral("<div style=\"line-height: 140%;\">%1</div>")
                            .arg(remedy.text("detail").toHtmlEscaped()));
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, Theme::colors().onSurface);
        detail->setPalette(palette);
        item->add(detail);
        remediesCard->add(item);
    }
    return cols;
}

QWidget *KundliView::buildDeeper()
{
    auto *card = new SectionCard(t("Deeper readings"), Icon::Sparkle, nullptr, this);
    auto *cols = card->add(new Cols(260, 8));
    for (const DeeperReading &reading : deeperReadings()) {
        auto *row = cols->add(
            new TapRow(new IconTile(reading.icon, 36), t(reading.title), t(reading.subtitle)));
        const QString id = QString::fromLatin1(reading.id);
        connect(row, &TapRow::tapped, this, [this, id] { openDeeper(id); });
        _deeper.push_back(row);
    }
    auto *pdfRow = new QWidget;
    auto *pdfLayout = new QHBoxLayout(pdfRow);
    pdfLayout->setContentsMargins(0, 12, 0, 0);
    _pdfs.push_back(new PdfButton(
        _context.service(), _context.service().pdfUrl(QStringLiteral("life"), _person),
        QStringLiteral("life-report-") + _person.dob + QStringLiteral(".pdf"),
        QStringLiteral("Complete Life Report (PDF)"), pdfRow));
    pdfLayout->addWidget(_pdfs.back());
    pdfLayout->addStretch(1);
    card->add(pdfRow);
    return card;
}

void KundliView::openDeeper(const QString &id)
{
    if (QWidget *screen = deeperReadingScreen(id, _person, _context))
        pushPage(this, screen);
    else
        showMessage(this, t("Coming soon."));
}

KundliScreen::KundliScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildPage();
    connect(&context.people(), &People::changed, this, [this] { rebuild(); });
    // Every text of the page is the program's own: build it again in the new language.
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { buildPage(); });
}

void KundliScreen::buildPage()
{
    if (_page) {
        layout()->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    auto *page = new CardsPage(this);
    _page = page;
    layout()->addWidget(page);
    auto *add = makeButton(t("Add"), ButtonKind::Filled, Icon::Plus);
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    auto *card = page->add(new SectionCard(t("My charts"), Icon::People, add));
    _list = card->add(new Column(10));
    page->add(new Disclaimer(QString::fromUtf8(kCardsDisclaimer)));
    rebuild();
}

void KundliScreen::rebuild()
{
    _rows.clear();
    while (QLayoutItem *item = _list->layout()->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto &people = _context.people().list();
    if (people.empty()) {
        _list->add(new EmptyState(
            Icon::Sparkle,
            t("Add your birth details to see your Kundli — your chart, planets, dasha and "
              "remedies."),
            _list));
        return;
    }
    for (const Person &person : people) {
        const QString subtitle = fmtDob(person.dob) + QStringLiteral(" · ") + person.tob +
                                 QStringLiteral(" · ") + person.place.label;
        auto *row =
            new TapRow(new Avatar(person.name), person.name.isEmpty() ? t("Unnamed") : person.name,
                       subtitle, true, _list);
        const QString id = person.id;
        connect(row, &TapRow::tapped, this, [this, id] { openPerson(id); });
        _list->add(row);
        _rows.push_back(row);
    }
}

QCoro::Task<> KundliScreen::add()
{
    // Only the store is touched after the form: it outlives this screen.
    People &people = _context.people();
    const auto person =
        co_await editPerson(people, this, std::nullopt, QStringLiteral("New chart"));
    if (person)
        co_await people.put(*person);
}

void KundliScreen::openPerson(const QString &id)
{
    pushPage(this, new PersonScreen(_context, id));
}

PersonScreen::PersonScreen(AppContext &context, QString id, QWidget *parent)
    : QWidget(parent), _context(context), _id(std::move(id)), _bar(new PageBar(QString(), this)),
      _body(new CardsPage(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _edit = makeIconButton(Icon::Edit, t("Edit"), _bar);
    _delete = makeIconButton(Icon::Delete, t("Delete"), _bar);
    _bar->addAction(_edit);
    _bar->addAction(_delete);
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(_body, this), 1);

    connect(_bar, &PageBar::back, this, [this] { leave(); });
    connect(_edit, &QToolButton::clicked, this, [this] { edit(); });
    connect(_delete, &QToolButton::clicked, this, [this] { confirmDelete(); });
    connect(&context.people(), &People::changed, this, [this] { refresh(); });
    // The server language is part of the reading's identity.
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void PersonScreen::refresh()
{
    const auto person = _context.people().byId(_id);
    _bar->setVisible(bool(person));
    _body->setVisible(bool(person));
    if (!person)
        return;
    _bar->setTitle(person->name.isEmpty() ? t("Kundli") : person->name);
    for (auto [button, text] : {std::pair{_edit, "Edit"}, std::pair{_delete, "Delete"}}) {
        button->setToolTip(t(text));
        button->setAccessibleName(t(text));
    }

    AppContext &context = _context;
    AstroService &service = context.service();
    ReadingView::Loader load = [&service, p = *person] { return service.kundli(p); };
    ReadingView::Builder build = [&context, p = *person](const JsonView &data) -> QWidget * {
        return new KundliView(context, p, data);
    };
    const QString key = person->key() + engineLang();
    if (!_view) {
        _view = _body->add(new ReadingView(load, build, key));
        return;
    }
    _view->rebuild(load, build, key);
}

void PersonScreen::leave()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->remove(this);
}

QCoro::Task<> PersonScreen::edit()
{
    // Only the store is touched after the form: it outlives this screen.
    People &people = _context.people();
    const auto person = people.byId(_id);
    if (!person)
        co_return;
    const auto edited = co_await editPerson(people, this, person);
    if (edited)
        co_await people.put(*edited);
}

QCoro::Task<> PersonScreen::confirmDelete()
{
    QPointer self(this);
    auto *dialog = new HudDialog(this, t("Delete this chart?"));
    dialog->body()->addWidget(
        makeLabel(t("Only the saved birth details are removed from this device."),
                  Theme::TextRole::Body, {}, dialog->panel()));
    auto *cancel = makeButton(t("Cancel"), ButtonKind::Text, {}, dialog->panel());
    auto *confirm = makeButton(t("Delete"), ButtonKind::Filled, {}, dialog->panel());
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &HudDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &HudDialog::accept);
    const int answer = co_await dialog->run();
    if (!self || answer != HudDialog::Accepted)
        co_return;
    // Close the page first, so it never shows a person that is being removed.
    People &people = _context.people();
    const QString id = _id;
    leave();
    co_await people.remove(id);
}
