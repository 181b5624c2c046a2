#include "ui/birth_time_strip.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "ui/dates.h"
#include "ui/icon_tile.h"

namespace {

constexpr const char *kSensitive =
    "A value of this chart changes within 5 minutes of the birth time: if the time is not "
    "exact, check what changes.";

// The span, and when a value changes within minutes, the warning in words under it.
QString subtitleOf(const JsonView &birthTime)
{
    const QString holds = BirthTimeStrip::holdsText(birthTime);
    return birthTime.flag("sensitive") ? holds + QLatin1Char('\n') + t(kSensitive) : holds;
}

} // namespace

BirthTimeStrip::BirthTimeStrip(const JsonView &birthTime, bool opens, QWidget *parent)
    : TapRow(new IconTile(Icon::Timer, 36), t(QStringLiteral("Birth time")),
             subtitleOf(birthTime), opens, parent),
      _sensitive(birthTime.flag("sensitive"))
{
    setObjectName(QStringLiteral("birthTimeStrip"));
    if (_sensitive) {
        setLook(Theme::colors().caution, 0.35, look().radius);
        setSubtitleColor(Theme::colors().caution);
    }
}

void BirthTimeStrip::leaveEvent(QEvent *event)
{
    TapRow::leaveEvent(event);
    if (_sensitive) // the warning outlasts a hover
        setLook(Theme::colors().caution, 0.35, look().radius);
}

QString BirthTimeStrip::shownAt(const QString &at, const QString &bornAt)
{
    const QString time = at.mid(11, 5);
    if (at.left(10) == bornAt.left(10))
        return time;
    return fmtDob(at.left(10)) + QLatin1Char(' ') + time;
}

QString BirthTimeStrip::holdsText(const JsonView &birthTime)
{
    const QString born = birthTime.text("born_at");
    const QString from = birthTime["holds_from"].text("at");
    const QString to = birthTime["holds_to"].text("at");
    if (from.isEmpty() || to.isEmpty())
        return t(QStringLiteral("This chart holds for hours either side of the birth time."));
    return t(QStringLiteral("This chart holds from %1 to %2"))
        .arg(shownAt(from, born), shownAt(to, born));
}

QStringList BirthTimeStrip::sensitiveKeys(const JsonView &birthTime)
{
    QStringList keys;
    for (const JsonView &value : birthTime.list("values"))
        if (value.flag("sensitive"))
            keys << value.text("key");
    return keys;
}
