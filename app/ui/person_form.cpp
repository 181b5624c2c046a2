#include "ui/person_form.h"

#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr const char *kOtherLabel = "Other place (latitude / longitude)…";
constexpr const char *kNoDate = "Choose the date of birth";
constexpr const char *kBadCoords = "Enter a valid latitude, longitude and time zone";
constexpr const char *kHint =
    "Not sure of the time? 12:00 still gives the Moon sign, nakshatra and dasha nearly right.";

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString shortest(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QLineEdit *numberField(const QString &text, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(hint);
    // The keys of a numeric keyboard that offers a sign and a decimal point.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\s*[+-]?\d*\.?\d*\s*)")), edit));
    return edit;
}

} // namespace

// ---- cities ----

const QStringList &CityList::builtIn()
{
    static const QStringList names = {
        QStringLiteral("Ahmedabad"), QStringLiteral("Amritsar"),   QStringLiteral("Bengaluru"),
        QStringLiteral("Bhopal"),    QStringLiteral("Chandigarh"), QStringLiteral("Chennai"),
        QStringLiteral("Delhi"),     QStringLiteral("Gurugram"),   QStringLiteral("Guwahati"),
        QStringLiteral("Haridwar"),  QStringLiteral("Hyderabad"),  QStringLiteral("Jaipur"),
        QStringLiteral("Kanpur"),    QStringLiteral("Kolkata"),    QStringLiteral("Lucknow"),
        QStringLiteral("Mumbai"),    QStringLiteral("Nagpur"),     QStringLiteral("Pataudi"),
        QStringLiteral("Patna"),     QStringLiteral("Pune"),       QStringLiteral("Surat"),
        QStringLiteral("Tirupati"),  QStringLiteral("Ujjain"),     QStringLiteral("Varanasi"),
    };
    return names;
}

void CityList::setNames(const QStringList &names)
{
    if (names == _names)
        return;
    _names = names;
    emit changed();
}

CityList &cities()
{
    static CityList list;
    return list;
}

QCoro::Task<> loadCities(AstroService &service)
{
    QStringList names;
    try {
        const Reading meta = co_await service.meta();
        for (const auto &city : JsonView(meta.data).list("cities"))
            names << city.text();
    } catch (...) {
        co_return; // offline with no saved copy, or a server error: the current list stays
    }
    if (!names.isEmpty())
        cities().setNames(names);
}

// ---- dates and times ----

QString fmtDob(const QString &text)
{
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid() && text.size() > 10 && text.at(10) == u'T') {
        // A date-time: its date as written, whatever its zone.
        if (QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
            date = QDate::fromString(text.left(10), Qt::ISODate);
    }
    if (!date.isValid())
        return text;
    return twoDigits(date.day()) + u'-' + twoDigits(date.month()) + u'-' +
           QString::number(date.year());
}

QString TimeOfDay::text() const
{
    return twoDigits(hour) + u':' + twoDigits(minute);
}

TimeOfDay timeOfDay(const QString &text)
{
    const QStringList parts = text.split(u':');
    TimeOfDay time;
    bool ok = false;
    const int hour = parts.value(0).trimmed().toInt(&ok);
    if (ok && hour >= 0 && hour <= 23)
        time.hour = hour;
    if (parts.size() > 1) {
        const int minute = parts.at(1).trimmed().toInt(&ok);
        if (ok && minute >= 0 && minute <= 59)
            time.minute = minute;
    }
    return time;
}

// ---- place picker ----

