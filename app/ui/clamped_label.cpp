#include "ui/clamped_label.h"

#include <QTextLayout>

#include <algorithm>
#include <vector>

ClampedLabel::ClampedLabel(const QString &text, QWidget *parent) : QLabel(parent), _full(text)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ClampedLabel::setFullText(const QString &text)
{
    _full = text;
    refit();
}

void ClampedLabel::setMaxLines(int lines)
{
    _maxLines = std::max(0, lines);
    refit();
}

int ClampedLabel::linesAt(const QString &paragraph, int width) const
{
    QTextLayout layout(paragraph, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap); // as a word-wrapping label breaks
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

QString ClampedLabel::clamped(int width) const
{
    if (_maxLines <= 0 || width <= 0)
        return _full;
    QStringList paragraphs = _full.split(QLatin1Char('\n'));
    int after = 0;
    for (qsizetype i = 1; i < paragraphs.size(); ++i)
        after += linesAt(paragraphs[i], width);
    const int budget = std::max(1, _maxLines - after);
    const QString first = paragraphs.front();
    QTextLayout layout(first, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    if (int(starts.size()) <= budget)
        return _full;
    const int cut = starts[std::size_t(budget - 1)];
    paragraphs.front() =
        first.left(cut) + fontMetrics().elidedText(first.mid(cut), Qt::ElideRight, width);
    return paragraphs.join(QLatin1Char('\n'));
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ClampedLabel::refit()
{
    const QString shown = clamped(contentsRect().width());
    if (shown != text())
        setText(shown); // a new text asks the layout for the new height
}
