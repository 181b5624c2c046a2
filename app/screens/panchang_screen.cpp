#include "screens/panchang_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/muhurta_screen.h"
#include "screens/panchang_calendar.h"
#include "store/person.h"
#include "theme.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/flow_layout.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/format.h"
#include "ui/guarded.h"
#include "ui/highlight_row.h"
#include "ui/hud.h"
#include "ui/place_picker.h"
#include "ui/view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

namespace {

constexpr int kGap = 14;
constexpr int kColumnWidth = 300;
// Three notches of an ordinary mouse wheel, upwards while the page is at its top.
constexpr int kOverscrollToRefresh = 360;
constexpr qint64 kOverscrollWindowMs = 900;

QString fromTo(const JsonView &item, const QString &dash = QStringLiteral(" – "))
{
    return item.text("from") + dash + item.text("to");
}

QWidget *divider()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *line = new QWidget(box);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::colors().line);
    line->setPalette(palette);
    layout->addWidget(line);
    return box;
}

// The bar's controls share the place field's height, so a wrapped row stays level.
QWidget *centredInRow(QWidget *item, QWidget *parent)
{
    constexpr int kRowHeight = 56;
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item, 0, Qt::AlignVCenter);
    cell->setFixedHeight(qMax(kRowHeight, item->sizeHint().height()));
    return cell;
}

// The list row that leads to the Muhurta finder.
class MuhurtaEntryCard : public HudPanel
{
public:
    explicit MuhurtaEntryCard(std::function<void()> open) : _open(std::move(open))
    {
        const auto &c = Theme::colors();
        setObjectName(QStringLiteral("muhurtaEntry"));
        setLook(c.accent, 0.45, Theme::shapes().card);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 14, 14, 14);
        row->setSpacing(14);
        auto *badge =
            new GlowIcon(Icon::Calendar, 26, c.accent, Theme::withAlpha(c.accent, 0.6), 12, this);
        badge->setFixedSize(30, 30);
        row->addWidget(badge);
        auto *texts = new Column(3, this);
        _title = texts->add(makeLabel(QString(), Theme::TextRole::MediumTitle, c.onSurface));
        _title->setFont(Theme::font(16, 800, 0.3));
        _subtitle = texts->add(makeLabel(QString(), Theme::TextRole::Small, c.muted));
        row->addWidget(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(makeIcon(Icon::Back, c.accent, 22)
                               .pixmap(22, 22)
                               .transformed(QTransform().scale(-1, 1)));
        row->addWidget(chevron);
        retranslate();
        connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
    }

private:
    void retranslate()
    {
        _title->setText(t("Find a good day (Muhurta)"));
        _subtitle->setText(
            t("Marriage, business, griha pravesh, travel, vehicle … the best days ranked"));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _open();
    }

    std::function<void()> _open;
    QLabel *_title;
    QLabel *_subtitle;
};

void openSlotSheet(QWidget *anchor, const Json &slot)
{
    auto *sheet = new BottomSheet(anchor, 20);
    sheet->setObjectName(QStringLiteral("slotSheet"));
    sheet->body()->addWidget(buildSlotDetail(JsonView(slot), guarded(sheet, &BottomSheet::close)));
    sheet->open();
}

} // namespace

QString panchangSpan(const JsonView &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const JsonView &item : value.list())
            parts << item.text();
        return parts.join(QStringLiteral(" – "));
    }
    if (value.isNull())
        return QStringLiteral("—");
    return value.text();
}

QString factorLabel(const QString &kind)
{
    static const std::array<std::pair<const char *, const char *>, 8> labels{{
        {"chog", "Choghadiya"},
        {"hora", "Hora"},
        {"nak", "Nakshatra"},
        {"kaal", "Rahu Kaal / Yamaganda"},
        {"rikta", "Rikta tithi"},
        {"abhijit", "Abhijit Muhurat"},
        {"dur", "Dur Muhurtam"},
        {"varjya", "Varjyam"},
    }};
    for (const auto &[key, label] : labels)
        if (kind == QLatin1String(key))
            return QString::fromLatin1(label);
    return kind;
}

