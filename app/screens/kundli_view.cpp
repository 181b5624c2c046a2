#include "screens/kundli_view.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/birth_time_screen.h"
#include "screens/dasha_screen.h"
#include "screens/deep_report_screen.h"
#include "screens/remedies_screen.h"
#include "screens/report_screen.h"
#include "screens/strength_screen.h"
#include "screens/varshaphal_screen.h"
#include "theme.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "ui/birth_time_strip.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/highlight_row.h"
#include "ui/icon_tile.h"
#include "ui/pdf_button.h"
#include "ui/row_lines.h"
#include "ui/sideways_scroll.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kBlockGap = 14;
constexpr const char *kReadingDisclaimer =
    "For guidance and reflection only — consult a qualified astrologer for important decisions.";

// The planets table: headings over one row per planet, hairlines between rows. Its scroll
// area moves it sideways when it is wider than the card.
class PlanetsTable : public QWidget
{
public:
    // `unsure` names the birth values that change within minutes of the birth time: the
    // Moon's cells that show them are amber.
    PlanetsTable(const std::vector<JsonView> &planets, const QStringList &unsure, QWidget *parent)
        : QWidget(parent), _grid(new QGridLayout(this))
    {
        const auto &c = Theme::colors();
        _grid->setContentsMargins(4, 0, 4, 0);
        // Narrow enough that the nakshatra's pada still shows in a 600-pixel window.
        _grid->setHorizontalSpacing(18);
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
            const bool moon = planet.text("name") == u"Moon";
            const bool unsureCell[] = {
                false, moon && unsure.contains(QStringLiteral("moon_sign")), false, false,
                moon && (unsure.contains(QStringLiteral("nakshatra")) ||
                         unsure.contains(QStringLiteral("pada")))};
            for (int col = 0; col < 5; ++col) {
                QLabel *label =
                    col == 0 ? nameLabel
                             : makeLabel(cells[col], Theme::TextRole::Body,
                                         unsureCell[col] ? std::optional(c.caution) : std::nullopt,
                                         this);
                label->setWordWrap(false);
                label->setContentsMargins(0, 9, 0, 9);
                _grid->addWidget(label, row, col, numeric(col) ? Qt::AlignRight : Qt::AlignLeft);
            }
            ++row;
        }
        _grid->setColumnStretch(4, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintRowLines(this, _grid); }

private:
    static bool numeric(int col) { return col == 2 || col == 3; }
    QGridLayout *_grid;
};

} // namespace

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
        {"dasha", Icon::Timer, "Dasha periods",
         "Vimshottari to three levels with the running period, and Yogini"},
        {"strength", Icon::Grid, "Planetary strength",
         "Shadbala against the required minimum, and the Ashtakavarga"},
    };
    return readings;
}

QWidget *deeperReadingScreen(const QString &id, const Person &person, AppContext &context)
{
    if (id == u"dasha")
        return new DashaScreen(context, person);
    if (id == u"strength")
        return new StrengthScreen(context, person);
    if (id == u"remedies")
        return new RemediesScreen(context, person);
    if (id == u"deep")
        return new DeepReportScreen(context, person);
    if (id == u"varshaphal")
        return new VarshaphalScreen(context, person);
    for (const char *kind :
         {"varga", "gochar", "medical", "wealth", "relationship", "spirituality"})
        if (id == QLatin1String(kind))
            return new ReportScreen(context, id, person);
    return nullptr;
}

KundliView::KundliView(AppContext &context, const Person &person, const JsonView &data,
                       QWidget *parent)
    : QWidget(parent), _context(context), _person(person)
{
    const JsonView k = data["k"];
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockGap);
    // Only a chart with a birth time and place has a moment to be sure of.
    if (k["birth_time"].isObject()) {
        _birthTime = new BirthTimeStrip(k["birth_time"], true, this);
        connect(_birthTime, &TapRow::tapped, this, [this] {
            Navigator::openFrom(this, new BirthTimeScreen(_context, _person));
        });
        layout->addWidget(_birthTime);
    }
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
    _chart = new Chart(Chart::parse(k["by_sign"]), signs, Chart::signIndex(k["lagna_i"]), {}, title,
                       subtitle);
    _chart->setStyle(chartStyleNamed(_context.service().profile().chartStyle));
    chartCard->add(new ChartWithMoon(_chart));

    auto *glance = cols->add(new SectionCard(t("At a glance"), Icon::Star));
    // A value that changes within minutes of the birth time is amber, with a note below.
    const QStringList unsure = BirthTimeStrip::sensitiveKeys(k["birth_time"]);
    auto mark = [&](std::initializer_list<const char *> keys) -> std::optional<QColor> {
        for (const char *key : keys)
            if (unsure.contains(QLatin1String(key)))
                return Theme::colors().caution;
        return std::nullopt;
    };
    glance->add(new KV(t("Lagna (ascendant)"),
                       orDash(k.text("lagna")) + QLatin1Char(' ') + fmtNum(k["lagna_deg"]) +
                           QStringLiteral("°"),
                       mark({"lagna", "navamsa_lagna"})));
    glance->add(new KV(t("Moon sign (Rashi)"), orDash(k.text("moon_sign")), mark({"moon_sign"})));
    glance->add(new KV(t("Sun sign"), orDash(k.text("sun_sign"))));
    glance->add(new KV(t("Nakshatra"), orDash(k.text("nakshatra")),
                       mark({"nakshatra", "pada"})));
    if (!unsure.isEmpty()) {
        auto *note = makeLabel(t("Amber values change within 5 minutes of the birth time."),
                               Theme::TextRole::Small, Theme::colors().caution);
        note->setObjectName(QStringLiteral("birthTimeNote"));
        glance->add(note);
    }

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

    glance->add(pdfRow(QStringLiteral("kundli"), QStringLiteral("kundali"),
                       QStringLiteral("Kundli PDF"), 14));
    return cols;
}

QWidget *KundliView::buildPlanets(const JsonView &k)
{
    auto *card = new SectionCard(t("Planets"), Icon::Orbit, nullptr, this);
    card->add(new SidewaysScroll(new PlanetsTable(k.list("planets"),
                                                  BirthTimeStrip::sensitiveKeys(k["birth_time"]),
                                                  nullptr), nullptr));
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
    cols->setEqualHeights(true);
    for (const DeeperReading &reading : deeperReadings()) {
        auto *row = cols->add(
            new TapRow(new IconTile(reading.icon, 36), t(reading.title), t(reading.subtitle)));
        const QString id = QString::fromLatin1(reading.id);
        connect(row, &TapRow::tapped, this, [this, id] { openDeeper(id); });
        _deeper.push_back(row);
    }
    card->add(pdfRow(QStringLiteral("life"), QStringLiteral("life-report"),
                     QStringLiteral("Life reading (PDF)"), 12));
    return card;
}

QWidget *KundliView::pdfRow(const QString &kind, const QString &fileKind,
                            const QString &englishLabel, int gap)
{
    QWidget *row = ::pdfRow(_context.service(), kind, _person, fileKind, englishLabel);
    row->setContentsMargins(0, gap, 0, 0);
    _pdfs.push_back(row->findChild<PdfButton *>());
    return row;
}

void KundliView::openDeeper(const QString &id)
{
    if (QWidget *screen = deeperReadingScreen(id, _person, _context))
        Navigator::openFrom(this, screen);
    else
        showMessage(this, t("Coming soon."));
}
