#pragma once

#include "platform/json_view.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// What the day's reading can ask of its screen.
struct PanchangHooks
{
    std::function<void(const QString &date)> go;
    std::function<void(const Json &slot)> openSlot;
    // The Unix second at which the shown "Right now" verdict ends; none without a verdict.
    std::function<void(std::optional<qint64> until)> verdictUntil;
};

// The day's reading: the "Right now" panel, the five limbs, timings and periods, the hour
// timeline, choghadiya, hora, lagna, the month calendar and the disclaimer.
QWidget *buildPanchangDay(const JsonView &answer, const PanchangHooks &hooks);
// "Right now": the verdict of this moment with its factors, the time it was judged for and
// until when it holds, and the next good windows.
QWidget *buildRightNow(const JsonView &muhurta, const JsonView &next);
QWidget *buildChoghadiya(const JsonView &items);
QWidget *buildHora(const JsonView &items);

// A list value joined with " – ", null as "—", anything else as text.
QString panchangSpan(const JsonView &value);
// The English label of a factor kind; an unknown kind is its own label.
QString factorLabel(const QString &kind);
// The four Panchang band words; anything else is the accent gold.
QColor panchangBand(const QString &word);
// The "from" and "to" of a timed item joined with " – ".
QString fromTo(const JsonView &item);
