/*
 * Builds the app's date and time pickers on HudDialog, plus coroutines that open them. The date
 * picker switches between a typed field and a calendar. showCalendar carries the date across each
 * switch, and confirm checks either source against the allowed range, then shows an error or
 * stores the result and accepts. The time picker holds two wrapping two-digit spin boxes. pickDate
 * and pickTime create a dialog, copy its value when it finishes Accepted, await its run and return
 * the copy, which stays empty otherwise.
 */
#include "toolkit/date_time_picker.h"

#include "theme.h"
#include "toolkit/field_frame.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Unfilled buttons get a kind property of text, which styles can select on; filled ones keep the
// default look.
QPushButton *actionButton(const QString &text, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    if (!filled)
        button->setProperty("kind", QStringLiteral("text"));
    return button;
}

// Two digits always: 7 shows as 07.
class TwoDigitBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override
    {
        // Pads to width 2 in base 10 with leading zeros.
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

QSpinBox *clockBox(int max, int value, QWidget *parent)
{
    auto *box = new TwoDigitBox(parent);
    box->setRange(0, max);
    // Wrapping makes stepping past the top return to 0, so hours go from 23 to 00.
    box->setWrapping(true);
    box->setValue(value);
    box->setAlignment(Qt::AlignCenter);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFont(Theme::font(40, 700, 1));
    box->setMinimumSize(104, 80);
    return box;
}

} // namespace

DatePickerDialog::DatePickerDialog(QWidget *anchor, QDate initial, QDate first, QDate last,
                                   const PickerTexts &texts)
    : HudDialog(anchor, texts.title, 380), _initial(initial), _first(first), _last(last),
      _texts(texts), _entry(new QLineEdit), _calendar(new QCalendarWidget),
      _entryPage(new QWidget(panel())), _mode(new QToolButton(panel())), _error(new QLabel(panel()))
{
    _entry->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    // The field opens holding the initial date in the same form the parser reads back.
    _entry->setText(initial.toString(QStringLiteral("dd-MM-yyyy")));
    _entry->setInputMethodHints(Qt::ImhDate);
    // Ten characters fit exactly one DD-MM-YYYY date.
    _entry->setMaxLength(10);
    auto *field = new FieldFrame(texts.fieldLabel, _entry, Icon::Calendar);
    _calendar->setFirstDayOfWeek(kFirstDayOfWeek); // not the system's: one rule in the app
    _calendar->setDateRange(first, last);
    _calendar->setSelectedDate(initial);
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    _calendar->setMinimumHeight(280);
    // Saturday and Sunday take Monday's format, so weekends look like any other weekday.
    QTextCharFormat weekend = _calendar->weekdayTextFormat(Qt::Monday);
    _calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    _calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(Theme::colors().muted);
    header.setFontWeight(700);
    _calendar->setHeaderTextFormat(header);
    auto *entryColumn = new QVBoxLayout(_entryPage);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->addWidget(field);

    _mode->setCursor(Qt::PointingHandCursor);
    _mode->setIconSize(QSize(22, 22));
    addTitleAction(_mode);
    body()->addWidget(_entryPage);
    body()->addWidget(_calendar);
    // The month arrows in the theme's icons rather than the platform's.
    if (auto *previous =
            _calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(makeIcon(Icon::Back, Theme::colors().accent, 20));
    if (auto *next = _calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"))) {
        // The back icon is rendered to an image and flipped left to right, so one icon serves both
        // directions.
        QImage arrow = makeIcon(Icon::Back, Theme::colors().accent, 20).pixmap(40, 40).toImage();
        next->setIcon(QIcon(QPixmap::fromImage(arrow.mirrored(true, false))));
    }
    QPalette palette = _error->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().error);
    _error->setPalette(palette);
    _error->setFont(Theme::font(Theme::TextRole::Small));
    _error->hide();
    body()->addWidget(_error);

    auto *cancel = actionButton(texts.cancel, false, panel());
    auto *ok = actionButton(texts.ok, true, panel());
    actions()->addWidget(cancel);
    actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    // Return in the field and activating a day both confirm, just as OK does.
    connect(_entry, &QLineEdit::returnPressed, this, [this] { confirm(); });
    connect(_mode, &QToolButton::clicked, this, [this] { showCalendar(!calendarShown()); });
    connect(_calendar, &QCalendarWidget::activated, this, [this] { confirm(); });
    // The dialog starts on typed entry; this call also writes the initial date into the field and
    // places the panel.
    showCalendar(false);
}

bool DatePickerDialog::calendarShown() const
{
    // isHidden rather than isVisible, so the answer holds before the dialog itself is shown.
    return !_calendar->isHidden();
}

