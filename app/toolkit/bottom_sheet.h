#pragma once

#include <QCoroTask>
#include <QWidget>

class QVBoxLayout;

// A modal sheet drawn inside the window: a dimmed backdrop and a panel rising from the
// bottom edge, as tall as its content. Opened and awaited like HudDialog; a click on the
// backdrop or Escape closes it; it removes itself once closed.
class BottomSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    explicit BottomSheet(QWidget *anchor, int padding = 20);
    ~BottomSheet() override;

    QVBoxLayout *body() const { return _body; }
    QWidget *panel() const { return _panel; }
    void open();
    void close();
    bool isClosed() const { return _closed; }
    // Opens the sheet and completes when it closes.
    QCoro::Task<> run();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();

    QWidget *_panel;
    QVBoxLayout *_body;
    bool _closed = false;
};
