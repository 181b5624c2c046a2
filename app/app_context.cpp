#include "app_context.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "api/local_engine.h"
#include "store/person.h"
#include "store/session.h"

AppContext::AppContext(PrefsStore &prefs, SecretStore &secrets)
    : prefs(prefs), secrets(secrets), _people(std::make_unique<People>(prefs))
{
}

// Members go in reverse order: the session before the service before the Api, whose
// engine (when the app started one) stops last.
AppContext::~AppContext() = default;

Api &AppContext::api()
{
    if (!_api) {
        const ServerSetting server = startupServerSetting();
        // A refused address is not even handed out: the family's own fetches read it here.
        _api = std::make_unique<Api>(server.refused ? QString() : server.baseUrl);
        _api->setRefused(server.refused);
        if (server.isDefault)
            _api->setLocalEngine(std::make_unique<LocalEngine>(LocalEngine::bundledProgram()));
    }
    return *_api;
}

AstroService &AppContext::service()
{
    if (!_service)
        _service = std::make_unique<AstroService>(api(), prefs);
    return *_service;
}

Session &AppContext::session()
{
    if (!_session) {
        _session = std::make_unique<Session>(service(), prefs, secrets);
    }
    return *_session;
}
