#pragma once

#include "family/self_update.h"
#include "family/tavo_profile.h"

#include <QCoroTask>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class CardsPage;
class PageBar;
class QPushButton;
class QStackedLayout;

// The family apps icon with a badge that counts known updates.
class TavoBadgeButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TavoBadgeButton(QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return _count; }
    bool badgeShown() const { return _count > 0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _count = 0;
};

// The title bar's entry to the family: badges the update count and opens the apps page.
class TavoAppsButton : public QWidget
{
    Q_OBJECT
public:
    explicit TavoAppsButton(AppContext &context, QWidget *parent = nullptr);
    TavoBadgeButton *appsButton() const { return _apps; }

private:
    void refresh();

    AppContext &_context;
    TavoBadgeButton *_apps;
};

// The family page: share details with the other apps, this app's update state, and one
// tile per other app.
class TavoAppsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TavoAppsPage(AppContext &context, QWidget *parent = nullptr);

    bool isLoading() const { return !_installed.has_value(); }
    bool isChecking() const { return _checking; }
    bool isConnecting() const { return _connecting; }
    const TavoProfile &details() const { return _details; }
    PageBar *bar() const { return _bar; }

    QCoro::Task<> load();
    QCoro::Task<> checkUpdates();
    QCoro::Task<> connectApps();

private:
    void rebuild();
    QWidget *connectCard();
    QWidget *updatesCard();
    QWidget *updateRow(const std::optional<TavoApp> &app, const QString &label,
                       const std::optional<TavoUpdate> &offer);
    QWidget *tile(const TavoApp &app);

    AppContext &_context;
    PageBar *_bar;
    QStackedLayout *_stack;
    QWidget *_loading;
    CardsPage *_body = nullptr;
    std::optional<QSet<QString>> _installed;
    TavoProfile _details;
    bool _connecting = false;
    std::optional<TavoUpdate> _selfOffer;
    std::vector<TavoUpdate> _otherOffers;
    bool _checking = false;
};
