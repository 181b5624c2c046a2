#include "screens/report_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/pdf_button.h"
#include "ui/tint_tile.h"
#include "ui/view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

const QColor kGreen = QColor::fromRgba(Theme::kMint);
const QColor kAmber = QColor::fromRgba(Theme::kAmber);
const QColor kRed = QColor::fromRgba(Theme::kRose);
const QColor kPink = QColor::fromRgba(Theme::kPink);

struct Kind
{
    const char *id;
    const char *title;
    const char *disclaimer; // null: the general one, and no PDF
};

constexpr Kind kKinds[] = {
    {"varga", "Divisional charts (Varga)", nullptr},
    {"gochar", "Gochar (transits)", nullptr},
    {"medical", "Health astrology",
     "For guidance and reflection only — not a medical diagnosis. Always consult a qualified "
     "doctor."},
    {"wealth", "Wealth astrology",
     "For guidance and reflection only — not financial or investment advice. Consult a "
     "qualified advisor."},
    {"relationship", "Relationships with all",
     "For guidance and reflection only — relationships grow through understanding, seva and "
     "effort."},
    {"spirituality", "Spirituality & Moksha",
     "For reflection only — the inner path is deeply personal; a true guru guides best."},
};

const Kind *findKind(const QString &kind)
{
    for (const Kind &k : kKinds)
        if (kind == QLatin1String(k.id))
            return &k;
    return nullptr;
}

// ReportPage keeps the English title by pointer; an unknown kind's own name lives here.
const char *titleText(const QString &kind)
{
    if (const Kind *k = findKind(kind))
        return k->title;
    static std::set<std::string> names;
    return names.insert(kind.toStdString()).first->c_str();
}

