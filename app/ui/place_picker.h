#pragma once

#include "store/person.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class FieldFrame;
class QComboBox;

// A drop-down of the shared cities with a last entry for any place by coordinates.
class PlacePicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kOther = "__other__";

    PlacePicker(const Place &place, std::function<void(const Place &)> onChanged,
                const QString &englishLabel, QWidget *parent = nullptr);
    void setPlace(const Place &place);
    const Place &place() const { return _place; }
    QComboBox *combo() const { return _combo; }
    // The items' values (city names and kOther) and their texts, in order.
    QStringList values() const;
    QStringList texts() const;
    // The chosen item's text as the closed field shows it: cut with an ellipsis to fit.
    QString shownText() const;
    // What choosing the item at `index` does (opens the coordinates dialog for kOther).
    QCoro::Task<> choose(int index);

private:
    void rebuild();
    void retranslate();

    Place _place;
    std::function<void(const Place &)> _onChanged;
    QString _label;
    FieldFrame *_frame;
    QComboBox *_combo;
};
