#include "ui/common.h"

#include "toolkit/centered_layout.h"
#include "toolkit/flow_layout.h"
#include "toolkit/hud_dialog.h"
#include "ui/hud.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

QLabel *makeLabel(const QString &text, Theme::TextRole role, std::optional<QColor> color,
                  QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(role));
    const auto &c = Theme::colors();
    const QColor tone =
        color.value_or(role == Theme::TextRole::MediumLabel ? c.muted : c.onSurface);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, tone);
    label->setPalette(palette);
    return label;
}

QPushButton *makeButton(const QString &text, ButtonKind kind, std::optional<Icon> icon,
                        QWidget *parent)
{
    const auto &c = Theme::colors();
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = Theme::font(14, 700, kind == ButtonKind::Outlined ? 0.6 : 0.3);
    button->setFont(font);
    if (kind == ButtonKind::Outlined)
        button->setProperty("kind", QStringLiteral("outlined"));
    else if (kind == ButtonKind::Text)
        button->setProperty("kind", QStringLiteral("text"));
    else if (kind == ButtonKind::Danger)
        button->setProperty("kind", QStringLiteral("danger"));
    if (icon) {
        button->setIcon(makeIcon(*icon, kind == ButtonKind::Filled ? c.onAccent : c.accent, 18));
        button->setIconSize(QSize(18, 18));
    }
    return button;
}

QToolButton *makeIconButton(Icon icon, const QString &tooltip, QWidget *parent, IconButtonSize size,
                            bool mirrored)
{
    const auto &c = Theme::colors();
    const bool bar = size == IconButtonSize::Bar;
    const int side = bar ? 22 : 20;
    auto *button = new QToolButton(parent);
    QPixmap pixmap = makeIcon(icon, bar ? c.onSurface : c.accent, side).pixmap(side, side);
    if (mirrored)
        pixmap = pixmap.transformed(QTransform().scale(-1, 1));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(bar ? QSize(40, 40) : QSize(34, 34));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

Column::Column(int spacing, QWidget *parent) : QWidget(parent), _blocks(new QVBoxLayout(this))
{
    _blocks->setContentsMargins(0, 0, 0, 0);
    _blocks->setSpacing(spacing);
}

void Column::addBlock(QWidget *block, Qt::Alignment alignment)
{
    _blocks->addWidget(block, 0, alignment);
}

void Column::addSpacing(int size)
{
    _blocks->addSpacing(size);
}

Row::Row(int spacing, QWidget *parent) : QWidget(parent), _blocks(new QHBoxLayout(this))
{
    _blocks->setContentsMargins(0, 0, 0, 0);
    _blocks->setSpacing(spacing);
}

void Row::addBlock(QWidget *block, int stretch, Qt::Alignment alignment)
{
    _blocks->addWidget(block, stretch, alignment);
}

void Row::addSpacing(int size)
{
    _blocks->addSpacing(size);
}

void Row::addStretch(int stretch)
{
    _blocks->addStretch(stretch);
}

CardsPage::CardsPage(QWidget *parent, int maxWidth) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *content = new GlowHost;
    content->setAutoFillBackground(false);
    auto *centred = new CenteredLayout(content, maxWidth);
    centred->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _column = new QWidget;
    _blocks = new QVBoxLayout(_column);
    _blocks->setContentsMargins(0, 0, 0, 0);
    _blocks->setSpacing(0);
    _blocks->addStretch(1);
    centred->addWidget(_column);
    setWidget(content);
    content->setAutoFillBackground(
        false); // setWidget turns it on; the page background shows through
}

void CardsPage::addBlock(QWidget *block)
{
    // Every block is followed by the gap: insert before the closing stretch.
    const int at = _blocks->count() - 1;
    _blocks->insertWidget(at, block);
    _blocks->insertSpacing(at + 1, kGap);
}

class Cols::Layout : public QLayout
{
public:
    Layout(QWidget *parent, int minWidth, int gap) : QLayout(parent), _minWidth(minWidth), _gap(gap)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~Layout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        int width = 0;
        for (const QLayoutItem *item : _items)
            width = qMax(width, item->sizeHint().width());
        return {width, heightForWidth(qMax(width, _minWidth))};
    }
    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem *item : _items)
            width = qMax(width, item->minimumSize().width());
        return {width, 0};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    // Never more columns than blocks: two cards on a wide page share its width instead of
    // leaving a third of it empty and wrapping their values word by word.
    int columns(int width) const
    {
        int blocks = 0;
        for (const QLayoutItem *item : _items)
            blocks += item->isEmpty() ? 0 : 1;
        return std::clamp(Cols::countFor(width, _minWidth), 1, std::max(1, blocks));
    }

