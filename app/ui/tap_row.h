#pragma once

#include "ui/hud.h"

class ClampedLabel;
class QLabel;

// A tappable card row: a leading widget, a title over a subtitle, a chevron at the end.
class TapRow : public HudPanel
{
    Q_OBJECT
public:
    TapRow(QWidget *leading, const QString &title, const QString &subtitle, bool chevron = true,
           QWidget *parent = nullptr);
    QString title() const;
    QString subtitle() const;
    // At most this many lines of subtitle; its first paragraph is cut with an ellipsis.
    void setSubtitleLines(int lines);
    // The subtitle reads muted unless a row has something to warn of.
    void setSubtitleColor(const QColor &color);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *_title;
    ClampedLabel *_subtitle;
};