QColor panchangBand(const QString &word)
{
    // This screen knows four words; the wider reading bands ("emerald", "lime") are gold here.
    static const QStringList known{QStringLiteral("green"), QStringLiteral("amber"),
                                   QStringLiteral("orange"), QStringLiteral("red")};
    return known.contains(word) ? Theme::bandColor(word) : Theme::colors().accent;
}

SlotBlock::SlotBlock(const QString &from, bool night, const QColor &band, bool current,
                     QWidget *parent)
    : QWidget(parent), _from(from), _night(night), _band(band), _current(current)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(from);
    setFixedSize(sizeHint());
}

QSize SlotBlock::sizeHint() const
{
    const QFontMetrics top(Theme::font(12, 700));
    const QFontMetrics bottom(Theme::font(11, 400));
    return {kWidth, 6 + top.height() + bottom.height() + 6};
}

void SlotBlock::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = _current ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(Theme::withAlpha(_band, 0.22));
    p.setPen(QPen(_current ? c.accent : Theme::withAlpha(_band, 0.6), border));
    p.drawRoundedRect(box, Theme::shapes().cell, Theme::shapes().cell);
    const QFont topFont = Theme::font(12, 700);
    const QFontMetrics top(topFont);
    p.setFont(topFont);
    p.setPen(c.onSurface);
    p.drawText(QRect(0, 6, width(), top.height()), Qt::AlignCenter, _from);
    p.setFont(Theme::font(11, 400));
    p.setPen(_night ? c.secondary : c.accent);
    p.drawText(QRect(0, 6 + top.height(), width(), height() - 12 - top.height()), Qt::AlignCenter,
               _night ? QStringLiteral("☾") : QStringLiteral("☀"));
}

void SlotBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QWidget *buildRightNow(const JsonView &muhurta, const JsonView &next)
{
    const auto &c = Theme::colors();
    const QColor band = panchangBand(muhurta.text("band"));
    auto *panel = new HudPanel;
    panel->setObjectName(QStringLiteral("rightNow"));
    panel->setLook(band, 0.7, Theme::shapes().card);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(makeLabel(t("Right now").toUpper(), Theme::TextRole::MediumLabel));
    layout->addSpacing(4);
    layout->addWidget(new GlowLabel(t(muhurta.text("verdict")), glowText(band, 26), panel), 0,
                      Qt::AlignLeft);
    layout->addSpacing(8);
    auto *tags = new FlowRow(6, panel);
    for (const JsonView &factor : muhurta.list("factors"))
        tags->add(
            new Tag(t(factorLabel(factor.text("kind"))) + QStringLiteral(": ") + factor.text("val"),
                    factor.flag("good") ? Theme::colors().good : Theme::colors().danger));
    layout->addWidget(tags);
    const auto windows = next.list();
    if (!windows.empty()) {
        layout->addSpacing(12);
        layout->addWidget(makeLabel(t("Next good windows"), Theme::TextRole::SmallTitle));
        layout->addSpacing(4);
        for (const JsonView &window : windows)
            layout->addWidget(makeLabel(QStringLiteral("• ") + fromTo(window) +
                                            QStringLiteral("  ·  ") + t(window.text("verdict")) +
                                            QStringLiteral("  ·  ") + t("Hora") +
                                            QStringLiteral(": ") + t(window.text("lord")),
                                        Theme::TextRole::Body, c.onSurface));
    }
    return panel;
}

QWidget *buildTimeline(const JsonView &hours, const std::function<void(const Json &)> &openSlot)
{
    auto *box = new Column;
    box->add(makeLabel(t("Each block is one hora. Tap a block to see why it is good or bad."),
                       Theme::TextRole::Small, Theme::colors().muted));
    box->addSpacing(10);
    auto *blocks = new FlowRow(4, box);
    for (const JsonView &slot : hours.list()) {
        auto *block =
            blocks->add(new SlotBlock(slot.text("from"), slot.text("phase") == "night",
                                      panchangBand(slot.text("band")), slot.flag("current")));
        QObject::connect(block, &SlotBlock::clicked, block,
                         [openSlot, json = slot.json()] { openSlot(json); });
    }
    box->add(blocks);
    return box;
}

