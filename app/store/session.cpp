#include "store/session.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"

#include <QPointer>

#include <cmath>

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

Session::Session(AstroService &service, PrefsStore &prefs, SecretStore &secrets, QObject *parent)
    : QObject(parent), _service(service), _prefs(prefs), _secrets(secrets)
{
}

QCoro::Task<std::optional<QString>> Session::_storedToken()
{
    QPointer self(this);
    std::optional<QString> token;
    try {
        auto reading = _secrets.read(key(kTokenKey));
        token = co_await reading;
    } catch (...) {
        // no keychain this run: an earlier installation's token may still be in the prefs
    }
    if (!self || token)
        co_return token;
    try {
        auto reading = _prefs.getString(key(kTokenKey));
        token = co_await reading;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self || !token)
        co_return token;
    // Moved out of the preferences whatever the keychain does: without a keychain the
    // token lives in memory for this run only, never again in a file.
    try {
        auto writing = _secrets.write(key(kTokenKey), *token);
        co_await writing;
    } catch (...) {
        // kept in memory only, see above
    }
    try {
        auto removing = _prefs.remove(key(kTokenKey));
        co_await removing;
    } catch (...) {
        // the next start tries the move again
    }
    co_return token;
}

QCoro::Task<> Session::init()
{
    QPointer self(this); // the app may close while the stores are read
    const int changes = _changes;
    auto readingToken = _storedToken();
    const std::optional<QString> token = co_await readingToken;
    if (!self)
        co_return;
    std::optional<QString> name;
    try {
        auto reading = _prefs.getString(key(kNameKey));
        name = co_await reading;
    } catch (...) {
        // an unreadable store starts signed out
    }
    if (!self)
        co_return;
    // A sign-in that finished while the stores were read is newer than what they hold.
    if (_changes != changes) {
        emit changed();
        co_return;
    }
    _service.api().setToken(token);
    _name = name;
    if (_name) {
        auto refreshing = refresh();
        co_await refreshing;
        if (!self)
            co_return;
    }
    emit changed();
}

QCoro::Task<> Session::refresh()
{
    QPointer self(this);
    bool rejected = false;
    try {
        auto asking = _service.account();
        const Json answer = co_await asking;
        if (self)
            _me(answer);
    } catch (const ApiException &error) {
        rejected = error.status() == 401;
    } catch (...) {
        // offline: the stored name stays signed in until the server says otherwise
    }
    if (rejected && self) {
        auto clearing = _clear();
        co_await clearing;
    }
}

void Session::_me(const Json &answer)
{
    const JsonView me = JsonView(answer)["me"];
    if (!me.isObject())
        return;
    _name = me.text("name");
    _balance = me.number("balance").value_or(0);
    _contact = me.text("email").isEmpty() ? me.text("phone") : me.text("email");
    const JsonView astrologer = me["astrologer"];
    _astrologer = astrologer.isObject() ? std::optional<Json>(astrologer.json()) : std::nullopt;
    ++_changes;
    emit changed();
}

QCoro::Task<std::optional<QString>> Session::login(QString emailOrPhone, QString password)
{
    return _do(_service.login(std::move(emailOrPhone), std::move(password)));
}

QCoro::Task<std::optional<QString>> Session::registerAccount(Json body)
{
    return _do(_service.registerAccount(std::move(body)));
}

QCoro::Task<std::optional<QString>> Session::_do(QCoro::Task<Json> call)
{
    QPointer self(this);
    try {
        const Json answer = co_await call;
        if (!self)
            co_return std::nullopt;
        const JsonView view(answer);
        const std::optional<QString> token =
            view["token"].isString() ? std::optional<QString>(view.text("token")) : std::nullopt;
        _service.api().setToken(token);
        ++_changes;
        _me(answer);
        if (token) {
            try {
                auto writing = _secrets.write(key(kTokenKey), *token);
                co_await writing;
            } catch (...) {
                // No keychain: the Api holds the token for this run, and it is never put
                // anywhere else.
            }
            if (!self)
                co_return std::nullopt;
        }
        auto storing = _prefs.setString(key(kNameKey), name());
        co_await storing;
        co_return std::nullopt;
    } catch (const ApiException &error) {
        co_return error.message();
    } catch (...) {
        co_return QString::fromUtf8(kNoConnectionText);
    }
}

QCoro::Task<> Session::logout()
{
    // Sent while the token is still set, so it carries the session it ends; the device
    // forgets the account at once, whatever the server answers or whether it answers at all.
    std::optional<QCoro::Task<Json>> telling;
    if (_service.api().token())
        telling.emplace(_service.logout());
    auto clearing = _clear();
    co_await clearing;
    if (!telling)
        co_return;
    try {
        co_await *telling;
    } catch (...) {
        // Offline or refused: the token is gone from this device, and the server ends it
        // when it expires.
    }
}

void Session::expired()
{
    if (isSignedIn())
        _clear();
}

QCoro::Task<> Session::_clear()
{
    _service.api().setToken(std::nullopt);
    _name.reset();
    _contact.clear();
    _balance = 0;
    _astrologer.reset();
    ++_changes;
    emit changed();
    // The stores outlive the session's callers; failures leave a stale copy that the next
    // sign-in overwrites.
    SecretStore &secrets = _secrets;
    PrefsStore &prefs = _prefs;
    try {
        auto removing = secrets.remove(key(kTokenKey));
        co_await removing;
    } catch (...) {
    }
    try {
        auto removing = prefs.remove(key(kNameKey));
        co_await removing;
    } catch (...) {
    }
}

void Session::setBalance(std::optional<double> balance)
{
    if (!balance)
        return;
    _balance = *balance;
    emit changed();
}

void Session::setAccount(const QString &name, double balance)
{
    _name = name;
    _balance = balance;
    ++_changes;
    emit changed();
}

QString wholeRupees(double balance)
{
    // Half away from zero: 99.5 shows as 100.
    return QString::number(static_cast<long long>(std::llround(balance)));
}
