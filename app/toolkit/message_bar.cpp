#include "toolkit/message_bar.h"

#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

MessageBar::MessageBar(QWidget *host)
    : QWidget(host), _label(new QLabel(this)), _action(new QPushButton(this)),
      _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("messageBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 10, 10);
    layout->setSpacing(12);
    _label->setWordWrap(true);
    // Server messages, and the user's own words that some of them echo, are never markup.
    _label->setTextFormat(Qt::PlainText);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().onSnack);
    _label->setPalette(palette);
    _action->setFlat(true);
    _action->setCursor(Qt::PointingHandCursor);
    _action->setObjectName(QStringLiteral("messageBarAction"));
    layout->addWidget(_label, 1);
    layout->addWidget(_action);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    connect(_action, &QPushButton::clicked, this, [this] {
        auto callback = _callback;
        dismiss();
        if (callback)
            callback();
    });
    host->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString &text, int durationMs, const QString &actionLabel,
                             std::function<void()> action)
{
    _label->setText(text);
    _action->setText(actionLabel);
    _action->setVisible(!actionLabel.isEmpty());
    _callback = std::move(action);
    _timer->stop();
    if (durationMs > 0)
        _timer->start(durationMs);
    place();
    show();
    raise();
}

void MessageBar::showPersistent(const QString &text, const QString &actionLabel,
                                std::function<void()> action)
{
    showMessage(text, 0, actionLabel, std::move(action));
}

void MessageBar::dismiss()
{
    _timer->stop();
    _callback = nullptr;
    hide();
}

QString MessageBar::text() const
{
    return isVisible() ? _label->text() : QString();
}

MessageBar *MessageBar::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *bar = w->findChild<MessageBar *>(QStringLiteral("messageBar"),
                                                   Qt::FindDirectChildrenOnly))
            return bar;
    }
    return nullptr;
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        place();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::place()
{
    const QWidget *host = parentWidget();
    const int width = qMin(host->width() - 32, 640);
    const int height =
        qMax(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    const int inset = _bottomInset ? _bottomInset() : 0;
    setGeometry((host->width() - width) / 2, host->height() - height - 24 - inset, width, height);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withAlpha(c.accent, 0.5), 1));
    p.setBrush(c.snack);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void showMessage(const QWidget *anywhere, const QString &text, int durationMs)
{
    if (auto *bar = MessageBar::of(anywhere))
        bar->showMessage(text, durationMs);
}
