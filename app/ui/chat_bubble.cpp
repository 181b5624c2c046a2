#include "ui/chat_bubble.h"

#include "theme.h"
#include "ui/common.h"
#include "ui/consult_format.h"

#include "i18n/i18n.h"
#include "toolkit/hud_dialog.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBubbleMaxWidth = 520;
constexpr int kScrollMs = 250;

// A message in a rounded box washed with its side's colour, as wide as its text needs and
// at most kBubbleMaxWidth.
class Bubble : public QWidget
{
public:
    Bubble(const QColor &color, int textWidth, QWidget *parent = nullptr)
        : QWidget(parent), _color(color), _textWidth(textWidth)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        const QMargins m = layout()->contentsMargins();
        const int width = std::min(kBubbleMaxWidth, _textWidth + m.left() + m.right());
        return {width, layout()->heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::withAlpha(_color, 0.45), 1));
        p.setBrush(Theme::withAlpha(_color, 0.14));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor _color;
    int _textWidth;
};

} // namespace

int mergeMessages(Json &held, const JsonView &answer)
{
    QSet<qint64> ids;
    for (const auto &message : JsonView(held).list())
        ids.insert(qint64(message.number("id").value_or(0)));
    int added = 0;
    for (const auto &message : answer.list("messages")) {
        const qint64 id = qint64(message.number("id").value_or(0));
        if (ids.contains(id))
            continue;
        ids.insert(id);
        held.push_back(message.json());
        ++added;
    }
    return added;
}

qint64 lastMessageId(const Json &held)
{
    const auto list = JsonView(held).list();
    return list.empty() ? 0 : qint64(list.back().number("id").value_or(0));
}

void scrollToEnd(QScrollArea *scroll)
{
    if (!scroll->isVisible())
        return;
    auto *bar = scroll->verticalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", scroll);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *chatBubble(const JsonView &message, bool mine)
{
    const auto &c = Theme::colors();
    auto *text = makeLabel(message.text("text"), Theme::TextRole::Body);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString when = fmtIst(message.text("at"));
    const qsizetype comma = when.lastIndexOf(QStringLiteral(", "));
    auto *time = makeLabel(comma < 0 ? when : when.mid(comma + 2), Theme::TextRole::Small,
                           c.muted);
    // The widest line decides the width; a long message wraps at the bubble's maximum.
    int textWidth = time->sizeHint().width();
    for (const QString &line : message.text("text").split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, text->fontMetrics().horizontalAdvance(line) + 4);
    auto *box = new Bubble(mine ? c.caution : c.secondary, textWidth);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(4);
    layout->addWidget(text);
    layout->addWidget(time, 0, Qt::AlignRight);
    return box;
}

MessageInput::MessageInput()
{
    setTabChangesFocus(true);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitLines(); });
    fitLines();
}

void MessageInput::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        if (onSend)
            onSend();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessageInput::fitLines()
{
    const int wanted = int(document()->size().height());
    const int lines = std::clamp(wanted, 1, 4);
    setVerticalScrollBarPolicy(wanted > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int line = fontMetrics().lineSpacing();
    setFixedHeight(lines * line + 2 * int(document()->documentMargin()) + 2 * frameWidth() + 22);
}

QCoro::Task<bool> confirmEndConsult(QWidget *parent, QString charged, Json consult)
{
    const JsonView bill(consult);
    auto *dialog = new HudDialog(parent, t("End the consultation?"));
    dialog->body()->addWidget(makeLabel(charged + QLatin1Char(' ') + bill.text("minutes") +
                                            QLatin1Char(' ') + t("min") + QStringLiteral(" (") +
                                            rupees(bill["cost"]) + QStringLiteral(")."),
                                        Theme::TextRole::Body, {}, dialog->panel()));
    addDialogActions(dialog, t("Continue chatting"), t("End"), ButtonKind::Danger);
    auto running = dialog->run();
    const int answer = co_await running;
    co_return answer == HudDialog::Accepted;
}
