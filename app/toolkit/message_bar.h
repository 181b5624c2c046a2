#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The floating message at the bottom of the window: a text, an optional action, and a
// duration (or none, for a message that stays until replaced or dismissed).
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    explicit MessageBar(QWidget *host);

    void showMessage(const QString &text, int durationMs = kDefaultMs,
                     const QString &actionLabel = {}, std::function<void()> action = {});
    void showPersistent(const QString &text, const QString &actionLabel = {},
                        std::function<void()> action = {});
    void dismiss();
    QString text() const;
    // How much of the host's bottom edge is taken (a bottom tab bar): the bar sits above it.
    void setBottomInset(std::function<int()> inset) { _bottomInset = std::move(inset); }

    // The bar of the window that holds the widget; none when the window has no bar.
    static MessageBar *of(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *_label;
    QPushButton *_action;
    QTimer *_timer;
    std::function<void()> _callback;
    std::function<int()> _bottomInset;
};

// Shows a message in the window of the given widget (does nothing without a bar).
void showMessage(const QWidget *anywhere, const QString &text, int durationMs = MessageBar::kDefaultMs);