private:
    static int itemHeight(const QLayoutItem *item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    int arrange(const QRect &rect, bool apply) const
    {
        const int n = columns(rect.width());
        const int cell = qMax(0, (rect.width() - _gap * (n - 1)) / n);
        int y = rect.y();
        int total = 0;
        QList<QLayoutItem *> visible;
        for (QLayoutItem *item : _items)
            if (!item->isEmpty())
                visible << item;
        if (masonry) {
            QList<int> bottoms(n, rect.y());
            for (QLayoutItem *item : visible) {
                const auto shortest = std::min_element(bottoms.begin(), bottoms.end());
                const int column = int(shortest - bottoms.begin());
                const int height = itemHeight(item, cell);
                if (apply)
                    item->setGeometry(
                        QRect(rect.x() + column * (cell + _gap), *shortest, cell, height));
                *shortest += height + _gap;
            }
            return visible.isEmpty()
                       ? 0
                       : *std::max_element(bottoms.begin(), bottoms.end()) - rect.y() - _gap;
        }
        for (int start = 0; start < visible.size(); start += n) {
            int rowHeight = 0;
            for (int i = start; i < qMin<int>(start + n, int(visible.size())); ++i)
                rowHeight = qMax(rowHeight, itemHeight(visible[i], cell));
            for (int i = start; i < qMin<int>(start + n, int(visible.size())); ++i) {
                const int column = i - start;
                if (apply)
                    visible[i]->setGeometry(
                        QRect(rect.x() + column * (cell + _gap), y, cell,
                              equalHeights ? rowHeight : itemHeight(visible[i], cell)));
            }
            y += rowHeight + _gap;
            total += rowHeight + (start > 0 ? _gap : 0);
        }
        return total;
    }

public:
    bool masonry = false;
    bool equalHeights = false;

private:
    QList<QLayoutItem *> _items;
    int _minWidth;
    int _gap;
};

Cols::Cols(int minColumnWidth, int gap, QWidget *parent)
    : QWidget(parent), _layout(new Layout(this, qMax(1, minColumnWidth), gap))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Cols::addBlock(QWidget *block)
{
    _layout->addWidget(block);
}

void Cols::setEqualHeights(bool equal)
{
    _layout->equalHeights = equal;
    _layout->invalidate();
}

void Cols::setMasonry(bool masonry)
{
    _layout->masonry = masonry;
    _layout->invalidate();
}

int Cols::columnCount() const
{
    return _layout->columns(width());
}

int Cols::countFor(int width, int minColumnWidth)
{
    return std::clamp(width / qMax(1, minColumnWidth), 1, 3);
}

FlowRow::FlowRow(int spacing, QWidget *parent)
    : QWidget(parent), _flow(new FlowLayout(this, spacing, spacing))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowRow::addItem(QWidget *item)
{
    _flow->addWidget(item);
}

PageBar::PageBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(60);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 0, 16, 1);
    _row->setSpacing(6);
    auto *back = makeIconButton(Icon::Back, QString(), this);
    back->setAccessibleName(QStringLiteral("back"));
    connect(back, &QToolButton::clicked, this, &PageBar::back);
    _back = back;
    _row->addWidget(back);
    _title = makeLabel(title, Theme::TextRole::AppTitle, Theme::colors().onSurface, this);
    _title->setWordWrap(false);
    _row->addWidget(_title, 1);
}

void PageBar::addAction(QWidget *action)
{
    action->setParent(this);
    _row->addWidget(action);
}

void PageBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString PageBar::title() const
{
    return _title->text();
}

void PageBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTitleBar(p, rect());
}

void paintTitleBar(QPainter &painter, const QRect &rect)
{
    const auto &c = Theme::colors();
    painter.fillRect(rect, c.bar);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                     Theme::withAlpha(c.accent, 0.35));
}

Divider::Divider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() / 2, width(), 1), Theme::colors().line);
}

QWidget *barCell(QWidget *item, QWidget *parent)
{
    constexpr int kRowHeight = 56; // the place field's height
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item, 0, Qt::AlignVCenter);
    cell->setFixedHeight(qMax(kRowHeight, item->sizeHint().height()));
    return cell;
}

QPushButton *addDialogActions(HudDialog *dialog, const QString &cancel, const QString &accept,
                              ButtonKind kind)
{
    auto *no = makeButton(cancel, ButtonKind::Text, {}, dialog->panel());
    auto *yes = makeButton(accept, kind, {}, dialog->panel());
    dialog->actions()->addWidget(no);
    dialog->actions()->addWidget(yes);
    QObject::connect(no, &QPushButton::clicked, dialog, &HudDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &HudDialog::accept);
    return yes;
}

void capitalizeWordsAsTyped(QLineEdit *field)
{
    auto last = std::make_shared<QString>(field->text());
    QObject::connect(field, &QLineEdit::textEdited, field, [field, last](const QString &text) {
        const int cursor = field->cursorPosition();
        const int added = int(text.size()) - int(last->size());
        QString fixed = text;
        if (added > 0) {
            for (int i = qMax(0, cursor - added); i < cursor && i < fixed.size(); ++i)
                if (fixed.at(i).isLower() && (i == 0 || fixed.at(i - 1).isSpace()))
                    fixed[i] = fixed.at(i).toUpper();
        }
        *last = fixed;
        if (fixed != text) {
            field->setText(fixed);
            field->setCursorPosition(cursor);
        }
    });
}
