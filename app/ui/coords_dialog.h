#pragma once

#include "store/person.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The coordinates dialog: any place by latitude, longitude and time zone.
class CoordsDialog;
QCoro::Task<std::optional<Place>> askCoords(QWidget *anchor, Place place);

// Validates the three numbers of the coordinates dialog (texts with blanks around allowed).
std::optional<Place> coordsPlace(const QString &name, const QString &lat, const QString &lon,
                                 const QString &tz);
