#pragma once

#include <memory>

class Api;
class AstroService;
class Navigator;
class People;
class PrefsStore;
class SecretStore;
class Session;

// The objects that live for the whole run, handed to every screen. People exists at once;
// the service side comes into being at its first use, always Api, then AstroService, then
// Session.
class AppContext
{
public:
    AppContext(PrefsStore &prefs, SecretStore &secrets);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    PrefsStore &prefs;
    SecretStore &secrets;
    Navigator *navigator = nullptr; // the root page stack, set by the root

    People &people() { return *_people; }
    Api &api();
    AstroService &service();
    Session &session();

private:
    std::unique_ptr<People> _people;
    std::unique_ptr<Api> _api;
    std::unique_ptr<AstroService> _service;
    std::unique_ptr<Session> _session;
};
