#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppContext;
class CardsPage;
class PhotoCache;
class Spinner;
class QVBoxLayout;

// The Consult tab: wallet, astrologers, paid reports and the user's consultations in one
// page. Reloads when the app returns to the foreground, so a payment made in the browser
// reaches the wallet, and on F5.
class ConsultScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConsultScreen(AppContext &context, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    QString error() const { return _error; }
    int loadCount() const { return _loads; }
    CardsPage *page() const { return _page; }

    // Each of these is what a button starts; tests await them.
    QCoro::Task<> reload();
    QCoro::Task<bool> signIn();
    QCoro::Task<> startConsult(Json astrologer);
    QCoro::Task<> topup();
    QCoro::Task<> buy(Json offer);
    QCoro::Task<> history();
    QCoro::Task<> download(Json order);
    // Pushes the chat of a consultation; the page reloads when it closes.
    void openChat(qint64 consultId);
    // Pushes the astrologer console; the page reloads when it closes.
    void openConsole();

signals:
    void reloaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadOnce();
    void rebuild();
    void pushThenReload(QWidget *page);
    // Shows a failed request; 402 offers "Add money", 401 signs out first where `signsOut`.
    void showFailure(const std::exception_ptr &failure, bool signsOut);

    AppContext &_context;
    Json _astrologers = Json::array();
    Json _consults = Json::array();
    Json _reports = Json::array();
    Json _orders = Json::array();
    bool _loading = true;
    bool _signedIn = false; // as last seen, to tell a new sign-in from other changes
    QString _error;
    int _loads = 0;
    bool _reloading = false;
    bool _reloadAgain = false;
    int _generation = 0;
    QVBoxLayout *_layout;
    Spinner *_spinner;
    PhotoCache *_photos;
    QPointer<CardsPage> _page;
};