QLabel *weighted(const QString &text, int weight, std::optional<QColor> color = {})
{
    auto *label = makeLabel(text, Theme::TextRole::Body, color);
    QFont font = label->font();
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

// The narrow cards of a report side by side, each under the shortest column: two columns
// on a wide page, so a key and its value keep a line of their own.
Cols *narrowCards()
{
    auto *cols = new Cols(400, 14);
    cols->setMasonry(true);
    return cols;
}

QLabel *small(const QString &text)
{
    return makeLabel(text, Theme::TextRole::Small);
}

// The occupants of a house: a list translated and joined, "—" when empty; else its text.
QString occupantsText(const JsonView &value)
{
    if (value.isArray()) {
        QStringList names;
        for (const JsonView &item : value.list())
            names << t(item.text());
        return names.isEmpty() ? dash() : names.join(QStringLiteral(", "));
    }
    return orDash(value.text());
}

QString lordPart(const JsonView &o)
{
    return t(QStringLiteral("Lord")) + QStringLiteral(": ") + orDash(t(o.text("lord"))) +
           QStringLiteral(" (") + t(QStringLiteral("house")) + QLatin1Char(' ') +
           orDash(o.text("lord_house")) + QLatin1Char(')');
}

QWidget *scoreCard(const char *title, Icon icon, const JsonView &r)
{
    auto *card = new SectionCard(t(QString::fromUtf8(title)), icon);
    card->add(new ScoreBar(r["score"], 100, r.text("band")));
    return card;
}

// ---- varga ------------------------------------------------------------------------------

QWidget *vargaCard(const JsonView &varga, const QStringList &signs, ChartStyle style)
{
    auto *card = new SectionCard(orDash(varga.text("code")), Icon::Grid);
    auto *column = new Column();
    column->add(small(varga.text("about")));
    column->addSpacing(8);
    const JsonView chart = varga["chart"];
    auto *drawn =
        new Chart(Chart::fromRows(chart["rows"]), signs, Chart::signIndex(chart["lagna_i"]), {},
                  varga.text("code"),
                  t(QStringLiteral("Lagna")) + QStringLiteral(": ") + orDash(chart.text("lagna")));
    drawn->setStyle(style);
    column->add(new ChartWithMoon(drawn));
    column->addSpacing(6);
    auto *tags = new FlowRow(4);
    for (const JsonView &row : chart.list("rows"))
        if (row.flag("vargottama"))
            tags->add(new Tag(t(row.text("planet")) + QStringLiteral(" · ") +
                                  t(QStringLiteral("Vargottama")),
                              kGreen));
    column->add(tags);
    card->add(column);
    return card;
}

QWidget *balaCard(const JsonView &bala)
{
    auto *card =
        new SectionCard(t(QStringLiteral("Varga-bala (planetary strength, /20)")), Icon::List);
    auto *column = new Column(8);
    for (const JsonView &b : bala.list()) {
        auto *item = new Column(3);
        auto *row = new Row(8);
        row->add(weighted(orDash(t(b.text("name"))), 700), 1);
        auto *value = makeLabel(fmtNum(b["score"]) + QStringLiteral(" · ") + b.text("band"),
                                Theme::TextRole::Body);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->add(value, 3);
        item->add(row);
        const double score = b.number("score").value_or(0);
        item->add(
            new ProgressRow(std::clamp(score / 20, 0.0, 1.0), b.flag("strong") ? kGreen : kAmber));
        column->add(item);
    }
    card->add(column);
    return card;
}

void vargaSections(Column *column, const JsonView &r, const QStringList &signs, ChartStyle style)
{
    column->add(readingCard(r["reading"], "How to read this"));
    auto *cols = new Cols(300, 14);
    for (const JsonView &varga : r.list("vargas"))
        cols->add(vargaCard(varga, signs, style));
    column->add(cols);
    column->add(balaCard(r["bala"]));
}

// ---- gochar -----------------------------------------------------------------------------

QWidget *transitBox(const JsonView &tr)
{
    const bool good = tr.flag("good");
    const QColor color = good ? kGreen : kAmber;
    auto *box = hudBox(color);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    auto *head = new Row(8);
    head->add(weighted(t(tr.text("planet")) +
                           (tr.flag("retro") ? QStringLiteral(" (R)") : QString()) +
                           QStringLiteral(" → ") + tr.text("sign"),
                       800),
              1);
    head->add(new Tag(t(good ? QStringLiteral("Favourable") : QStringLiteral("Go steady")), color));
    layout->addWidget(head);
    QString houses = t(QStringLiteral("House from Lagna")) + QStringLiteral(": ") +
                     tr.text("house_lagna") + QStringLiteral(" · ") +
                     t(QStringLiteral("from Moon")) + QStringLiteral(": ") + tr.text("house_moon");
    if (!tr["since"].isNull())
        houses +=
            QStringLiteral(" · ") + tr.text("since") + QStringLiteral(" → ") + tr.text("until");
    layout->addWidget(small(houses));
    layout->addWidget(makeLabel(tr.text("line"), Theme::TextRole::Body));
    return box;
}

void gocharSections(Column *column, const JsonView &r)
{
    auto *card = new SectionCard(
        t(QStringLiteral("Transits on")) + QLatin1Char(' ') + r.text("date"), Icon::Globe);
    auto *boxes = new Column(10);
    for (const JsonView &tr : r.list("transits"))
        boxes->add(transitBox(tr));
    card->add(boxes);
    column->add(card);
    if (r["sade_sati"].isObject() || r["dhaiya"].isObject()) {
        auto *shani = new SectionCard(t(QStringLiteral("Sade Sati / Shani")), Icon::Warning);
        for (const char *key : {"sade_sati", "dhaiya"}) {
            const JsonView phase = r[key];
            if (phase.isObject())
                shani->add(new KV(phase.text("phase"),
                                  phase.text("since") + QStringLiteral(" → ") + phase.text("until"),
                                  kAmber));
        }
        column->add(shani);
    }
    column->add(readingCard(r["reading"]));
}

// ---- health -----------------------------------------------------------------------------

QWidget *constitutionCard(const JsonView &constitution)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Ayurvedic constitution")), Icon::Leaf);
    auto *column = new Column();
    column->add(new GlowLabel(t(QStringLiteral("Dominant")) + QStringLiteral(": ") +
                                  t(constitution.text("dominant")),
                              glowLike()),
                Qt::AlignLeft);
    column->addSpacing(4);
    column->add(small(constitution.text("note")));
    column->addSpacing(10);
    // The engine's whole shares add up to 100; an answer without them is shared out here.
    const JsonView scores = constitution["scores"];
    const JsonView shares = constitution["shares"];
    double total = 0;
    std::vector<std::pair<QString, double>> entries;
    if (scores.isObject())
        for (const auto &[name, value] : scores.json().items()) {
            const double v = value.is_number() ? value.get<double>() : 0;
            entries.emplace_back(QString::fromStdString(name), v);
            total += v;
        }
    for (const auto &[name, value] : entries) {
        auto *row = new Row(8);
        row->add(makeLabel(t(name), Theme::TextRole::Body), 1);
        const auto share = shares.number(name.toStdString());
        row->add(makeLabel(QString::number(share ? int(*share) : sharePercent(value, total)) +
                               QLatin1Char('%'),
                           Theme::TextRole::Body));
        column->add(row);
        column->addSpacing(3);
        column->add(new ProgressRow(total == 0 ? 0.0 : value / total, c.accent));
        column->addSpacing(8);
    }
    card->add(column);
    return card;
}

