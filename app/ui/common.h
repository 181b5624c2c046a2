#pragma once

#include "theme.h"
#include "toolkit/icons.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class FlowLayout;

// The shared pieces of every screen: labels in the theme's text roles, the three button
// kinds, the scrolling page of cards, columns and wrapping rows.

// A wrapping label in a text role; `color` defaults to the role's colour.
QLabel *makeLabel(const QString &text, Theme::TextRole role, std::optional<QColor> color = {},
                  QWidget *parent = nullptr);

enum class ButtonKind { Filled, Outlined, Text, Danger }; // Danger: filled, for destructive acts
QPushButton *makeButton(const QString &text, ButtonKind kind, std::optional<Icon> icon = {},
                        QWidget *parent = nullptr);

class HudDialog;
class QLineEdit;
// Starts each word with a capital letter as it is typed (names); pasted or edited text in the
// middle of a word stays as it is.
void capitalizeWordsAsTyped(QLineEdit *field);

// "Cancel" and the dialog's own action at the end of its action row; returns the latter.
QPushButton *addDialogActions(HudDialog *dialog, const QString &cancel, const QString &accept,
                              ButtonKind kind = ButtonKind::Filled);

// A borderless icon button. Bar: 22-pixel icon in the text colour on a 40-pixel square (page
// and title bars, sheets). Small: 20-pixel icon in the accent on a 34-pixel square (inside
// cards). `mirrored` flips the icon sideways (the back arrow as "next").
enum class IconButtonSize { Bar, Small };
QToolButton *makeIconButton(Icon icon, const QString &tooltip, QWidget *parent = nullptr,
                            IconButtonSize size = IconButtonSize::Bar, bool mirrored = false);

// Blocks stacked top to bottom with no margins and a fixed spacing.
class Column : public QWidget
{
    Q_OBJECT
public:
    explicit Column(int spacing = 0, QWidget *parent = nullptr);
    template <class Block> Block *add(Block *block, Qt::Alignment alignment = {})
    {
        addBlock(block, alignment);
        return block;
    }
    void addBlock(QWidget *block, Qt::Alignment alignment = {});
    void addSpacing(int size);

private:
    QVBoxLayout *_blocks;
};

// Blocks side by side with no margins and a fixed spacing.
class Row : public QWidget
{
    Q_OBJECT
public:
    explicit Row(int spacing = 0, QWidget *parent = nullptr);
    template <class Block> Block *add(Block *block, int stretch = 0, Qt::Alignment alignment = {})
    {
        addBlock(block, stretch, alignment);
        return block;
    }
    void addBlock(QWidget *block, int stretch = 0, Qt::Alignment alignment = {});
    void addSpacing(int size);
    void addStretch(int stretch = 1);

private:
    QHBoxLayout *_blocks;
};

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
// clamped to 1…3 and to the number of blocks. Cells of a row have equal width and align at
// the top; a short last row keeps the cell width of the others.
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
    // Each block goes under the shortest column instead of starting a new row, so uneven
    // cards leave no gap below the short ones.
    void setMasonry(bool masonry);
    // Cells of a row take the height of the tallest, so tiles side by side end level whatever
    // the length of their texts.
    void setEqualHeights(bool equal);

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

// A one-pixel horizontal rule in the line colour, with 6 pixels above and below.
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {0, 13}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A control of a wrapping bar (date, place, city) in a cell of the bar's row height, centred
// on it, so a wrapped row of controls stays level.
QWidget *barCell(QWidget *item, QWidget *parent);

// The background of a title bar: bar colour with the accent hairline along the bottom.
void paintTitleBar(QPainter &painter, const QRect &rect);

// The title bar of a pushed page: a back button, the title and the page's own actions at
// the end; bar colour with the accent hairline underneath.
class PageBar : public QWidget
{
    Q_OBJECT
public:
    explicit PageBar(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    // Adds a control after the title (the page's edit or delete button).
    void addAction(QWidget *action);
    QString title() const;
    QAbstractButton *backButton() const { return _back; }

signals:
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *_back;
    QLabel *_title;
    QHBoxLayout *_row;
};
