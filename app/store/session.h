#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AstroService;
class PrefsStore;
class SecretStore;

// The signed-in account as the app knows it: name, wallet balance and, for an astrologer's
// account, the astrologer's profile. Signed out exactly when there is no name. It alone
// writes the token the Api sends; the token lives in the keychain, the name in the
// preferences. Announces every change.
class Session : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTokenKey = "astro_session_token";
    static constexpr const char *kNameKey = "astro_session_name";

    Session(AstroService &service, PrefsStore &prefs, SecretStore &secrets,
            QObject *parent = nullptr);

    // Empty when signed out; may be empty while signed in (an account without a name).
    QString name() const { return _name.value_or(QString()); }
    // The account's email, else its phone, as the server last told it; empty when unknown.
    QString contact() const { return _contact; }
    double balance() const { return _balance; }
    bool isSignedIn() const { return _name.has_value(); }
    const std::optional<Json> &astrologer() const { return _astrologer; }
    AstroService &service() const { return _service; }

    // Resumes the stored account; store failures are swallowed. Notifies once at the end.
    QCoro::Task<> init();
    // Asks the server for the account; only a 401 changes anything but the account fields.
    QCoro::Task<> refresh();
    // None on success, else the text to show (the server's message or the offline text).
    QCoro::Task<std::optional<QString>> login(QString emailOrPhone, QString password);
    QCoro::Task<std::optional<QString>> registerAccount(Json body);
    QCoro::Task<> logout();
    // A request answered 401: signs out, unless nobody is signed in.
    void expired();
    // A "balance" field of a server answer; anything but a number changes nothing.
    void setBalance(std::optional<double> balance);
    // Takes the "me" map of an answer; an answer without one changes nothing.
    void _me(const Json &answer);
    // Signed in as `name` without the server (tests and the account menu's own checks).
    void setAccount(const QString &name, double balance);

signals:
    void changed();

private:
    QCoro::Task<std::optional<QString>> _do(QCoro::Task<Json> call);
    QCoro::Task<> _clear();
    QCoro::Task<std::optional<QString>> _storedToken();

    AstroService &_service;
    PrefsStore &_prefs;
    SecretStore &_secrets;
    std::optional<QString> _name;
    double _balance = 0;
    QString _contact;
    std::optional<Json> _astrologer;
    int _changes = 0; // sign-ins and sign-outs so far, so init never undoes a newer one
};

// The balance as the account menu shows it: rounded to whole rupees.
QString wholeRupees(double balance);
