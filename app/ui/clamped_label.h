#pragma once

#include <QLabel>

// A wrapping label that shows at most a number of lines: its first paragraph is cut with an
// ellipsis so that the paragraphs after it (say a line of figures) still show whole.
class ClampedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClampedLabel(const QString &text = {}, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    QString fullText() const { return _full; }
    // 0, the default, shows every line.
    void setMaxLines(int lines);
    // The text as shown at a width of the contents.
    QString clamped(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int linesAt(const QString &paragraph, int width) const;
    void refit();

    QString _full;
    int _maxLines = 0;
};
