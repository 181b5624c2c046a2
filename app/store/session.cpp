#include "store/session.h"

#include "platform/prefs_store.h"
#include "platform/secret_store.h"

#include <QPointer>

#include <cmath>

namespace {
const QString kNameKey = QStringLiteral("astro_session_name");
const QString kTokenKey = QStringLiteral("astro_session_token");
} // namespace

Session::Session(PrefsStore &prefs, SecretStore &secrets, QObject *parent)
    : QObject(parent), _prefs(prefs), _secrets(secrets)
{
}

QCoro::Task<> Session::init()
{
    QPointer self(this); // the app may close while the name is read
    try {
        auto reading = _prefs.getString(kNameKey);
        const auto name = co_await reading;
        if (!self)
            co_return;
        if (name && !name->isEmpty()) {
            _name = *name;
            emit changed();
        }
    } catch (...) {
        // an unreadable store starts signed out
    }
}

void Session::setAccount(const QString &name, double balance)
{
    _name = name;
    _balance = balance;
    emit changed();
}

QCoro::Task<> Session::logout()
{
    _name.clear();
    _balance = 0;
    emit changed();
    try {
        co_await _secrets.remove(kTokenKey);
    } catch (...) {
        // signed out in memory; the stale token is overwritten at the next sign-in
    }
    try {
        co_await _prefs.remove(kNameKey);
    } catch (...) {
        // as above
    }
}

QString wholeRupees(double balance)
{
    // Half away from zero: 99.5 shows as 100.
    return QString::number(static_cast<long long>(std::llround(balance)));
}
