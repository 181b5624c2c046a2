#include "ui/avatar.h"

#include "theme.h"

#include <QPainter>
#include <QTextBoundaryFinder>

QString avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("✦");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

Avatar::Avatar(const QString &name, int size, QWidget *parent)
    : QWidget(parent), _letter(avatarLetter(name))
{
    setFixedSize(size, size);
}

void Avatar::paintEvent(QPaintEvent *)
{
    const QColor gold = Theme::colors().accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(gold, 0.35), 1));
    p.setBrush(Theme::withAlpha(gold, 0.18));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(gold);
    p.setFont(Theme::font(width() * 0.42, 800));
    p.drawText(rect(), Qt::AlignCenter, _letter);
}
