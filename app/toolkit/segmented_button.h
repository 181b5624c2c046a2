#pragma once

#include "toolkit/icons.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <optional>

class QButtonGroup;

// A row of joined segments with one selected (the span of days, a period): outlined pill,
// the selected segment filled with the accent tint and marked with a check.
class SegmentedButton : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedButton(const QStringList &labels, int selected = 0,
                             QWidget *parent = nullptr);
    int selected() const { return _selected; }
    void setSelected(int index);
    QAbstractButton *segment(int index) const;
    int count() const { return int(_segments.size()); }

signals:
    // Only for a choice of the user, not for setSelected.
    void chosen(int index);

private:
    QList<QAbstractButton *> _segments;
    int _selected = 0;
};

// A choice chip: a pill with a label, accent-tinted with a check when selected.
class ChoiceChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChoiceChip(const QString &text, bool selected = false, QWidget *parent = nullptr);
    // An icon before the text (action chips: "From my charts", "New details").
    void setLeadingIcon(Icon icon);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _hover = false;
    std::optional<Icon> _leading;
};
