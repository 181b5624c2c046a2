#include "ui/place_picker.h"

#include "i18n/i18n.h"
#include "toolkit/field_frame.h"
#include "ui/city_list.h"
#include "ui/coords_dialog.h"

#include <QComboBox>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
constexpr const char *kOtherLabel = "Other place (latitude / longitude)…";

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
      _combo(new ElidingCombo)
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
    _combo->setToolTip(_combo->currentText()); // the whole text, which the field may cut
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
