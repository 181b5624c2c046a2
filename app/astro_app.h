#pragma once

#include "app_context.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class HomeShell;
class MessageBar;

// The root: owns the run's objects, the page stack with the shell at its base, and the
// message bar. Before the first frame it starts only what that frame needs; the rest (the
// engine, the city list, the update check with the registry and content packs) follows once
// the window is on screen.
class AstroApp : public QWidget
{
    Q_OBJECT
public:
    AstroApp(std::unique_ptr<PrefsStore> prefs, std::unique_ptr<SecretStore> secrets,
             QWidget *parent = nullptr);
    ~AstroApp() override;

    AppContext &context() { return *_context; }
    HomeShell *shell() const { return _shell; }
    Navigator *navigator() const { return _navigator; }
    MessageBar *messageBar() const { return _messages; }

    // The start-up tasks: session, people. Run once, right after construction.
    void start();
    bool firstFrameShown() const { return _firstFrameShown; }

signals:
    // The window has drawn its first frame; the start-up work that waited for it has begun.
    void firstFrame();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadPeopleThenHookUp();
    void afterFirstFrame();
    QCoro::Task<> checkForUpdatesOnceServerKnown();

    std::unique_ptr<PrefsStore> _prefs;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<AppContext> _context;
    Navigator *_navigator;
    HomeShell *_shell;
    MessageBar *_messages;
    bool _watchingFrame = false;
    bool _firstFrameShown = false;
};