void DatePickerDialog::showCalendar(bool shown)
{
    // Carry the date across: what was typed opens in the calendar and the other way round;
    // a bad entry opens the date the dialog started from, not a leftover month.
    if (shown) {
        const auto typed = parseTyped(_entry->text());
        // A typed date outside the range counts as unusable. Example: 01-01-1900 with first set to
        // 1950 opens on _initial.
        const bool usable = typed && *typed >= _first && *typed <= _last;
        _calendar->setSelectedDate(usable ? *typed : _initial);
        _calendar->setCurrentPage(_calendar->selectedDate().year(),
                                  _calendar->selectedDate().month());
    } else {
        // Leaving the calendar writes its date into the field in the dd-MM-yyyy form that
        // parseTyped accepts.
        _entry->setText(_calendar->selectedDate().toString(QStringLiteral("dd-MM-yyyy")));
    }
    _calendar->setVisible(shown);
    _entryPage->setVisible(!shown);
    _mode->setIcon(makeIcon(shown ? Icon::Edit : Icon::Calendar, Theme::colors().accent, 22));
    _mode->setToolTip(shown ? _texts.toInput : _texts.toCalendar);
    // Any shown error belongs to the other view, so it is cleared; place() then refits the panel
    // to the changed content.
    _error->hide();
    place();
}

std::optional<QDate> DatePickerDialog::parseTyped(const QString &text)
{
    // Accepts a one- or two-digit day and month and a four-digit year, separated by -, / or .,
    // with optional surrounding spaces. Example: " 5/1/1990" parses as 5 January 1990.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate takes year, month and day, so the captured groups are passed in reverse order.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(),
                     match.captured(1).toInt());
    // Input of the right shape can still be an impossible date, such as 31-02-2020; that gives an
    // invalid QDate and so no value.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QDate> DatePickerDialog::chosen() const
{
    // Reads the same source as confirm and applies the same range check, but shows no error.
    const auto date =
        calendarShown() ? std::optional(_calendar->selectedDate()) : parseTyped(_entry->text());
    if (!date || *date < _first || *date > _last)
        return std::nullopt;
    return date;
}

QString DatePickerDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void DatePickerDialog::showError(const QString &text)
{
    _error->setText(text);
    _error->setWordWrap(true);
    _error->show();
    place();
}

void DatePickerDialog::confirm()
{
    // In calendar mode a date is always present, so the not-parsed branch below is reached only
    // from typed entry.
    const auto typed =
        calendarShown() ? std::optional(_calendar->selectedDate()) : parseTyped(_entry->text());
    if (!typed) {
        // the right shape with an impossible day (31-02) is told apart from a wrong shape
        static const QRegularExpression shape(
            QStringLiteral(R"(^\s*\d{1,2}[-/.]\d{1,2}[-/.]\d{4}\s*$)"));
        // Example: 31-02-2020 matches the shape and gets noSuchDay, while 2020-02-01 does not
        // match and gets invalid.
        showError(shape.match(_entry->text()).hasMatch() ? _texts.noSuchDay : _texts.invalid);
        return;
    }
    if (*typed < _first || *typed > _last) {
        const QString form = QStringLiteral("dd-MM-yyyy");
        // The range message fills %1 and %2 with the bounds in the entry format.
        showError(_texts.outOfRange.arg(_first.toString(form), _last.toString(form)));
        return;
    }
    // The result is stored before accept(), so a finished handler such as pickDate's can read it.
    _result = typed;
    accept();
}

TimePickerDialog::TimePickerDialog(QWidget *anchor, QTime initial, const PickerTexts &texts)
    : HudDialog(anchor, texts.title, 360),
      _hours(clockBox(23, initial.isValid() ? initial.hour() : 12, panel())),
      _minutes(clockBox(59, initial.isValid() ? initial.minute() : 0, panel()))
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(_hours);
    auto *colon = new QLabel(QStringLiteral(":"), panel());
    colon->setFont(Theme::font(40, 700));
    row->addWidget(colon);
    row->addWidget(_minutes);
    row->addStretch(1);
    body()->addLayout(row);
    auto *cancel = actionButton(texts.cancel, false, panel());
    auto *ok = actionButton(texts.ok, true, panel());
    actions()->addWidget(cancel);
    actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
}

QTime TimePickerDialog::chosen() const
{
    // The spin boxes' ranges of 0–23 and 0–59 keep this a valid time.
    return QTime(_hours->value(), _minutes->value());
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *anchor, QDate initial, QDate first, QDate last,
                                           PickerTexts texts)
{
    auto *dialog = new DatePickerDialog(anchor, initial, first, last, texts);
    // Taken while the dialog still exists: it removes itself once finished.
    auto chosen = std::make_shared<std::optional<QDate>>();
    // The connection is scoped to the dialog, while the shared pointer keeps the copied value
    // alive for the coroutine after the dialog is gone.
    QObject::connect(dialog, &HudDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == HudDialog::Accepted)
            *chosen = dialog->result();
    });
    co_await dialog->run();
    // Empty unless the dialog finished with Accepted.
    co_return *chosen;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *anchor, QTime initial, PickerTexts texts)
{
    auto *dialog = new TimePickerDialog(anchor, initial, texts);
    auto chosen = std::make_shared<std::optional<QTime>>();
    // The same capture as pickDate, taking the spin boxes' time on Accepted.
    QObject::connect(dialog, &HudDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == HudDialog::Accepted)
            *chosen = dialog->chosen();
    });
    co_await dialog->run();
    co_return *chosen;
}
