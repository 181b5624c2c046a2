#include "ui/profile_line.h"

#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "ui/common.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString profileText(const JsonView &profile)
{
    CalcProfile p;
    p.ayanamsa = profile.text("ayanamsa");
    p.node = profile.text("node");
    p.sunrise = profile.text("sunrise");
    return p.label();
}

ProfileLine::ProfileLine(const JsonView &profile, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(6);
    auto *button = makeButton(profileText(profile), ButtonKind::Text, Icon::Info, this);
    button->setToolTip(t("Why other almanacs may differ"));
    _button = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    _why = makeLabel(
        t("Almanacs differ in method. Ayanamsa schools differ by up to 1.5°, which can move a "
          "planet near a boundary into the next sign or nakshatra. The true node swings about "
          "1.75° around the mean node. Sunrise by the upper limb with refraction comes a few "
          "minutes earlier, and the day's periods move with it."),
        Theme::TextRole::Small, Theme::colors().muted, this);
    _why->setAlignment(Qt::AlignHCenter);
    _why->hide();
    column->addWidget(_why);
    connect(button, &QPushButton::clicked, this, [this] { _why->setVisible(!_why->isVisible()); });
}

QString ProfileLine::text() const
{
    return _button->text();
}

bool ProfileLine::isExplained() const
{
    return !_why->isHidden();
}