QWidget *buildSlotDetail(const JsonView &slot, const std::function<void()> &close)
{
    const QColor band = panchangBand(slot.text("band"));
    auto *box = new Column;
    box->setObjectName(QStringLiteral("slotDetail"));
    auto *top = new QWidget(box);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(makeLabel(fromTo(slot), Theme::TextRole::LargeTitle), 1);
    auto *closeButton = makeIconButton(Icon::Close, t("Close"), top);
    QObject::connect(closeButton, &QToolButton::clicked, closeButton, [close] { close(); });
    topRow->addWidget(closeButton);
    box->add(top);
    box->addSpacing(4);
    box->add(new GlowLabel(t(slot.text("verdict")), glowText(band, 22)), Qt::AlignLeft);
    box->addSpacing(10);
    box->add(new KV(t("Hora"), t(slot.text("lord"))));
    for (const JsonView &factor : slot.list("factors")) {
        const bool isGood = factor.flag("good");
        box->add(new KV(t(factorLabel(factor.text("kind"))),
                        factor.text("val") + QStringLiteral("  ") +
                            (isGood ? QStringLiteral("✓") : QStringLiteral("✗")),
                        isGood ? Theme::colors().good : Theme::colors().danger));
    }
    return box;
}

QWidget *buildChoghadiya(const JsonView &items)
{
    auto *box = new Column(3);
    for (const JsonView &item : items.list())
        box->add(
            new HighlightRow(t(item.text("name")), fromTo(item), item.flag("current"),
                             item.flag("good") ? Theme::colors().good : Theme::colors().danger));
    return box;
}

QWidget *buildHora(const JsonView &items)
{
    auto *box = new Column(3);
    for (const JsonView &item : items.list()) {
        const QString mark =
            item.text("phase") == "night" ? QStringLiteral("☾") : QStringLiteral("☀");
        box->add(new HighlightRow(mark + QStringLiteral("  ") + t(item.text("lord")), fromTo(item),
                                  item.flag("current")));
    }
    return box;
}

