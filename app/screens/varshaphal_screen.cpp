#include "screens/varshaphal_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/report_screen.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/format.h"
#include "ui/hud.h"
#include "ui/pdf_button.h"
#include "ui/view.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char *kTajikaDisclaimer =
    "Tajika strengths are indicative — for guidance and reflection only.";

QString baleOf(const JsonView &holder)
{
    return fmtNum(holder["bala"]["total"]) + QStringLiteral("/75");
}

QWidget *yearGlance(const JsonView &v, int year, const Person &person, AppContext *context)
{
    const auto &c = Theme::colors();
    auto *card = new SectionCard(t(QStringLiteral("The year at a glance")), Icon::Repeat);
    auto *column = new Column();
    column->add(new KV(t(QStringLiteral("Solar return")), VarshaphalScreen::solarReturnText(v)));
    column->add(new KV(t(QStringLiteral("Varsha Lagna")), orDash(v.text("varsha_lagna"))));
    column->add(
        new KV(t(QStringLiteral("Muntha")), orDash(v.text("muntha_sign")) + QStringLiteral(" · ") +
                                                t(QStringLiteral("house")) + QLatin1Char(' ') +
                                                orDash(v.text("muntha_house"))));
    column->add(new KV(t(QStringLiteral("Age running")), orDash(v.text("age"))));
    const JsonView lord = v["varshesha"];
    column->add(new KV(t(QStringLiteral("Year lord (Varshesha)")),
                       orDash(t(lord.text("planet"))) + QStringLiteral(" — ") +
                           orDash(lord.text("role")) + QStringLiteral(" · ") +
                           t(QStringLiteral("strength")) + QLatin1Char(' ') + baleOf(lord),
                       c.accent));
    column->addSpacing(8);
    column->add(makeLabel(v.text("yearly_text"), Theme::TextRole::Body));
    if (context) {
        column->addSpacing(12);
        auto *pdfRow = new Row();
        const QString url = context->service().pdfUrl(QStringLiteral("varshaphal"), person, year);
        pdfRow->add(new PdfButton(
            context->service(), url,
            reportFileName(QStringLiteral("varshaphal"), person, year, langOfUrl(url)),
            QStringLiteral("Download PDF")));
        pdfRow->addStretch(1);
        column->add(pdfRow);
    }
    card->add(column);
    return card;
}

QWidget *officersCard(const JsonView &officers)
{
    const auto &c = Theme::colors();
    auto *card =
        new SectionCard(t(QStringLiteral("Officers of the year (Panchadhikari)")), Icon::People);
    auto *column = new Column(8);
    for (const JsonView &o : officers.list()) {
        auto *item = new Column(3);
        auto *row = new Row(8);
        auto *name =
            makeLabel(orDash(t(o.text("planet"))) + QStringLiteral(" — ") + orDash(o.text("role")),
                      Theme::TextRole::Body);
        name->setFont(Theme::font(14, 700));
        row->add(name, 1);
        row->add(makeLabel(baleOf(o), Theme::TextRole::Body));
        item->add(row);
        const double total = o["bala"].number("total").value_or(0);
        item->add(new ProgressRow(std::clamp(total / 75, 0.0, 1.0), c.accent));
        column->add(item);
    }
    card->add(column);
    return card;
}

} // namespace

int VarshaphalScreen::birthYear(const QString &dob)
{
    bool ok = false;
    const int year = dob.left(4).toInt(&ok);
    return ok && dob.size() >= 4 ? year : 1900;
}

QString VarshaphalScreen::solarReturnText(const JsonView &v)
{
    const QString text = v.text("sr_dt");
    QString shown = dateShown(v["sr_dt"]);
    if (text.size() >= 12)
        shown += QLatin1Char(' ') + text.mid(11);
    return orDash(shown);
}