QWidget *diseaseHouses(const JsonView &houses)
{
    auto *card = new SectionCard(t(QStringLiteral("Disease houses (6 · 8 · 12)")), Icon::Healing);
    auto *column = new Column(10);
    for (const JsonView &h : houses.list()) {
        auto *item = new Column(2);
        auto *head = new Row(8);
        head->add(weighted(t(QStringLiteral("House")) + QLatin1Char(' ') + h.text("house") +
                               QStringLiteral(" — ") + h.text("meaning"),
                           700),
                  1);
        if (h.flag("stressed"))
            head->add(new Tag(t(QStringLiteral("Stressed")), kRed));
        item->add(head);
        item->add(small(t(QStringLiteral("Body part")) + QStringLiteral(": ") + h.text("sign") +
                        QStringLiteral(" · ") + lordPart(h) + QStringLiteral(" · ") +
                        t(QStringLiteral("Occupants")) + QStringLiteral(": ") +
                        occupantsText(h["occupants"])));
        column->add(item);
    }
    card->add(column);
    return card;
}

void medicalSections(Column *column, const JsonView &r)
{
    column->add(readingCard(r["reading"]));
    auto *cols = narrowCards();
    cols->add(constitutionCard(r["constitution"]));
    auto *zones = new SectionCard(t(QStringLiteral("Body zones under stress")), Icon::Healing);
    auto *tags = new FlowRow(6);
    for (const JsonView &zone : r.list("zones"))
        tags->add(new Tag(zone.text(), kAmber));
    zones->add(tags);
    cols->add(zones);
    cols->add(diseaseHouses(r["disease_houses"]));
    auto *organs = new SectionCard(t(QStringLiteral("Planets & organs to watch")), Icon::Heart);
    for (const JsonView &a : r.list("afflicted"))
        organs->add(
            new KV(t(a.text("planet")), a.text("organ") + QLatin1Char('\n') + a.text("why")));
    cols->add(organs);
    cols->add(periodsCard("Health-caution dasha periods", r["dasha_caution"]));
    column->add(cols);
    if (QWidget *now = transitsCard(r))
        column->add(now);
}

// ---- wealth -----------------------------------------------------------------------------

QWidget *wealthHouses(const JsonView &houses)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("Wealth houses")), Icon::Savings);
    auto *column = new Column(8);
    for (const JsonView &h : houses.list()) {
        auto *row = new Row(8);
        auto *number = weighted(h.text("house"), 800, c.accent);
        number->setFixedWidth(36);
        row->add(number, 0, Qt::AlignTop);
        row->add(makeLabel(h.text("meaning") + QLatin1Char('\n') + lordPart(h) +
                               QStringLiteral(" · ") + t(QStringLiteral("Occupants")) +
                               QStringLiteral(": ") + occupantsText(h["occupants"]),
                           Theme::TextRole::Body),
                 1, Qt::AlignTop);
        if (h.flag("strong"))
            row->add(new Tag(t(QStringLiteral("Strong")), kGreen), 0, Qt::AlignTop);
        else if (h.flag("in_dusthana"))
            row->add(new Tag(t(QStringLiteral("Weak")), kAmber), 0, Qt::AlignTop);
        column->add(row);
    }
    card->add(column);
    return card;
}

