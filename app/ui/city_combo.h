#pragma once

#include <QString>
#include <functional>

class QWidget;

// A "City" drop-down over the shared city list. A current city outside the list is still the
// one in use: it shows as the hint with no item selected.
QWidget *makeCityCombo(const QString &current, std::function<void(const QString &)> choose);