QWidget *buildPanchangDay(const JsonView &answer, const PanchangHooks &hooks)
{
    const JsonView p = answer["p"];
    auto *body = new Column;
    body->setObjectName(QStringLiteral("panchangDay"));

    if (p["muhurta"].isObject()) {
        body->add(buildRightNow(p["muhurta"], p["muhurta_next"]));
        body->addSpacing(kGap);
    }

    auto *limbs = new Cols(kColumnWidth, kGap);
    auto *five = limbs->add(new SectionCard(t("Panchang (5 limbs)"), Icon::Moon));
    five->add(new KV(t("Vara (weekday)"), orDash(t(p.text("vara")))));
    five->add(new KV(t("Tithi"), orDash(p.text("tithi"))));
    five->add(new KV(t("Nakshatra"), orDash(p.text("nakshatra"))));
    five->add(new KV(t("Yoga"), orDash(p.text("yoga"))));
    five->add(new KV(t("Karana"), orDash(p.text("karana"))));
    if (const JsonView now = p["nak_now"]; now.isObject()) {
        five->add(divider());
        five->add(new KV(t("Running Nakshatra"),
                         now.text("name") + QStringLiteral(" (") + t("pada") + QLatin1Char(' ') +
                             now.text("pada") + QStringLiteral(")\n") + now.text("start") +
                             QStringLiteral(" → ") + now.text("end") + QLatin1Char('\n') +
                             t("Next") + QStringLiteral(": ") + now.text("next")));
    }

    auto *timings = limbs->add(new SectionCard(t("Sun · Moon · Timings"), Icon::Sun));
    timings->add(new KV(t("Sunrise"), orDash(p.text("sunrise"))));
    timings->add(new KV(t("Sunset"), orDash(p.text("sunset"))));
    timings->add(new KV(t("Moon sign"), orDash(p.text("moon_sign"))));
    timings->add(new KV(t("Sun sign"), orDash(p.text("sun_sign"))));
    QStringList festivals;
    for (const JsonView &festival : p.list("festivals"))
        festivals << festival.text();
    if (!festivals.isEmpty())
        timings->add(
            new KV(t("Festivals"), festivals.join(QStringLiteral(", ")), Theme::colors().accent));

    auto *auspicious = limbs->add(new SectionCard(t("Auspicious"), Icon::Check));
    auspicious->add(new KV(t("Abhijit Muhurat"), panchangSpan(p["abhijit"]), Theme::colors().good));
    auspicious->add(new KV(t("Pradosh Kaal"), panchangSpan(p["pradosh"])));

    auto *inauspicious = limbs->add(new SectionCard(t("Inauspicious periods"), Icon::Close));
    inauspicious->add(new KV(t("Rahu Kaal"), panchangSpan(p["rahu_kaal"]), Theme::colors().danger));
    inauspicious->add(new KV(t("Yamaganda"), panchangSpan(p["yamaganda"]), Theme::colors().danger));
    inauspicious->add(
        new KV(t("Dur Muhurtam"), panchangSpan(p["dur_muhurtam"]), Theme::colors().caution));
    if (!p["varjyam"].isNull())
        inauspicious->add(
            new KV(t("Varjyam"), panchangSpan(p["varjyam"]), Theme::colors().caution));
    inauspicious->add(new KV(t("Gulika Kaal"), panchangSpan(p["gulika"])));
    body->add(limbs);

    body->addSpacing(kGap);
    auto *day = new SectionCard(t("Through the day"), Icon::Clock);
    day->add(buildTimeline(p["muhurta_slots"], hooks.openSlot));
    body->add(day);

    body->addSpacing(kGap);
    auto *periods = new Cols(kColumnWidth, kGap);
    periods->add(new SectionCard(t("Day Choghadiya"), Icon::Sun))
        ->add(buildChoghadiya(p["choghadiya"]));
    periods->add(new SectionCard(t("Night Choghadiya"), Icon::Moon))
        ->add(buildChoghadiya(p["choghadiya_night"]));
    periods->add(new SectionCard(t("Hora (Planetary Hours)"), Icon::Clock))
        ->add(buildHora(p["horas"]));
    auto *lagna =
        periods->add(new SectionCard(t("Lagna (rising sign) through the day"), Icon::Stars));
    auto *lagnaRows = new Column(3);
    for (const JsonView &item : p.list("lagna_tl"))
        lagnaRows->add(new HighlightRow(item.text("sign"), fromTo(item), item.flag("current")));
    lagna->add(lagnaRows);
    body->add(periods);

    if (answer["cal"].isObject()) {
        body->addSpacing(kGap);
        body->add(buildPanchangCalendar(answer["cal"], hooks.go));
    }

    body->add(new Disclaimer(QStringLiteral(
        "Calculated with the Swiss Ephemeris (Lahiri ayanamsa) for the chosen place, in IST "
        "unless a time zone is given.")));
    return body;
}

PanchangScreen::PanchangScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _date(isoDay()), _page(new CardsPage(this))
{
    setObjectName(QStringLiteral("panchangScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    _page->add(new MuhurtaEntryCard([this] { openMuhurta(); }));
    _page->add(buildBar());
    reloadView();

    connect(&context.people(), &People::changed, this, [this] {
        _picker->setPlace(_context.people().panchangPlace());
        reloadView(); // the same place keeps its reading: only a new key loads
    });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });

    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WindowShortcut); // only while this tab is shown
    connect(refreshKey, &QShortcut::activated, this, [this] { refresh(); });
    _page->viewport()->installEventFilter(this);
}