void wealthSections(Column *column, const JsonView &r)
{
    column->add(scoreCard("Wealth potential", Icon::Savings, r));
    column->add(readingCard(r["reading"]));
    column->add(wealthHouses(r["houses"]));
    auto *cols = narrowCards();
    auto *yogas =
        new SectionCard(t(QStringLiteral("Dhana-yogas (wealth combinations)")), Icon::Sparkle);
    const auto list = r.list("yogas");
    if (list.empty())
        yogas->add(makeLabel(t(QStringLiteral("No distinct Dhana-yoga detected.")),
                             Theme::TextRole::Body));
    auto *yogaColumn = new Column(8);
    for (const JsonView &y : list)
        yogaColumn->add(makeLabel(QStringLiteral("• ") + y.text("pair") + QStringLiteral(" — ") +
                                      y.text("rel") + QLatin1Char('\n') + y.text("note"),
                                  Theme::TextRole::Body));
    yogas->add(yogaColumn);
    cols->add(yogas);
    auto *karakas = new SectionCard(t(QStringLiteral("Wealth karakas")), Icon::Orbit);
    for (const JsonView &k : r.list("karakas"))
        karakas->add(new KV(t(k.text("planet")),
                            k.text("role") + QLatin1Char('\n') + t(QStringLiteral("house")) +
                                QLatin1Char(' ') + k.text("house") + QStringLiteral(" · ") +
                                k.text("sign") + QLatin1Char(' ') + k.text("dignity"),
                            k.flag("good") ? std::optional<QColor>(kGreen) : std::nullopt));
    cols->add(karakas);
    if (!r.list("cautions").empty()) {
        auto *cautions = new SectionCard(t(QStringLiteral("Financial cautions")), Icon::Warning);
        cautions->add(new Paras(r.list("cautions")));
        cols->add(cautions);
    }
    cols->add(periodsCard("Wealth-favourable dasha periods", r["dasha_good"]));
    column->add(cols);
    if (QWidget *now = transitsCard(r))
        column->add(now);
}

// ---- relationships ----------------------------------------------------------------------

QWidget *domainBox(const JsonView &d)
{
    const auto &c = Theme::colors();
    const QString tone = d.text("tone");
    const QColor color = tone == u"good" ? kGreen : tone == u"mid" ? c.accent : kAmber;
    auto *box = hudBox(color);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    auto *head = new Row(0);
    auto *icon = makeLabel(d.text("icon") + QLatin1Char(' '), Theme::TextRole::Body);
    icon->setFont(Theme::font(20, 400));
    head->add(icon);
    head->add(weighted(d.text("name"), 800), 1);
    layout->addWidget(head);
    layout->addSpacing(4);
    auto *tags = new FlowRow(6);
    tags->add(new Tag(d.text("state"), color));
    if (d.flag("active"))
        tags->add(new Tag(t(QStringLiteral("Active now")), kPink));
    layout->addWidget(tags);
    layout->addSpacing(6);
    layout->addWidget(small(d.text("note")));
    layout->addSpacing(6);
    layout->addWidget(
        makeLabel(t(QStringLiteral("How to relate")) + QStringLiteral(": ") + d.text("dharma"),
                  Theme::TextRole::Body));
    layout->addSpacing(4);
    layout->addWidget(
        makeLabel(t(QStringLiteral("Scope to improve")) + QStringLiteral(": ") + d.text("improve"),
                  Theme::TextRole::Body, c.accent));
    layout->addStretch(1); // a box as tall as its row's tallest keeps its texts at the top
    return box;
}

void relationshipSections(Column *column, const JsonView &r)
{
    column->add(scoreCard("Relationship dharma", Icon::Heart, r));
    const auto focus = r.list("focus");
    if (!focus.empty()) {
        QString title = t(QStringLiteral("Focus now (real-time)"));
        const JsonView current = r["current"];
        if (current.isObject())
            title += QStringLiteral(" · ") + t(current.text("lord")) + QLatin1Char(' ') +
                     current.text("start") + QStringLiteral(" → ") + current.text("end");
        auto *card = new SectionCard(title, Icon::Star);
        auto *boxes = new Column(8);
        for (const JsonView &d : focus)
            boxes->add(domainBox(d));
        card->add(boxes);
        column->add(card);
    }
    column->add(readingCard(r["reading"]));
    auto *cols = new Cols(300, 10);
    cols->setEqualHeights(true);
    for (const JsonView &d : r.list("domains"))
        cols->add(domainBox(d));
    column->add(cols);
    if (QWidget *now = transitsCard(r))
        column->add(now);
}