QWidget *VarshaphalScreen::buildColumn(const JsonView &v, int year, const Person &person,
                                       AppContext *context)
{
    const auto &c = Theme::colors();
    auto *column = new Column(14);
    auto *top = new Cols(340, 14);
    auto *chartCard = new SectionCard(t(QStringLiteral("Annual chart")), Icon::Grid);
    QStringList signs;
    for (const JsonView &sign : v.list("rashi_short"))
        signs << sign.text();
    QSet<int> highlight;
    if (const auto muntha = Chart::signIndex(v["muntha_i"]))
        highlight.insert(*muntha);
    auto *chart = chartCard->add(new Chart(
        Chart::parse(v["by_sign"]), signs, Chart::signIndex(v["varsha_lagna_i"]), highlight,
        t(QStringLiteral("Varsha")) + QLatin1Char(' ') + QString::number(year),
        t(QStringLiteral("Muntha")) + QStringLiteral(": ") + orDash(v.text("muntha_sign"))));
    if (context)
        chart->setStyle(chartStyleNamed(context->service().profile().chartStyle));
    top->add(chartCard);
    top->add(yearGlance(v, year, person, context));
    column->add(top);
    column->add(officersCard(v["officers"]));

    auto *middle = new Cols(320, 14);
    middle->add(periodsCard("Mudda dasha (periods of the year)", v["mudda_dasha"]));
    auto *sahams = new SectionCard(t(QStringLiteral("Sahams (sensitive points)")), Icon::Star);
    for (const JsonView &s : v.list("sahams"))
        sahams->add(new KV(s.text("name"), s.text("sign") + QLatin1Char(' ') + fmtNum(s["deg"]) +
                                               QStringLiteral("°\n") + s.text("meaning")));
    middle->add(sahams);
    column->add(middle);

    auto *yogas = new SectionCard(t(QStringLiteral("Tajika yogas")), Icon::Repeat);
    for (const JsonView &y : v.list("yogas"))
        yogas->add(new KV(y.text("pair"),
                          y.text("aspect") + QStringLiteral(" · ") + t(QStringLiteral("orb")) +
                              QLatin1Char(' ') + fmtNum(y["orb"]) + QStringLiteral("°\n") +
                              y.text("yoga"),
                          y.flag("applying") ? std::optional<QColor>(c.good) : std::nullopt));
    column->add(yogas);
    column->add(new Disclaimer(QString::fromUtf8(kTajikaDisclaimer)));
    return column;
}

VarshaphalScreen::VarshaphalScreen(AppContext &context, const Person &person, QWidget *parent)
    : QWidget(parent), _context(context), _person(person),
      _year(Clock::nowUtc().toLocalTime().date().year()), _bar(new PageBar(QString(), this)),
      _body(new CardsPage(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(_body, this), 1);

    auto *column = new Column(10);
    auto *arrows = new Row(12);
    arrows->addStretch(1);
    _previous = arrows->add(makeIconButton(Icon::Back, t(QStringLiteral("Previous year"))));
    _yearLabel =
        arrows->add(new GlowLabel(QString::number(_year), glowText(Theme::colors().accent, 26)), 0,
                    Qt::AlignVCenter);
    _next = arrows->add(makeIconButton(Icon::Back, t(QStringLiteral("Next year")), nullptr,
                                       IconButtonSize::Bar, true));
    arrows->addStretch(1);
    column->add(arrows);
    _view = column->add(new ReadingView(loader(), builder(), reloadKey()));
    _body->add(column);

    connect(_previous, &QToolButton::clicked, this, [this] { setYear(_year - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { setYear(_year + 1); });
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void VarshaphalScreen::setYear(int year)
{
    _year = std::max(year, birthYear(_person.dob));
    refresh();
}

void VarshaphalScreen::refresh()
{
    _bar->setTitle(_person.name.isEmpty()
                       ? t(QStringLiteral("Varshaphal"))
                       : t(QStringLiteral("Varshaphal")) + QStringLiteral(" · ") + _person.name);
    _previous->setToolTip(t(QStringLiteral("Previous year")));
    _next->setToolTip(t(QStringLiteral("Next year")));
    _previous->setEnabled(birthYear(_person.dob) < _year);
    _yearLabel->setText(QString::number(_year));
    _view->rebuild(loader(), builder(), reloadKey());
}

ReadingView::Loader VarshaphalScreen::loader() const
{
    return [&service = _context.service(), person = _person, year = _year] {
        return service.varshaphal(person, year);
    };
}

ReadingView::Builder VarshaphalScreen::builder() const
{
    return [year = _year, person = _person, context = &_context](const JsonView &data) {
        return buildColumn(data["v"], year, person, context);
    };
}

QString VarshaphalScreen::reloadKey() const
{
    return QStringLiteral("vp") + QString::number(_year) + _person.key() + engineLang();
}
