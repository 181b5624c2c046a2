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

const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(2100, 1, 1);

QColor good()
{
    return QColor::fromRgba(Theme::kMint);
}
QColor bad()
{
    return QColor::fromRgba(Theme::kRose);
}
QColor caution()
{
    return QColor::fromRgba(Theme::kAmber);
}

// A missing plain value shows a dash rather than an empty row.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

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

QWidget *column(int spacing = 0)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

QVBoxLayout *columnOf(QWidget *box)
{
    return static_cast<QVBoxLayout *>(box->layout());
}

QToolButton *iconButton(Icon icon, bool mirrored, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    QPixmap pixmap = makeIcon(icon, Theme::colors().onSurface, 22).pixmap(22, 22);
    if (mirrored)
        pixmap = pixmap.transformed(QTransform().scale(-1, 1));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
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
        setLook(c.accent, 0.45, 16);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 14, 14, 14);
        row->setSpacing(14);
        auto *badge =
            new GlowIcon(Icon::Calendar, 26, c.accent, Theme::withAlpha(c.accent, 0.6), 12, this);
        badge->setFixedSize(30, 30);
        row->addWidget(badge);
        auto *texts = column(3);
        _title = makeLabel(QString(), Theme::TextRole::MediumTitle, c.onSurface, texts);
        _title->setFont(Theme::font(16, 800, 0.3));
        _subtitle = makeLabel(QString(), Theme::TextRole::Small, c.muted, texts);
        columnOf(texts)->addWidget(_title);
        columnOf(texts)->addWidget(_subtitle);
        row->addWidget(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(makeIcon(Icon::Back, c.accent, 22)
                               .pixmap(22, 22)
                               .transformed(QTransform().scale(-1, 1)));
        row->addWidget(chevron);
        retranslate();
    }
    void retranslate()
    {
        _title->setText(t("Find a good day (Muhurta)"));
        _subtitle->setText(
            t("Marriage, business, griha pravesh, travel, vehicle … the best days ranked"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _open();
    }

private:
    std::function<void()> _open;
    QLabel *_title;
    QLabel *_subtitle;
};

void openSlotSheet(QWidget *anchor, const Json &slot)
{
    auto *sheet = new BottomSheet(anchor, 20);
    sheet->setObjectName(QStringLiteral("slotSheet"));
    QPointer<BottomSheet> handle(sheet);
    sheet->body()->addWidget(buildSlotDetail(JsonView(slot), [handle] {
        if (handle)
            handle->close();
    }));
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

QString weekdayAbbreviation(const QDate &date)
{
    static const char *const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(names[date.dayOfWeek() % 7]); // Monday 1 … Sunday 7
}

QString shiftDay(const QString &date, int days)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    return day.isValid() ? day.addDays(days).toString(Qt::ISODate) : date;
}

HighlightRow::HighlightRow(const QString &label, const QString &time, bool current,
                           std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), _current(current), _color(color.value_or(Theme::colors().onSurface))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    auto *name = makeLabel(label, Theme::TextRole::BodyMedium, _color, this);
    name->setFont(Theme::font(14, 700));
    row->addWidget(name, 1);
    auto *right = new QWidget(this);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(8);
    rightRow->addStretch(1);
    auto *when = makeLabel(time, Theme::TextRole::Body, Theme::colors().onSurface, right);
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightRow->addWidget(when);
    if (current)
        rightRow->addWidget(new Tag(t("Now"), Theme::colors().accent, right));
    row->addWidget(right, 2);
}

