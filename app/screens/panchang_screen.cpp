#include "screens/panchang_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/muhurta_screen.h"
#include "screens/panchang_day.h"
#include "screens/panchang_timeline.h"
#include "store/person.h"
#include "theme.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/flow_layout.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/guarded.h"
#include "ui/hud.h"
#include "ui/place_picker.h"
#include "ui/view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

namespace {

// Three notches of an ordinary mouse wheel, upwards while the page is at its top.
constexpr int kOverscrollToRefresh = 360;
constexpr qint64 kOverscrollWindowMs = 900;

// The list row that leads to the Muhurta finder.
class MuhurtaEntryCard : public HudPanel
{
    Q_OBJECT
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

PanchangScreen::PanchangScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _date(isoDay()), _page(new CardsPage(this)),
      _verdictTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("panchangScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // "Right now" is only true until its period ends: reload then, and when the app comes
    // back to the foreground, which may be hours later.
    _verdictTimer->setSingleShot(true);
    connect(_verdictTimer, &QTimer::timeout, this, [this] { reloadIfVerdictEnded(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    reloadIfVerdictEnded();
            });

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
    // The page's height changes as the new day lays out; a calendar still held in place
    // follows, and a scroll of the reader's own lets it go.
    connect(_page->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { keepCalendarInPlace(); });
    connect(_page->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { _calendarTop.reset(); });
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
        flow->addWidget(barCell(item, bar));
    updateBar();
    return bar;
}

void PanchangScreen::updateBar()
{
    const QDate day = QDate::fromString(_date, Qt::ISODate);
    _dateButton->setText(weekdayAbbreviation(day) + QStringLiteral(", ") + fmtDob(_date));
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
        .go = guarded(this, &PanchangScreen::goFromCalendar),
        .openSlot = guarded(
            this, [](PanchangScreen *screen, const Json &slot) { openSlotSheet(screen, slot); }),
        .verdictUntil = guarded(this, &PanchangScreen::watchVerdict),
    };
    ReadingView::Loader load = [service, date, place] { return service->panchang(date, place); };
    QPointer<PanchangScreen> self(this);
    ReadingView::Builder build = [hooks, self](const JsonView &answer) {
        QWidget *day = buildPanchangDay(answer, hooks);
        // the height held while loading (see go) is let go once the new day has laid out
        if (self && self->_view)
            QTimer::singleShot(0, self->_view, [view = self->_view] { view->setMinimumHeight(0); });
        // The new day lays out over several turns of the event loop: its calendar is put
        // back under the pointer each time it moves.
        if (self && self->_calendarTop) {
            self->_anchoredCalendar = day->findChild<QWidget *>(QStringLiteral("panchangCalendar"));
            if (self->_anchoredCalendar)
                self->_anchoredCalendar->installEventFilter(self);
        }
        return day;
    };
    const QString key = date + QLatin1Char('|') + place.key();
    if (_view)
        _view->rebuild(std::move(load), std::move(build), key);
    else
        _view = _page->add(new ReadingView(std::move(load), std::move(build), key));
}

void PanchangScreen::watchVerdict(std::optional<qint64> until)
{
    _verdictUntil = until;
    _verdictTimer->stop();
    if (!until || *until <= _reloadedAt)
        return;
    const qint64 left = *until * 1000 - Clock::nowUtc().toMSecsSinceEpoch();
    // a second late, so that the new answer is already past the boundary; a long wait is
    // checked again on the way, since a sleeping machine's timers run late
    _verdictTimer->start(int(std::clamp<qint64>(left + 1000, 0, 10 * 60 * 1000)));
}

bool PanchangScreen::reloadIfVerdictEnded()
{
    // Until sunrise the almanac day in force is yesterday's: its page keeps a live verdict
    // past midnight.
    const QString today = isoDay();
    const bool current = _date == today || _date == shiftDay(today, -1);
    if (!_verdictUntil || !current || *_verdictUntil <= _reloadedAt)
        return false;
    if (Clock::nowUtc().toSecsSinceEpoch() < *_verdictUntil) {
        watchVerdict(_verdictUntil);
        return false;
    }
    _reloadedAt = *_verdictUntil;
    _verdictTimer->stop();
    refresh();
    return true;
}

void PanchangScreen::go(const QString &date)
{
    showDay(date, std::nullopt);
}

void PanchangScreen::goFromCalendar(const QString &date)
{
    QWidget *calendar =
        _view && _view->content()
            ? _view->content()->findChild<QWidget *>(QStringLiteral("panchangCalendar"))
            : nullptr;
    showDay(date, calendar && calendar->isVisible()
                      ? std::optional(calendar->mapTo(_page->viewport(), QPoint()).y())
                      : std::nullopt);
}

void PanchangScreen::showDay(const QString &date, std::optional<int> calendarTop)
{
    // Keep the page as tall as it is while the next day loads, so that the page does not
    // shrink under the reader meanwhile.
    if (_view && _view->state() == ReadingView::State::Ready)
        _view->setMinimumHeight(_view->height());
    _calendarTop = calendarTop; // set before the load: a saved copy builds at once
    _anchoredCalendar = nullptr;
    _date = date;
    updateBar();
    reloadView();
}

void PanchangScreen::keepCalendarInPlace()
{
    if (!_calendarTop || !_anchoredCalendar || !_anchoredCalendar->isVisible())
        return;
    const int top = _anchoredCalendar->mapTo(_page->widget(), QPoint()).y();
    _page->verticalScrollBar()->setValue(top - *_calendarTop);
}

void PanchangScreen::shift(int days)
{
    go(shiftDay(_date, days));
}

void PanchangScreen::refresh()
{
    _calendarTop.reset();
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
    if (watched == _anchoredCalendar && _calendarTop &&
        (event->type() == QEvent::Move || event->type() == QEvent::Show ||
         event->type() == QEvent::Resize))
        keepCalendarInPlace();
    if (watched == _page->viewport() && event->type() == QEvent::Wheel) {
        _calendarTop.reset(); // the reader scrolls on: the calendar is theirs to move
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *scroll = _page->verticalScrollBar();
        const qint64 now = Clock::nowUtc().toMSecsSinceEpoch();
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

#include "panchang_screen.moc"
