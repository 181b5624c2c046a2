#include "ui/person_form.h"

#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "toolkit/date_time_picker.h"
#include "toolkit/field_frame.h"
#include "toolkit/navigator.h"
#include "ui/birth_time_strip.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/place_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr const char *kNoDate = "Choose the date of birth";
constexpr const char *kHint =
    "Not sure of the time? 12:00 still gives the Moon sign, nakshatra and dasha nearly right.";

// The parameters live in the coroutine's own frame, so nothing it reads can go away under it.
QCoro::Task<std::optional<Json>> askKundli(AstroService *service, Person person)
{
    const Reading reading = co_await service->kundli(std::move(person));
    co_return reading.data;
}

} // namespace

BirthTimeCheck kundliBirthTimeCheck(AstroService &service)
{
    return [service = &service](Person person) { return askKundli(service, std::move(person)); };
}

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

    _bar = new PageBar(QString(), this);
    connect(_bar, &PageBar::back, this, &PersonForm::leave);

    auto *page = new CardsPage(nullptr, kMaxWidth);
    auto *card = page->add(new HudPanel);
    card->setLook(std::nullopt, 0.45, Theme::shapes().card);
    auto *fields = new QVBoxLayout(card);
    fields->setContentsMargins(22, 24, 22, 22);
    fields->setSpacing(14);

    _name = new QLineEdit(_person ? _person->name : QString());
    _nameFrame = new FieldFrame(QString(), _name, Icon::Account, card);
    fields->addWidget(_nameFrame);
    capitalizeWordsAsTyped(_name);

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
    // The birth-time strip goes here once the details have a chart.
    _stripSlot = new QVBoxLayout;
    _stripSlot->setContentsMargins(0, 0, 0, 0);
    fields->addLayout(_stripSlot);
    _checkTimer = new QTimer(this);
    _checkTimer->setSingleShot(true);
    _checkTimer->setInterval(400); // a burst of edits asks once
    connect(_checkTimer, &QTimer::timeout, this, [this] { checkBirthTime(); });
    _picker = new PlacePicker(
        _place,
        [this](const Place &place) {
            _place = place;
            scheduleBirthTimeCheck();
        },
        QStringLiteral("Place of birth"), card);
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
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(page, this), 1);

    retranslate();
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
}

void PersonForm::retranslate()
{
    _bar->setTitle(t(_title));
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
    if (_date && _error == QLatin1String(kNoDate))
        _error.clear(); // its cause is gone
    retranslate();
}

void PersonForm::setTime(TimeOfDay time)
{
    _time = time;
    retranslate();
    scheduleBirthTimeCheck();
}

void PersonForm::setPlace(const Place &place)
{
    _place = place;
    _picker->setPlace(place);
    scheduleBirthTimeCheck();
}

void PersonForm::setBirthTimeCheck(BirthTimeCheck check)
{
    _check = std::move(check);
    scheduleBirthTimeCheck();
}

void PersonForm::scheduleBirthTimeCheck()
{
    if (_check && _date)
        _checkTimer->start();
}

QCoro::Task<> PersonForm::checkBirthTime()
{
    QPointer self(this);
    const int number = ++_checks;
    Person details;
    details.name = _name->text().trimmed();
    details.dob = _date ? _date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
    details.tob = _time.text();
    details.place = _place;
    std::optional<Json> answer;
    try {
        answer = co_await _check(details);
    } catch (const std::exception &) {
        answer.reset(); // no strip rather than an error over a form being filled in
    }
    if (!self || number != _checks)
        co_return;
    delete _strip;
    _strip = nullptr;
    const JsonView birthTime = answer ? JsonView(*answer)["k"]["birth_time"] : JsonView();
    if (!answer || !birthTime.isObject())
        co_return;
    _strip = new BirthTimeStrip(birthTime, /*opens=*/false);
    _stripSlot->addWidget(_strip);
}

QCoro::Task<> PersonForm::chooseDate()
{
    QPointer self(this);
    const QDate today = Clock::nowUtc().toLocalTime().date();
    const PickerTexts texts = translatedPickerTexts(t("Date of birth"));
    const auto chosen = co_await pickDate(this, _date.value_or(QDate(1990, 1, 1)),
                                          QDate(1900, 1, 1), today.addDays(365), texts);
    if (self && chosen) {
        setDate(chosen);
        scheduleBirthTimeCheck();
    }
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
    Navigator::closePage(this);
}

QCoro::Task<std::optional<Person>> editPerson(People &people, QWidget *from,
                                              std::optional<Person> person, QString englishTitle,
                                              BirthTimeCheck check)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    auto *form = new PersonForm(people, std::move(person), englishTitle);
    if (check)
        form->setBirthTimeCheck(std::move(check));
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
