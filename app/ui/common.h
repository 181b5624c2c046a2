#pragma once

#include "theme.h"
#include "toolkit/icons.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class FlowLayout;

// The shared pieces of every screen: labels in the theme's text roles, the three button
// kinds, the scrolling page of cards, columns and wrapping rows.

// A wrapping label in a text role; `color` defaults to the role's colour.
QLabel *makeLabel(const QString &text, Theme::TextRole role, std::optional<QColor> color = {},
                  QWidget *parent = nullptr);

enum class ButtonKind { Filled, Outlined, Text };
QPushButton *makeButton(const QString &text, ButtonKind kind, std::optional<Icon> icon = {},
                        QWidget *parent = nullptr);

// A vertically scrolling page: 16 pixels around, the content centred and at most 980 wide,
// each block stretched to that width and followed by a 14-pixel gap.
class CardsPage : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 980;
    static constexpr int kPadding = 16;
    static constexpr int kGap = 14;

    explicit CardsPage(QWidget *parent = nullptr, int maxWidth = kMaxWidth);
    template <class Block> Block *add(Block *block)
    {
        addBlock(block);
        return block;
    }
    void addBlock(QWidget *block);
    // The centred column that holds the blocks.
    QWidget *column() const { return _column; }

private:
    QWidget *_column;
    QVBoxLayout *_blocks;
};

// Blocks in 1 to 3 columns by the available width: count = width ÷ minimum column width,
// clamped to 1…3. Cells of a row have equal width and align at the top; a short last row
// keeps the cell width of the others.
class Cols : public QWidget
{
    Q_OBJECT
public:
    explicit Cols(int minColumnWidth, int gap = 12, QWidget *parent = nullptr);
    template <class Block> Block *add(Block *block)
    {
        addBlock(block);
        return block;
    }
    void addBlock(QWidget *block);
    int columnCount() const;
    static int countFor(int width, int minColumnWidth);

private:
    class Layout;
    Layout *_layout;
};

// A row of tags or chips that wraps onto further rows.
class FlowRow : public QWidget
{
    Q_OBJECT
public:
    explicit FlowRow(int spacing = 8, QWidget *parent = nullptr);
    template <class Item> Item *add(Item *item)
    {
        addItem(item);
        return item;
    }
    void addItem(QWidget *item);

private:
    FlowLayout *_flow;
};

// The title bar of a pushed page: a back button and the title, bar colour with the accent
// hairline underneath.
class PageBar : public QWidget
{
    Q_OBJECT
public:
    explicit PageBar(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QAbstractButton *backButton() const { return _back; }

signals:
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *_back;
    QLabel *_title;
};
