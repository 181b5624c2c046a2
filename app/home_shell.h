#pragma once

#include "app_context.h"
#include "toolkit/icons.h"

#include <QWidget>

#include <vector>

class ElidedLabel;
class NavStrip;
class QStackedWidget;
class QToolButton;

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
    // The tab's screen, built now when it was not yet.
    QWidget *tabScreen(int index);
    // Builds the screens of the tabs not shown yet; the app calls it once the first frame is
    // out, so the first frame builds only the tab it shows.
    void buildRemainingTabs();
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
    void ensureTab(int index);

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
    std::vector<bool> _built;
};
