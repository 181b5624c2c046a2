#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class PrefsStore;
class SecretStore;

// The signed-in account as the app knows it: name and wallet balance. Signed out when
// there is no name. Announces every change.
class Session : public QObject
{
    Q_OBJECT
public:
    Session(PrefsStore &prefs, SecretStore &secrets, QObject *parent = nullptr);

    QString name() const { return _name; }
    double balance() const { return _balance; }
    bool isSignedIn() const { return !_name.isEmpty(); }

    // Reads the saved name; the token stays in protected storage.
    QCoro::Task<> init();
    void setAccount(const QString &name, double balance);
    // Forgets the token and the saved name; signed out in memory whatever the store says.
    QCoro::Task<> logout();

signals:
    void changed();

private:
    PrefsStore &_prefs;
    SecretStore &_secrets;
    QString _name;
    double _balance = 0;
};

// The balance as the account menu shows it: rounded to whole rupees.
QString wholeRupees(double balance);
