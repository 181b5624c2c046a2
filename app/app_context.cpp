#include "app_context.h"

#include "store/session.h"

AppContext::AppContext(PrefsStore &prefs, SecretStore &secrets) : prefs(prefs), secrets(secrets) {}

AppContext::~AppContext() = default;

Session &AppContext::session()
{
    if (!_session)
        _session = std::make_unique<Session>(prefs, secrets);
    return *_session;
}
