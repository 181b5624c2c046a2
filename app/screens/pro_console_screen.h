#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class AppContext;
class CardsPage;
class ConsoleBlock;
class QAbstractButton;
class QTimer;
enum class Icon;

// The astrologer's console: profile and online switch, earnings, waiting and recent
// consultations, refreshed quietly every 5 seconds while it is open and no chat is. A
// refresh replaces only the blocks and rows whose content changed, so the page keeps its
// scroll position and whatever the pointer is on.
class ProConsoleScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;
    // The lines of a waiting chat's tile: the last message, cut to fit, and the figures.
    static constexpr int kTileLines = 3;

    explicit ProConsoleScreen(AppContext &context, QWidget *parent = nullptr);

    const Json &me() const { return _me; }
    bool isPolling() const;
    bool isToggling() const { return _toggling; }
    QString error() const { return _error; }
    QAbstractButton *onlineSwitch() const { return _switch; }
    CardsPage *page() const { return _page; }

    // The steps the timer and the controls start; tests await them.
    QCoro::Task<> load(bool quiet = false);
    QCoro::Task<> setOnline(bool online);
    QCoro::Task<> editProfile();
    QCoro::Task<> open(qint64 consultId);

private:
    void refresh();
    void refreshTiles(const std::vector<ConsoleBlock *> &rows,
                      const std::vector<JsonView> &consults);
    QWidget *errorRow();
    QWidget *profileCard();
    QWidget *stats();
    QWidget *commission();
    // A card of consultations with an empty place for each row, handed back in `rows`.
    QWidget *tilesCard(const QString &title, Icon icon, const char *name,
                       const std::vector<JsonView> &consults, std::vector<ConsoleBlock *> &rows);
    QWidget *tile(const JsonView &consult);

    AppContext &_context;
    Json _me = Json::object();
    Json _active = Json::array();
    Json _recent = Json::array();
    bool _loading = true;
    bool _toggling = false;
    QString _error;
    QTimer *_timer;
    QWidget *_spinner;
    CardsPage *_page;
    ConsoleBlock *_errorBlock;
    ConsoleBlock *_profileBlock;
    ConsoleBlock *_statsBlock;
    ConsoleBlock *_commissionBlock;
    ConsoleBlock *_waitingBlock;
    ConsoleBlock *_recentBlock;
    std::vector<ConsoleBlock *> _waitingRows; // owned by the waiting card
    std::vector<ConsoleBlock *> _recentRows;
    QPointer<QAbstractButton> _switch;
};