PlacePicker::PlacePicker(const Place &place, std::function<void(const Place &)> onChanged,
                         const QString &englishLabel, QWidget *parent)
    : QWidget(parent), _place(place), _onChanged(std::move(onChanged)), _label(englishLabel),
      _combo(new QComboBox)
{
    _combo->setCursor(Qt::PointingHandCursor);
    _combo->setMaxVisibleItems(12);
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _combo->setMinimumContentsLength(12);
    _frame = new FieldFrame(t(englishLabel), _combo, Icon::Pin, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    rebuild();
    connect(&cities(), &CityList::changed, this, [this] { rebuild(); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
    // activated fires for the selected item too: choosing "other" again reopens the dialog
    connect(_combo, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void PlacePicker::setPlace(const Place &place)
{
    _place = place;
    rebuild();
}

void PlacePicker::rebuild()
{
    const QSignalBlocker quiet(_combo);
    _combo->clear();
    const QStringList &names = cities().names();
    for (const QString &name : names)
        _combo->addItem(name, name);
    if (!_place.isCoordinates() && !_place.city.isEmpty() && !names.contains(_place.city))
        _combo->addItem(_place.city, _place.city); // a place saved before the list changed
    const QString otherText =
        _place.isCoordinates()
            ? _place.label + QStringLiteral(" (") + QString::number(*_place.lat, 'f', 2) +
                  QStringLiteral(", ") + QString::number(*_place.lon, 'f', 2) + u')'
            : t(kOtherLabel);
    _combo->addItem(otherText, QString::fromLatin1(kOther));
    const QString selected = _place.isCoordinates() ? QString::fromLatin1(kOther) : _place.city;
    _combo->setCurrentIndex(_combo->findData(selected));
}

void PlacePicker::retranslate()
{
    _frame->setLabel(t(_label));
    rebuild();
}

QStringList PlacePicker::values() const
{
    QStringList out;
    for (int i = 0; i < _combo->count(); ++i)
        out << _combo->itemData(i).toString();
    return out;
}

QStringList PlacePicker::texts() const
{
    QStringList out;
    for (int i = 0; i < _combo->count(); ++i)
        out << _combo->itemText(i);
    return out;
}

QCoro::Task<> PlacePicker::choose(int index)
{
    const QString value = _combo->itemData(index).toString();
    if (value != QLatin1String(kOther)) {
        if (value.isEmpty())
            co_return;
        _place = Place::cityPlace(value);
        rebuild();
        if (_onChanged)
            _onChanged(_place);
        co_return;
    }
    QPointer self(this);
    const auto chosen = co_await askCoords(this, _place);
    if (!self)
        co_return;
    if (chosen) {
        _place = *chosen;
        rebuild();
        if (_onChanged)
            _onChanged(_place);
    } else {
        rebuild(); // cancelled: show the current place again
    }
}

// ---- coordinates dialog ----

std::optional<Place> coordsPlace(const QString &name, const QString &lat, const QString &lon,
                                 const QString &tz)
{
    const auto latitude = number(lat);
    const auto longitude = number(lon);
    const auto zone = number(tz);
    if (!latitude || !longitude || !zone)
        return std::nullopt;
    if (*latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180 || *zone < -12 ||
        *zone > 14)
        return std::nullopt;
    const QString label = name.trimmed().isEmpty() ? t("Other place") : name.trimmed();
    return Place::coordinates(*latitude, *longitude, *zone, label);
}

class CoordsDialog : public HudDialog
{
public:
    CoordsDialog(QWidget *anchor, const Place &place) : HudDialog(anchor, t("Other place"), 440)
    {
        const bool coords = place.isCoordinates();
        _name = new QLineEdit(coords ? place.label : QString());
        _lat = numberField(coords ? shortest(*place.lat) : QString(), QStringLiteral("28.61"),
                           nullptr);
        _lon = numberField(coords ? shortest(*place.lon) : QString(), QStringLiteral("77.21"),
                           nullptr);
        _tz = numberField(coords && place.tz ? shortest(*place.tz) : QStringLiteral("5.5"),
                          QStringLiteral("5.5"), nullptr);
        body()->addWidget(new FieldFrame(t("Place name"), _name, Icon::Pin, panel()));
        body()->addWidget(
            new FieldFrame(t("Latitude (north +, south −)"), _lat, std::nullopt, panel()));
        body()->addWidget(
            new FieldFrame(t("Longitude (east +, west −)"), _lon, std::nullopt, panel()));
        body()->addWidget(
            new FieldFrame(t("Time zone (hours from GMT)"), _tz, std::nullopt, panel()));
        _error = makeLabel(QString(), Theme::TextRole::Small, Theme::colors().error, panel());
        _error->hide();
        body()->addWidget(_error);
        auto *cancel = makeButton(t("Cancel"), ButtonKind::Text, std::nullopt, panel());
        auto *use = makeButton(t("Use this place"), ButtonKind::Filled, std::nullopt, panel());
        actions()->addWidget(cancel);
        actions()->addWidget(use);
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(use, &QPushButton::clicked, this, [this] { confirm(); });
    }

    void confirm()
    {
        _result = coordsPlace(_name->text(), _lat->text(), _lon->text(), _tz->text());
        if (!_result) {
            _error->setText(t(kBadCoords));
            _error->show();
            place();
            return;
        }
        accept();
    }

    std::optional<Place> result() const { return _result; }

private:
    QLineEdit *_name;
    QLineEdit *_lat;
    QLineEdit *_lon;
    QLineEdit *_tz;
    QLabel *_error;
    std::optional<Place> _result;
};

QCoro::Task<std::optional<Place>> askCoords(QWidget *anchor, Place place)
{
    auto *dialog = new CoordsDialog(anchor, place);
    auto chosen = std::make_shared<std::optional<Place>>();
    QObject::connect(dialog, &HudDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == HudDialog::Accepted)
            *chosen = dialog->result();
    });
    co_await dialog->run();
    co_return *chosen;
}

// ---- the form ----

PersonForm::PersonForm(People &people, std::optional<Person> person, const QString &englishTitle,
                       QWidget *parent)
    : QWidget(parent), _people(people), _person(std::move(person)), _title(englishTitle)
{
    const auto &c = Theme::colors();
    if (_person) {
        const QDate dob = QDate::fromString(_person->dob, Qt::ISODate);
        if (dob.isValid())
            _date = dob;
        _time = timeOfDay(_person->tob);
        _place = _person->place;
    } else {
        _time = timeOfDay(QStringLiteral("12:00"));
        _place = people.panchangPlace();
    }

    auto *bar = new PageBar(QString(), this);
    _titleLabel = bar->findChild<QLabel *>();
    connect(bar, &PageBar::back, this, &PersonForm::leave);

    auto *page = new CardsPage(nullptr, kMaxWidth);
    auto *card = page->add(new HudPanel);
    card->setLook(std::nullopt, 0.45, Theme::shapes().card);
    auto *fields = new QVBoxLayout(card);
    fields->setContentsMargins(22, 24, 22, 22);
    fields->setSpacing(14);

    _name = new QLineEdit(_person ? _person->name : QString());
    _lastName = _name->text();
    _nameFrame = new FieldFrame(QString(), _name, Icon::Account, card);
    fields->addWidget(_nameFrame);
    // Each word starts with a capital letter as it is typed.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = _name->cursorPosition();
        const int added = int(text.size()) - int(_lastName.size());
        QString fixed = text;
        if (added > 0) {
            for (int i = qMax(0, cursor - added); i < cursor && i < fixed.size(); ++i)
                if (fixed.at(i).isLower() && (i == 0 || fixed.at(i - 1).isSpace()))
                    fixed[i] = fixed.at(i).toUpper();
        }
        _lastName = fixed;
        if (fixed != text) {
            _name->setText(fixed);
            _name->setCursorPosition(cursor);
        }
    });

    _dateButton = makeButton(QString(), ButtonKind::Outlined, Icon::Cake, card);
    _dateButton->setProperty("align", QStringLiteral("left"));
    connect(_dateButton, &QPushButton::clicked, this, [this] { chooseDate(); });
    fields->addWidget(_dateButton);
    _timeButton = makeButton(QString(), ButtonKind::Outlined, Icon::Clock, card);
    _timeButton->setProperty("align", QStringLiteral("left"));
    connect(_timeButton, &QPushButton::clicked, this, [this] { chooseTime(); });
    fields->addWidget(_timeButton);
    _hint = makeLabel(QString(), Theme::TextRole::Small, c.muted, card);
    fields->addWidget(_hint);
    _picker = new PlacePicker(
        _place, [this](const Place &place) { _place = place; }, QStringLiteral("Place of birth"),
        card);
    fields->addWidget(_picker);
    _errorLabel = makeLabel(QString(), Theme::TextRole::BodyMedium, c.error, card);
    _errorLabel->hide();
    fields->addWidget(_errorLabel);
    fields->addSpacing(4);
    _save = makeButton(QString(), ButtonKind::Filled, Icon::Check, card);
    _save->setMinimumHeight(48);
    connect(_save, &QPushButton::clicked, this, &PersonForm::save);
    fields->addWidget(_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new HudBackground(page, this), 1);

    retranslate();
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
}

void PersonForm::retranslate()
{
    _titleLabel->setText(t(_title));
    _nameFrame->setLabel(t("Name"));
    _dateButton->setText(_date ? t("Date of birth") + QStringLiteral(": ") +
                                     _date->toString(QStringLiteral("dd-MM-yyyy"))
                               : t("Date of birth"));
    _timeButton->setText(t("Time of birth") + QStringLiteral(": ") + _time.text());
    _hint->setText(t(kHint));
    _save->setText(t("Save"));
    _errorLabel->setText(_error.isEmpty() ? QString() : t(_error));
    _errorLabel->setVisible(!_error.isEmpty());
}

QString PersonForm::errorText() const
{
    return _errorLabel->isHidden() ? QString() : _errorLabel->text();
}

void PersonForm::setDate(std::optional<QDate> date)
{
    _date = date;
    retranslate();
}

void PersonForm::setTime(TimeOfDay time)
{
    _time = time;
    retranslate();
}

void PersonForm::setPlace(const Place &place)
{
    _place = place;
    _picker->setPlace(place);
}

PickerTexts translatedPickerTexts(const QString &title)
{
    PickerTexts texts;
    texts.title = title;
    for (QString *text : {&texts.ok, &texts.cancel, &texts.invalid, &texts.outOfRange,
                          &texts.fieldLabel, &texts.toCalendar, &texts.toInput})
        *text = t(*text); // the defaults are the English keys
    return texts;
}

QCoro::Task<> PersonForm::chooseDate()
{
    QPointer self(this);
    const QDate today = Clock::nowUtc().toLocalTime().date();
    const PickerTexts texts = translatedPickerTexts(t("Date of birth"));
    const auto chosen = co_await pickDate(this, _date.value_or(QDate(1990, 1, 1)),
                                          QDate(1900, 1, 1), today.addDays(365), texts);
    if (self && chosen)
        setDate(chosen);
}

QCoro::Task<> PersonForm::chooseTime()
{
    QPointer self(this);
    const PickerTexts texts = translatedPickerTexts(t("Time of birth"));
    const auto chosen = co_await pickTime(this, QTime(_time.hour, _time.minute), texts);
    if (self && chosen)
        setTime(TimeOfDay{chosen->hour(), chosen->minute()});
}

void PersonForm::save()
{
    if (!_date) {
        _error = QString::fromUtf8(kNoDate);
        retranslate();
        return;
    }
    _error.clear();
    retranslate();
    Person person;
    person.id = _person ? _person->id : _people.newId();
    person.name = _name->text().trimmed();
    person.dob = _date->toString(QStringLiteral("yyyy-MM-dd"));
    person.tob = _time.text();
    person.place = _place;
    emit saved(person);
}

void PersonForm::leave()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->remove(this);
}

QCoro::Task<std::optional<Person>> editPerson(People &people, QWidget *from,
                                              std::optional<Person> person, QString englishTitle)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    auto *form = new PersonForm(people, std::move(person), englishTitle);
    auto result = std::make_shared<std::optional<Person>>();
    QPointer<Navigator> stack(navigator);
    QObject::connect(form, &PersonForm::saved, form, [result, stack, form](const Person &saved) {
        *result = saved;
        if (stack)
            stack->remove(form);
    });
    co_await navigator->push(form);
    co_return *result;
}
