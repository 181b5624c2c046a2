#pragma once

#include "app_context.h"
#include "toolkit/icons.h"

#include <QWidget>

#include <functional>
#include <memory>

class ElidedLabel;
class MessageBar;
class NavStrip;
class QStackedWidget;
class QToolButton;

// C-linkage entry the host resolves from data/app.so: builds the app inside `content` and
// calls `ready` once the first frame is built. Returns non-zero when the app cannot start.
extern "C" Q_DECL_EXPORT int rader_app_main(int argc, char **argv, QWidget *content,
                                            void (*ready)(void *), void *readyContext);

// One row of the fixed tab table.
struct TabInfo
{
    const char *id;
    const char *label;
    Icon icon;
};
const std::vector<TabInfo> &tabTable();

// The body of a tab; every tab without its own screen yet shows a neutral placeholder.
QWidget *buildTabScreen(int index, AppContext &context);

// The outer screen: title bar with language and account menus, six stacked tabs, and the
// rail (wide windows) or bottom bar (narrow windows).
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;
    static constexpr int kAllLabelsFrom = 520;

    explicit HomeShell(AppContext &context, QWidget *parent = nullptr);

    int selectedTab() const { return _selected; }
    void selectTab(int index);
    bool isWide() const { return _wide; }
    QString titleText() const;
    QWidget *tabScreen(int index) const;
    NavStrip *rail() const { return _rail; }
    NavStrip *bar() const { return _bar; }
    QToolButton *languageButton() const { return _language; }
    QToolButton *accountButton() const { return _account; }

signals:
    void tabChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    void retranslate();
    void rebuildLanguageMenu();
    void rebuildAccountMenu();

    AppContext &_context;
    int _selected = 0;
    bool _wide = true;
    ElidedLabel *_title;
    QToolButton *_language;
    QToolButton *_account;
    NavStrip *_rail;
    QWidget *_divider;
    NavStrip *_bar;
    QStackedWidget *_tabs;
};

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
    std::unique_ptr<PrefsStore> _prefs;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<AppContext> _context;
    Navigator *_navigator;
    HomeShell *_shell;
    MessageBar *_messages;
};
