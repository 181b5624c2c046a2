#include "ui/coords_dialog.h"

#include "i18n/i18n.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "ui/common.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>
#include <memory>

namespace {

constexpr const char *kBadCoords = "Enter a valid latitude, longitude and time zone";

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
    Q_OBJECT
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

#include "coords_dialog.moc"