void HighlightRow::paintEvent(QPaintEvent *)
{
    if (!_current)
        return;
    const auto &accent = Theme::colors().accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(accent, 0.7), 1));
    p.setBrush(Theme::withAlpha(accent, 0.14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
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
    p.drawRoundedRect(box, 6, 6);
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
    panel->setLook(band, 0.7, 16);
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
                    factor.flag("good") ? good() : bad()));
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
    auto *box = column();
    columnOf(box)->addWidget(
        makeLabel(t("Each block is one hora. Tap a block to see why it is good or bad."),
                  Theme::TextRole::Small, Theme::colors().muted));
    columnOf(box)->addSpacing(10);
    auto *blocks = new FlowRow(4, box);
    for (const JsonView &slot : hours.list()) {
        auto *block =
            blocks->add(new SlotBlock(slot.text("from"), slot.text("phase") == "night",
                                      panchangBand(slot.text("band")), slot.flag("current")));
        QObject::connect(block, &SlotBlock::clicked, block,
                         [openSlot, json = slot.json()] { openSlot(json); });
    }
    columnOf(box)->addWidget(blocks);
    return box;
}

QWidget *buildSlotDetail(const JsonView &slot, const std::function<void()> &close)
{
    const QColor band = panchangBand(slot.text("band"));
    auto *box = column();
    box->setObjectName(QStringLiteral("slotDetail"));
    auto *top = new QWidget(box);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(makeLabel(fromTo(slot), Theme::TextRole::LargeTitle), 1);
    auto *closeButton = iconButton(Icon::Close, false, t("Close"), top);
    QObject::connect(closeButton, &QToolButton::clicked, closeButton, [close] { close(); });
    topRow->addWidget(closeButton);
    columnOf(box)->addWidget(top);
    columnOf(box)->addSpacing(4);
    columnOf(box)->addWidget(new GlowLabel(t(slot.text("verdict")), glowText(band, 22), box), 0,
                             Qt::AlignLeft);
    columnOf(box)->addSpacing(10);
    columnOf(box)->addWidget(new KV(t("Hora"), t(slot.text("lord"))));
    for (const JsonView &factor : slot.list("factors")) {
        const bool isGood = factor.flag("good");
        columnOf(box)->addWidget(new KV(t(factorLabel(factor.text("kind"))),
                                        factor.text("val") + QStringLiteral("  ") +
                                            (isGood ? QStringLiteral("✓") : QStringLiteral("✗")),
                                        isGood ? good() : bad()));
    }
    return box;
}

QWidget *buildChoghadiya(const JsonView &items)
{
    auto *box = column(3);
    for (const JsonView &item : items.list())
        columnOf(box)->addWidget(new HighlightRow(t(item.text("name")), fromTo(item),
                                                  item.flag("current"),
                                                  item.flag("good") ? good() : bad()));
    return box;
}

QWidget *buildHora(const JsonView &items)
{
    auto *box = column(3);
    for (const JsonView &item : items.list()) {
        const QString mark =
            item.text("phase") == "night" ? QStringLiteral("☾") : QStringLiteral("☀");
        columnOf(box)->addWidget(
            new HighlightRow(mark + QStringLiteral("  ") + t(item.text("lord")), fromTo(item),
                             item.flag("current")));
    }
    return box;
}

