#pragma once

#include "toolkit/modal_overlay.h"

#include <QCoroTask>

class QVBoxLayout;

// A modal sheet drawn inside the window: a dimmed backdrop and a panel rising from the
// bottom edge, as tall as its content. Opened and awaited like HudDialog; a click on the
// backdrop or Escape closes it; it removes itself once closed.
class BottomSheet : public ModalOverlay
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    explicit BottomSheet(QWidget *anchor, int padding = 20);

    QVBoxLayout *body() const { return _body; }
    QWidget *panel() const override { return _panel; }
    void close() { finishWith(kCancelled); }
    // Opens the sheet and completes when it closes.
    QCoro::Task<> run();

protected:
    void placePanel() override;
    void dismiss() override { close(); }
    bool backdropDismisses() const override { return true; }

private:
    QWidget *_panel;
    QVBoxLayout *_body;
};