QWidget *PanchangScreen::buildBar()
{
    auto *bar = new HudPanel;
    bar->setObjectName(QStringLiteral("dateBar"));
    bar->setLook(std::nullopt, 0.3, Theme::shapes().card);
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(12, 12, 12, 12);
    _previous = makeIconButton(Icon::Back, t("Previous day"), bar);
    connect(_previous, &QToolButton::clicked, this, [this] { shift(-1); });
    _dateButton = makeButton(QString(), ButtonKind::Text, Icon::Calendar, bar);
    _dateButton->setObjectName(QStringLiteral("dateButton"));
    _dateButton->setFont(Theme::font(15, 700, 0.3));
    connect(_dateButton, &QPushButton::clicked, this, [this] { chooseDate(); });
    _next = makeIconButton(Icon::Back, t("Next day"), bar, IconButtonSize::Bar, true);
    connect(_next, &QToolButton::clicked, this, [this] { shift(+1); });
    _today = makeButton(t("Today"), ButtonKind::Outlined, std::nullopt, bar);
    connect(_today, &QPushButton::clicked, this, [this] { go(isoDay()); });
    _picker = new PlacePicker(
        _context.people().panchangPlace(),
        [this](const Place &place) { _context.people().setPanchangPlace(place); },
        QStringLiteral("Place"), bar);
    _picker->setFixedWidth(260);
    for (QWidget *item :
         std::initializer_list<QWidget *>{_previous, _dateButton, _next, _today, _picker})
        flow->addWidget(centredInRow(item, bar));
    updateBar();
    return bar;
}

void PanchangScreen::updateBar()
{
    const QDate day = QDate::fromString(_date, Qt::ISODate);
    _dateButton->setText(t(weekdayAbbreviation(day)) + QStringLiteral(", ") + fmtDob(_date));
    _today->parentWidget()->setVisible(_date != isoDay()); // the button and its cell in the row
}

void PanchangScreen::retranslate()
{
    _previous->setToolTip(t("Previous day"));
    _next->setToolTip(t("Next day"));
    _today->setText(t("Today"));
    updateBar();
}

void PanchangScreen::reloadView()
{
    AstroService *service = &_context.service();
    const QString date = _date;
    const Place place = _context.people().panchangPlace();
    const PanchangHooks hooks{
        .go = guarded(this, &PanchangScreen::go),
        .openSlot = guarded(
            this, [](PanchangScreen *screen, const Json &slot) { openSlotSheet(screen, slot); }),
    };
    ReadingView::Loader load = [service, date, place] { return service->panchang(date, place); };
    ReadingView::Builder build = [hooks](const JsonView &answer) {
        return buildPanchangDay(answer, hooks);
    };
    const QString key = date + QLatin1Char('|') + place.key();
    if (_view)
        _view->rebuild(std::move(load), std::move(build), key);
    else
        _view = _page->add(new ReadingView(std::move(load), std::move(build), key));
}

void PanchangScreen::go(const QString &date)
{
    _date = date;
    updateBar();
    reloadView();
}

void PanchangScreen::shift(int days)
{
    go(shiftDay(_date, days));
}

void PanchangScreen::refresh()
{
    if (_view)
        _view->reload();
}

QCoro::Task<> PanchangScreen::chooseDate()
{
    QPointer self(this);
    auto pending = chooseDay(this, _date);
    const auto chosen = co_await pending;
    if (self && chosen)
        go(*chosen);
}

void PanchangScreen::openMuhurta()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->open(new MuhurtaScreen(_context));
}

bool PanchangScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _page->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *scroll = _page->verticalScrollBar();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (wheel->angleDelta().y() > 0 && scroll->value() == scroll->minimum()) {
            if (now - _overscrollAt > kOverscrollWindowMs)
                _overscroll = 0;
            _overscroll += wheel->angleDelta().y();
            _overscrollAt = now;
            if (_overscroll >= kOverscrollToRefresh) {
                _overscroll = 0;
                refresh();
            }
        } else {
            _overscroll = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}
