#pragma once

#include "app_context.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class HomeShell;
class MessageBar;

// The root: owns the run's objects, the page stack with the shell at its base, and the
// message bar; starts the start-up tasks without waiting for them.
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

    // The start-up tasks: session, people, cities. Run once, right after construction.
    void start();

private:
    QCoro::Task<> loadPeopleThenHookUp();

    std::unique_ptr<PrefsStore> _prefs;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<AppContext> _context;
    Navigator *_navigator;
    HomeShell *_shell;
    MessageBar *_messages;
};