QWidget *buildPanchangDay(const JsonView &answer, const PanchangHooks &hooks)
{
    const JsonView p = answer["p"];
    auto *body = column();
    body->setObjectName(QStringLiteral("panchangDay"));
    auto *layout = columnOf(body);

    if (p["muhurta"].isObject()) {
        layout->addWidget(buildRightNow(p["muhurta"], p["muhurta_next"]));
        layout->addSpacing(kGap);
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
    auspicious->add(new KV(t("Abhijit Muhurat"), panchangSpan(p["abhijit"]), good()));
    auspicious->add(new KV(t("Pradosh Kaal"), panchangSpan(p["pradosh"])));

    auto *inauspicious = limbs->add(new SectionCard(t("Inauspicious periods"), Icon::Close));
    inauspicious->add(new KV(t("Rahu Kaal"), panchangSpan(p["rahu_kaal"]), bad()));
    inauspicious->add(new KV(t("Yamaganda"), panchangSpan(p["yamaganda"]), bad()));
    inauspicious->add(new KV(t("Dur Muhurtam"), panchangSpan(p["dur_muhurtam"]), caution()));
    if (!p["varjyam"].isNull())
        inauspicious->add(new KV(t("Varjyam"), panchangSpan(p["varjyam"]), caution()));
    inauspicious->add(new KV(t("Gulika Kaal"), panchangSpan(p["gulika"])));
    layout->addWidget(limbs);

    layout->addSpacing(kGap);
    auto *day = new SectionCard(t("Through the day"), Icon::Clock);
    day->add(buildTimeline(p["muhurta_slots"], hooks.openSlot));
    layout->addWidget(day);

    layout->addSpacing(kGap);
    auto *periods = new Cols(kColumnWidth, kGap);
    periods->add(new SectionCard(t("Day Choghadiya"), Icon::Sun))
        ->add(buildChoghadiya(p["choghadiya"]));
    periods->add(new SectionCard(t("Night Choghadiya"), Icon::Moon))
        ->add(buildChoghadiya(p["choghadiya_night"]));
    periods->add(new SectionCard(t("Hora (Planetary Hours)"), Icon::Clock))
        ->add(buildHora(p["horas"]));
    auto *lagna =
        periods->add(new SectionCard(t("Lagna (rising sign) through the day"), Icon::Stars));
    auto *lagnaRows = column(3);
    for (const JsonView &item : p.list("lagna_tl"))
        columnOf(lagnaRows)->addWidget(
            new HighlightRow(item.text("sign"), fromTo(item), item.flag("current")));
    lagna->add(lagnaRows);
    layout->addWidget(periods);

    if (answer["cal"].isObject()) {
        layout->addSpacing(kGap);
        layout->addWidget(buildPanchangCalendar(answer["cal"], hooks.go));
    }

    layout->addWidget(new Disclaimer(QStringLiteral(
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
    bar->setLook(std::nullopt, 0.3, 16);
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(12, 12, 12, 12);
    _previous = iconButton(Icon::Back, false, t("Previous day"), bar);
    connect(_previous, &QToolButton::clicked, this, [this] { shift(-1); });
    _dateButton = makeButton(QString(), ButtonKind::Text, Icon::Calendar, bar);
    _dateButton->setObjectName(QStringLiteral("dateButton"));
    _dateButton->setFont(Theme::font(15, 700, 0.3));
    connect(_dateButton, &QPushButton::clicked, this, [this] { chooseDate(); });
    _next = iconButton(Icon::Back, true, t("Next day"), bar);
    connect(_next, &QToolButton::clicked, this, [this] { shift(+1); });
    _today = makeButton(t("Today"), ButtonKind::Outlined, std::nullopt, bar);
    connect(_today, &QPushButton::clicked, this, [this] { go(isoDay()); });
    _picker = new PlacePicker(
        _context.people().panchangPlace(),
        [this](const Place &place) { _context.people().setPanchangPlace(place); },
        QStringLiteral("Place"), bar);
    _picker->setFixedWidth(260);
    for (QWidget *item : {static_cast<QWidget *>(_previous), static_cast<QWidget *>(_dateButton),
                          static_cast<QWidget *>(_next), static_cast<QWidget *>(_today),
                          static_cast<QWidget *>(_picker)})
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
    if (auto *entry = findChild<HudPanel *>(QStringLiteral("muhurtaEntry")))
        static_cast<MuhurtaEntryCard *>(entry)->retranslate();
    updateBar();
}

void PanchangScreen::reloadView()
{
    AstroService *service = &_context.service();
    const QString date = _date;
    const Place place = _context.people().panchangPlace();
    QPointer self(this);
    PanchangHooks hooks{
        .go =
            [self](const QString &day) {
                if (self)
                    self->go(day);
            },
        .openSlot =
            [self](const Json &slot) {
                if (self)
                    openSlotSheet(self, slot);
            },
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
    const PickerTexts texts = translatedPickerTexts(t("Choose a date"));
    const QDate shown = QDate::fromString(_date, Qt::ISODate);
    const auto chosen = co_await pickDate(this, shown, kFirstDay, kLastDay, texts);
    if (self && chosen)
        self->go(chosen->toString(Qt::ISODate));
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
