#include "ui/place_picker.h"

#include "i18n/i18n.h"
#include "toolkit/field_frame.h"
#include "ui/city_list.h"
#include "ui/coords_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr const char *kOtherLabel = "Other place (latitude / longitude)…";
constexpr const char *kSearchLabel = "Search any town or city";

// A combo box whose closed field ends a long text with an ellipsis instead of cutting it
// mid-word; the whole text is its tooltip.
class ElidingCombo : public QComboBox
{
public:
    QString shownText() const
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shownText();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
} // namespace

PlacePicker::PlacePicker(const Place &place, std::function<void(const Place &)> onChanged,
                         const QString &englishLabel, QWidget *parent)
    : QWidget(parent), _place(place), _onChanged(std::move(onChanged)), _label(englishLabel),
      _combo(new ElidingCombo), _search(new QLineEdit), _model(new QStringListModel(this)),
      _completer(new QCompleter(_model, this)), _pause(new QTimer(this))
{
    _combo->setCursor(Qt::PointingHandCursor);
    _combo->setMaxVisibleItems(12);
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _combo->setMinimumContentsLength(12);
    _frame = new FieldFrame(t(englishLabel), _combo, Icon::Pin, this);
    _search->setClearButtonEnabled(true);
    _search->setMaxLength(100);
    _searchFrame = new FieldFrame(t(kSearchLabel), _search, Icon::Search, this);
    // The engine has already ranked the matches: the list shows them as they come.
    _completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    _completer->setMaxVisibleItems(7); // room above or below the field even on a low window
    _completer->setWidget(_search);
    // The list opens as a window of its own: the theme gives it the look of a drop-down's.
    _completer->popup()->setObjectName(QStringLiteral("completions"));
    _pause->setSingleShot(true);
    _pause->setInterval(kSearchDelayMs);
    connect(_search, &QLineEdit::textEdited, _pause, [this] { _pause->start(); });
    connect(_pause, &QTimer::timeout, this, [this] { search(_search->text()); });
    connect(_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { chooseMatch(index.row()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_frame);
    layout->addWidget(_searchFrame);
    cities().remember(_place);
    rebuild();
    connect(&cities(), &CityList::changed, this, [this] { rebuild(); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
    // activated fires for the selected item too: choosing "other" again reopens the dialog
    connect(_combo, &QComboBox::activated, this, [this](int index) { choose(index); });
    connect(_combo, &QComboBox::currentTextChanged, _combo,
            [combo = _combo](const QString &text) { combo->setToolTip(text); });
}

QString PlacePicker::shownText() const
{
    return static_cast<const ElidingCombo *>(_combo)->shownText();
}

void PlacePicker::setPlace(const Place &place)
{
    _place = place;
    cities().remember(_place);
    rebuild();
}

void PlacePicker::setChosen(const Place &place)
{
    _place = place;
    cities().remember(_place);
    rebuild();
    if (_onChanged)
        _onChanged(_place);
}

QCoro::Task<> PlacePicker::search(QString typed)
{
    QPointer self(this);
    const int mine = ++_searches;
    auto found = co_await cities().search(typed);
    if (!self || mine != _searches)
        co_return; // a newer search is on its way, or the picker is gone
    _matches = std::move(found);
    QStringList labels;
    for (const Place &place : _matches)
        labels << (place.label.isEmpty() ? place.city : place.label);
    _model->setStringList(labels);
    // An answer for text the field no longer holds (the user chose or cleared) stays hidden.
    if (labels.isEmpty() || _search->text().trimmed() != typed.trimmed())
        _completer->popup()->hide();
    else // as wide as the outlined field, not only the text inside it
        _completer->complete(
            QRect(_search->mapFrom(_searchFrame, QPoint(0, 0)), _searchFrame->size()));
}

QStringList PlacePicker::matches() const
{
    return _model->stringList();
}

void PlacePicker::chooseMatch(int row)
{
    if (row < 0 || row >= int(_matches.size()))
        return;
    const Place chosen = _matches[std::size_t(row)];
    // The field empties after the completer has written the choice into it.
    QTimer::singleShot(0, _search, [search = _search] { search->clear(); });
    _pause->stop();
    setChosen(chosen);
}

void PlacePicker::rebuild()
{
    const QSignalBlocker quiet(_combo);
    _combo->clear();
    const QStringList &names = cities().names();
    for (const QString &name : names)
        _combo->addItem(name, name);
    // A place saved before the list changed, or found by a search: shown as the picker named it
    if (!_place.isCoordinates() && !_place.city.isEmpty() && !names.contains(_place.city))
        _combo->addItem(_place.label.isEmpty() ? _place.city : _place.label, _place.city);
    const QString otherText =
        _place.isCoordinates()
            ? _place.label + QStringLiteral(" (") + QString::number(*_place.lat, 'f', 2) +
                  QStringLiteral(", ") + QString::number(*_place.lon, 'f', 2) + u')'
            : t(kOtherLabel);
    _combo->addItem(otherText, QString::fromLatin1(kOther));
    const QString selected = _place.isCoordinates() ? QString::fromLatin1(kOther) : _place.city;
    _combo->setCurrentIndex(_combo->findData(selected));
    _combo->setToolTip(_combo->currentText()); // the whole text, which the field may cut
}

void PlacePicker::retranslate()
{
    _frame->setLabel(t(_label));
    _searchFrame->setLabel(t(kSearchLabel));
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
        setChosen(value == _place.city ? _place : Place::cityPlace(value));
        co_return;
    }
    QPointer self(this);
    const auto chosen = co_await askCoords(this, _place);
    if (!self)
        co_return;
    if (chosen) {
        setChosen(*chosen);
    } else {
        rebuild(); // cancelled: show the current place again
    }
}
