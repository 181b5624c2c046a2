#pragma once

#include "store/person.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class FieldFrame;
class QComboBox;
class QCompleter;
class QLineEdit;
class QStringListModel;
class QTimer;

// A drop-down of the shared cities with a last entry for any place by coordinates, and a
// search field below it that finds any town of the world's atlas as the user types.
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

    // Typing waits this long for the next key before it searches.
    static constexpr int kSearchDelayMs = 250;
    QLineEdit *searchField() const { return _search; }
    QCompleter *completer() const { return _completer; }
    // Searches for the text now (typing does it after the pause); the matches' labels.
    QCoro::Task<> search(QString typed);
    QStringList matches() const;
    // What choosing the match at `row` does: it becomes the place.
    void chooseMatch(int row);

private:
    void rebuild();
    void retranslate();
    void setChosen(const Place &place);

    Place _place;
    std::function<void(const Place &)> _onChanged;
    QString _label;
    FieldFrame *_frame;
    QComboBox *_combo;
    FieldFrame *_searchFrame;
    QLineEdit *_search;
    QStringListModel *_model;
    QCompleter *_completer;
    QTimer *_pause;
    std::vector<Place> _matches;
    int _searches = 0; // only the newest search may fill the list
};
