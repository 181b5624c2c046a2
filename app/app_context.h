#pragma once

#include <memory>

class PrefsStore;
class SecretStore;
class Session;
class Navigator;

// The objects that live for the whole run, handed to every screen. The service side comes
// into being at its first use, always in the same order.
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

    Session &session();

private:
    std::unique_ptr<Session> _session;
};