// ---- spirituality -----------------------------------------------------------------------

void spiritualitySections(Column *column, const JsonView &r)
{
    column->add(scoreCard("Spiritual inclination", Icon::Meditation, r));
    const JsonView path = r["path"];
    if (path.isObject()) {
        auto *card = new SectionCard(t(QStringLiteral("Your sadhana-path")), Icon::Link);
        auto *inner = new Column();
        inner->add(new GlowLabel(path.text("name"), glowLike()), Qt::AlignLeft);
        inner->addSpacing(6);
        inner->add(new KV(t(QStringLiteral("Practice")), path.text("practice")));
        inner->add(new KV(t(QStringLiteral("Focus")), path.text("deity")));
        inner->add(new KV(t(QStringLiteral("Atmakaraka (soul's karaka)")),
                          t(r.text("atmakaraka")) + QStringLiteral(" · ") + r.text("ak_sign")));
        const JsonView current = r["current"];
        if (current.isObject())
            inner->add(new KV(t(QStringLiteral("Current period")),
                              t(current.text("lord")) + QLatin1Char(' ') + current.text("start") +
                                  QStringLiteral(" → ") + current.text("end") +
                                  (current.flag("spiritual") ? QStringLiteral(" ✦") : QString())));
        card->add(inner);
        column->add(card);
    }
    column->add(readingCard(r["reading"]));
    auto *cols = narrowCards();
    auto *houses = new SectionCard(t(QStringLiteral("Moksha & dharma houses")), Icon::Stars);
    for (const JsonView &h : r.list("houses"))
        houses->add(new KV(t(QStringLiteral("House")) + QLatin1Char(' ') + h.text("house"),
                           h.text("meaning") + QLatin1Char('\n') + lordPart(h) +
                               (h.flag("supported") ? QStringLiteral(" ✓") : QString())));
    cols->add(houses);
    auto *karakas = new SectionCard(t(QStringLiteral("Spiritual karakas")), Icon::Orbit);
    for (const JsonView &k : r.list("karakas"))
        karakas->add(new KV(t(k.text("planet")),
                            k.text("role") + QLatin1Char('\n') + t(QStringLiteral("house")) +
                                QLatin1Char(' ') + k.text("house") + QStringLiteral(" · ") +
                                k.text("sign"),
                            k.flag("involved") ? std::optional<QColor>(kGreen) : std::nullopt));
    cols->add(karakas);
    if (!r.list("yogas").empty()) {
        auto *yogas = new SectionCard(t(QStringLiteral("Spiritual yogas")), Icon::Sparkle);
        yogas->add(new Paras(r.list("yogas")));
        cols->add(yogas);
    }
    auto *practices = new SectionCard(t(QStringLiteral("Suggested practices")), Icon::Leaf);
    QStringList items;
    for (const JsonView &p : r.list("practices"))
        items << QStringLiteral("• ") + p.text();
    practices->add(new Paras(items));
    cols->add(practices);
    cols->add(periodsCard("Spiritual dasha periods", r["dashas"]));
    column->add(cols);
    if (QWidget *now = transitsCard(r))
        column->add(now);
}

} // namespace

// ---- shared blocks ----------------------------------------------------------------------

QWidget *readingCard(const JsonView &paragraphs, const char *englishTitle)
{
    auto *card = new SectionCard(t(QString::fromUtf8(englishTitle)), Icon::Book);
    card->add(new Paras(paragraphs.list()));
    return card;
}

QString dateShown(const JsonView &value)
{
    const QString text = value.text();
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-'))
        return fmtDob(text.left(10));
    return text;
}

