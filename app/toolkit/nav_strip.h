#pragma once

#include "toolkit/icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QBoxLayout;

struct NavItem
{
    Icon icon;
    QString label;
};

// One destination of the navigation rail or bar: icon over label, with the selection pill.
class NavButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { Rail, Bar };
    NavButton(Icon icon, Style style, QWidget *parent = nullptr);
    void setLabel(const QString &label, bool shown);
    QString label() const { return _label; }
    QSize sizeHint() const override;
    // The label as drawn: one or two lines, in a font scaled down where a word is long; the
    // last line is elided only when nothing else fits.
    struct FittedLabel
    {
        QFont font;
        QStringList lines;
    };
    FittedLabel fittedLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont labelFont(double scale) const;
    int textTop() const;

    Icon _icon;
    Style _style;
    QString _label;
    bool _hover = false;
};

// The navigation rail (wide windows, left edge) or bar (narrow windows, bottom edge).
class NavStrip : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Rail, Bar };
    explicit NavStrip(Mode mode, QWidget *parent = nullptr);

    void setItems(const QList<NavItem> &items);
    // New labels for the same destinations (a language change keeps the buttons).
    void setLabels(const QStringList &labels);
    void setSelected(int index);
    int selected() const { return _selected; }
    // Bar only: every label, or only the selected one's.
    void setShowAllLabels(bool all);
    Mode mode() const { return _mode; }
    QList<NavButton *> buttons() const { return _buttons; }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relabel();
    void fitBarHeight();

    Mode _mode;
    QBoxLayout *_box;
    QList<NavItem> _items;
    QList<NavButton *> _buttons;
    int _selected = 0;
    bool _allLabels = true;
};