QWidget *periodsCard(const char *englishTitle, const JsonView &list)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QString::fromUtf8(englishTitle)), Icon::Timer);
    auto *column = new Column(8);
    for (const JsonView &p : list.list()) {
        auto *row = new Row(8);
        auto *lord = weighted(t(p.text("lord")), 700);
        lord->setFixedWidth(92);
        row->add(lord, 0, Qt::AlignTop);
        QString span = dateShown(p["start"]) + QStringLiteral(" → ") + dateShown(p["end"]);
        if (!p["why"].isNull())
            span += QLatin1Char('\n') + p.text("why");
        row->add(makeLabel(span, Theme::TextRole::Body), 1, Qt::AlignTop);
        if (p.flag("current"))
            row->add(new Tag(t(QStringLiteral("Now")), c.accent), 0, Qt::AlignTop);
        column->add(row);
    }
    card->add(column);
    return card;
}

QWidget *transitsCard(const JsonView &report)
{
    const auto list = report.list("transits");
    const JsonView note = report["varga_note"];
    if (list.empty() && !note.isObject())
        return nullptr;
    auto *card = new SectionCard(t(QStringLiteral("Now — transits & varga check")), Icon::Globe);
    auto *column = new Column(6);
    for (const JsonView &tr : list) {
        const bool good = tr.flag("good");
        auto *row = new Row(6);
        auto *arrow = new QLabel(good ? QStringLiteral("↗") : QStringLiteral("→"));
        arrow->setFont(Theme::font(18, 800));
        QPalette palette = arrow->palette();
        palette.setColor(QPalette::WindowText, good ? kGreen : kAmber);
        arrow->setPalette(palette);
        arrow->setFixedWidth(18);
        row->add(arrow, 0, Qt::AlignTop);
        row->add(makeLabel(tr.text("line"), Theme::TextRole::Body), 1, Qt::AlignTop);
        column->add(row);
    }
    if (note.isObject())
        column->add(small(note.text("line")));
    card->add(column);
    return card;
}

TextStyle glowLike()
{
    TextStyle style =
        glowText(Theme::colors().accent, Theme::font(Theme::TextRole::MediumTitle).pixelSize());
    style.weight = 800;
    return style;
}

int sharePercent(double value, double total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(std::round(value / total * 100)); // std::round: halves away from 0
}

TintTile *hudBox(const QColor &color)
{
    return new TintTile(color);
}

QString ReportScreen::title(const QString &kind)
{
    return QString::fromUtf8(titleText(kind));
}

const char *ReportScreen::disclaimer(const QString &kind)
{
    const Kind *k = findKind(kind);
    return k && k->disclaimer ? k->disclaimer : kGuidanceDisclaimer;
}

bool ReportScreen::hasPdf(const QString &kind)
{
    const Kind *k = findKind(kind);
    return k && k->disclaimer;
}

QWidget *ReportScreen::buildColumn(const QString &kind, const JsonView &data, const Person &person,
                                   AppContext *context)
{
    auto *column = new Column(14);
    const JsonView r = data["r"];
    QStringList signs;
    for (const JsonView &sign : data["k"].list("rashi_short"))
        signs << sign.text();
    if (kind == u"varga")
        vargaSections(column, r, signs,
                      context ? chartStyleNamed(context->service().profile().chartStyle)
                              : ChartStyle::South);
    else if (kind == u"gochar")
        gocharSections(column, r);
    else if (kind == u"medical")
        medicalSections(column, r);
    else if (kind == u"wealth")
        wealthSections(column, r);
    else if (kind == u"relationship")
        relationshipSections(column, r);
    else if (kind == u"spirituality")
        spiritualitySections(column, r);
    if (hasPdf(kind) && context) {
        auto *pdfRow = new Row();
        const QString url = context->service().pdfUrl(kind, person);
        pdfRow->add(new PdfButton(context->service(), url,
                                  reportFileName(kind, person, std::nullopt, langOfUrl(url)),
                                  QStringLiteral("Download PDF")));
        pdfRow->addStretch(1);
        column->add(pdfRow);
    }
    return column;
}

ReportScreen::ReportScreen(AppContext &context, const QString &kind, const Person &person,
                           QWidget *parent)
    : ReportPage(
          titleText(kind), person.name,
          [&service = context.service(), kind, person] { return service.report(kind, person); },
          [kind, person, &context](const JsonView &data) {
              return buildColumn(kind, data, person, &context);
          },
          kind + person.key(), disclaimer(kind), parent)
{
}
