/*
 * Tests Session against a FakeServer reached through Api and AstroService, with the account name
 * kept in a PrefsStore and the token in a SecretStore. The tests cover init resuming a stored
 * account and refreshing it from the server, staying signed in while offline, and surviving the
 * session's destruction mid-init. They also cover sign-out on a 401, login, register and logout,
 * balance updates, and expiry. Two cases move a token found in prefs into the keychain, and two
 * more keep the token in memory only when the keychain throws, checking that neither prefs nor the
 * log hold it.
 */
#include "api/api.h"
#include "api/astro_service.h"
#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "store/session.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kToken = QString::fromLatin1(Session::kTokenKey);
const QString kName = QString::fromLatin1(Session::kNameKey);
// The token value the tests search for in cookies, in the prefs file and its side files, and in
// captured log lines.
constexpr char kSecret[] = "tok-5e3c7a9f";

// A keychain that cannot be reached: every call fails, as on a desktop without one.
class UnreachableKeychain : public SecretStore
{
public:
    // The throw comes before the co_return, so the returned task fails when awaited. The co_return
    // only makes the function a coroutine.
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw std::runtime_error("no keychain");
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        // Counts write attempts, letting a test show that login tried the keychain exactly once.
        ++writes;
        throw std::runtime_error("no keychain");
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        throw std::runtime_error("no keychain");
        co_return;
    }
    int writes = 0;
};

// Every message the program logs while it lives.
class LogCapture
{
public:
    // s_lines is static and shared, so it is cleared first to drop lines from earlier captures.
    // The handler that was installed before is kept so the destructor can put it back.
    LogCapture() { s_lines.clear(), _previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    // Keeps only the text and ignores type and context. Lines are not passed on to the previous
    // handler, so captured messages do not reach normal output.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler _previous;
};

// Members are built in declaration order: the server before api so baseUrl has its bound port, and
// prefs before service. Each test starts with an empty MemorySecretStore.
class SessionStore : public testing::Test
{
protected:
    FakeServer server;
    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    MemorySecretStore secrets;
    Api api{server.baseUrl()};
    AstroService service{api, *prefs};

    std::optional<QString> stored(const QString &key) { return awaitTask(prefs->getString(key)); }
    std::optional<QString> secret(SecretStore &store) { return awaitTask(store.read(kToken)); }
    // Scripts a 200 reply carrying kSecret as the token and a me object with name, balance and a
    // null astrologer. The path defaults to the login route.
    void signedInAnswer(const std::string &path = "/api/v1/astro/account/login")
    {
        server.on("POST", path, 200,
                  std::string(R"({"token": ")") + kSecret +
                      R"(", "me": {"name": "Asha", "balance": 250.5, "astrologer": null}})");
    }
};

// The stored token reaches api before the refresh, and the GET carries it in its cookie header.
// The server's name, balance and astrologer then replace what was stored.
TEST_F(SessionStore, InitResumesTheStoredAccountAndAsksTheServerForIt)
{
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    awaitTask(secrets.write(kToken, kSecret));
    server.on("GET", "/api/v1/astro/account", 200,
              R"({"me": {"name": "Asha R", "balance": 75, "astrologer": {"name": "Pt. Asha"}}})");
    Session session(service, *prefs, secrets);
    awaitTask(session.init());
    EXPECT_EQ(session.name(), "Asha R");
    EXPECT_EQ(session.balance(), 75);
    ASSERT_TRUE(session.astrologer());
    EXPECT_EQ(JsonView(*session.astrologer()).text("name"), "Pt. Asha");
    EXPECT_EQ(api.token(), std::optional<QString>(kSecret));
    ASSERT_EQ(server.count("GET", "/api/v1/astro/account"), 1);
    EXPECT_NE(server.lastRequest().header("cookie").find(kSecret), std::string::npos);
}

// With the server off, a stored name alone counts as signed in, the balance stays 0, and changed
// fires once.
TEST_F(SessionStore, InitWithoutTheServerKeepsTheStoredNameAndNotifiesOnce)
{
    server.setReachable(false);
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    Session session(service, *prefs, secrets);
    QSignalSpy changed(&session, &Session::changed);
    awaitTask(session.init());
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(session.name(), "Asha");
    EXPECT_EQ(session.balance(), 0);
    EXPECT_EQ(changed.count(), 1);
}

// The session is destroyed while its init task is pending, and the task must then finish without
// throwing.
TEST_F(SessionStore, InitFinishingAfterTheSessionIsGoneLeavesItAlone)
{
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    auto session = std::make_unique<Session>(service, *prefs, secrets);
    auto reading = session->init();
    session.reset(); // the app closes while the name is read
    // Under AddressSanitizer a write to the freed session fails here.
    EXPECT_NO_THROW(awaitTask(std::move(reading)));
}

// A 401 on the refresh signs out, clearing the token in api, the name in prefs and the token in
// the secret store.
TEST_F(SessionStore, RefreshAnswered401SignsOutAndForgetsTheStoredAccount)
{
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    awaitTask(secrets.write(kToken, kSecret));
    server.on("GET", "/api/v1/astro/account", 401, R"({"detail": "Please sign in."})");
    Session session(service, *prefs, secrets);
    awaitTask(session.init());
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_FALSE(api.token());
    EXPECT_FALSE(stored(kName));
    EXPECT_FALSE(secret(secrets));
}

// The login sends the email trimmed. The token ends up only in the secret store, never under
// kTokenKey in prefs.
TEST_F(SessionStore, LoginStoresTheTokenInTheKeychainAndTheNameInThePreferences)
{
    signedInAnswer();
    Session session(service, *prefs, secrets);
    EXPECT_EQ(awaitTask(session.login(QStringLiteral("  asha@example.in "), "secret")),
              std::nullopt);
    EXPECT_EQ(session.name(), "Asha");
    EXPECT_EQ(session.balance(), 250.5);
    EXPECT_FALSE(session.astrologer()); // null is no profile
    EXPECT_EQ(secret(secrets), std::optional<QString>(kSecret));
    EXPECT_EQ(stored(kName), std::optional<QString>("Asha"));
    EXPECT_FALSE(stored(kToken));
    const Json body = Json::parse(server.lastRequest().body);
    EXPECT_EQ(body["email_or_phone"], "asha@example.in");
    EXPECT_EQ(body["password"], "secret");
}

// Signing out kills the token on the server too, so a copy of it is worth nothing; the
// device forgets the account whatever the server does.
TEST_F(SessionStore, SignOutEndsTheSessionOnTheServerAndForgetsItHere)
{
    // When reachable is false the server is switched off before logout, so status is never served.
    struct Case
    {
        const char *name;
        bool reachable;
        int status;
    };
    for (const Case c : {Case{"answered", true, 200}, Case{"server error", true, 500},
                         Case{"offline", false, 0}}) {
        SCOPED_TRACE(c.name);
        // The fixture's server, prefs and secrets are shared by all three passes, so reachability
        // and the request log are reset each time.
        server.setReachable(true);
        server.clearRequests();
        signedInAnswer();
        server.on("POST", "/api/v1/astro/account/logout", c.status, R"({"ok": true})");
        Session session(service, *prefs, secrets);
        ASSERT_EQ(awaitTask(session.login("asha@example.in", "secret")), std::nullopt);
        server.setReachable(c.reachable);
        awaitTask(session.logout());
        EXPECT_FALSE(session.isSignedIn());
        EXPECT_FALSE(api.token());
        EXPECT_FALSE(stored(kName));
        EXPECT_FALSE(secret(secrets));
        // Offline there is no logout request to inspect, but the local state is still cleared
        // above.
        if (!c.reachable)
            continue;
        ASSERT_EQ(server.count("POST", "/api/v1/astro/account/logout"), 1);
        const FakeRequest told = server.lastRequest("/api/v1/astro/account/logout");
        // The logout request carries the cookie exactly as the cookie name, "=", and the token.
        EXPECT_EQ(told.header("cookie"), std::string(Api::kCookieName) + "=" + kSecret);
    }
}

TEST_F(SessionStore, SignOutWhileSignedOutAsksNobody)
{
    Session session(service, *prefs, secrets);
    awaitTask(session.logout());
    EXPECT_EQ(server.count("POST", "/api/v1/astro/account/logout"), 0);
}

// nullopt means success. A refused login returns the server's detail text, and an unreachable
// server returns kNoConnectionText.
TEST_F(SessionStore, LoginFailuresComeBackAsTheTextToShow)
{
    Session session(service, *prefs, secrets);
    server.on("POST", "/api/v1/astro/account/login", 401, R"({"detail": "Wrong password."})");
    EXPECT_EQ(awaitTask(session.login("a@b.in", "x")), std::optional<QString>("Wrong password."));
    server.setReachable(false);
    EXPECT_EQ(awaitTask(session.login("a@b.in", "x")),
              std::optional<QString>(QString::fromUtf8(kNoConnectionText)));
}

// A register reply with a token but no me object adopts the token, keeps the name and balance, and
// emits no changed.
TEST_F(SessionStore, AnAnswerWithoutMeChangesNothingYetSucceeds)
{
    server.on("POST", "/api/v1/astro/account/register", 200, R"({"token": "t2"})");
    Session session(service, *prefs, secrets);
    session.setAccount("Asha", 40);
    QSignalSpy changed(&session, &Session::changed);
    EXPECT_EQ(awaitTask(session.registerAccount(Json{{"name", "Asha"}})), std::nullopt);
    EXPECT_EQ(session.name(), "Asha");
    EXPECT_EQ(session.balance(), 40);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(api.token(), std::optional<QString>("t2"));
}

// A nullopt balance is ignored without notifying. A number is stored and notifies once.
TEST_F(SessionStore, SetBalanceWithoutANumberNotifiesNobody)
{
    Session session(service, *prefs, secrets);
    session.setAccount("Asha", 40);
    QSignalSpy changed(&session, &Session::changed);
    session.setBalance(std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    session.setBalance(12.5);
    EXPECT_EQ(session.balance(), 12.5);
    EXPECT_EQ(changed.count(), 1);
}

// expired does nothing while signed out. After setAccount it signs out, and the stored name is
// cleared later rather than inside the call, hence waitUntil.
TEST_F(SessionStore, ExpiredWhileSignedOutLeavesTheStoresAlone)
{
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    awaitTask(secrets.write(kToken, kSecret));
    Session session(service, *prefs, secrets);
    session.expired();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(kName), std::optional<QString>("Asha"));
    EXPECT_EQ(secret(secrets), std::optional<QString>(kSecret));
    session.setAccount("Asha", 5);
    session.expired();
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_TRUE(testing_widgets::waitUntil([&] { return !stored(kName).has_value(); }));
}

// Offline, init finds the token in prefs, writes it to the secret store, removes it from prefs,
// and hands it to api.
TEST_F(SessionStore, ATokenLeftInThePreferencesMovesToTheKeychain)
{
    server.setReachable(false);
    awaitTask(prefs->setString(kToken, kSecret));
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    Session session(service, *prefs, secrets);
    awaitTask(session.init());
    EXPECT_EQ(secret(secrets), std::optional<QString>(kSecret));
    EXPECT_FALSE(stored(kToken));
    EXPECT_EQ(api.token(), std::optional<QString>(kSecret));
}

// Without a keychain the token lives in memory for the run: the user is signed in, the
// server gets the cookie, and neither the preferences nor the log ever see it.
TEST_F(SessionStore, WithoutAKeychainTheTokenStaysInMemoryOnly)
{
    LogCapture log;
    UnreachableKeychain keychain;
    signedInAnswer();
    server.on("GET", "/api/v1/astro/account", 200, R"({"me": {"name": "Asha", "balance": 9}})");
    Session session(service, *prefs, keychain);
    EXPECT_EQ(awaitTask(session.login("asha@example.in", "secret")), std::nullopt);
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(keychain.writes, 1);
    EXPECT_EQ(api.token(), std::optional<QString>(kSecret));
    awaitTask(session.refresh());
    EXPECT_NE(server.lastRequest().header("cookie").find(kSecret), std::string::npos);
    // Reads the raw prefs file, plus side files with "-wal" and "-shm" suffixes when they exist,
    // so the token cannot hide in pending writes.
    prefs->flush();
    QFile file(prefs->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(kSecret));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile side(prefs->path() + suffix);
        if (side.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(side.readAll().contains(kSecret));
        }
    }
    EXPECT_FALSE(stored(kToken));
    EXPECT_FALSE(log.all().contains(QLatin1String(kSecret)));
}

// The keychain write fails here, yet the token is still removed from prefs, kept in api for the
// run, and the user stays signed in.
TEST_F(SessionStore, WithoutAKeychainALeftoverTokenStillLeavesThePreferences)
{
    server.setReachable(false);
    UnreachableKeychain keychain;
    awaitTask(prefs->setString(kToken, kSecret));
    awaitTask(prefs->setString(kName, QStringLiteral("Asha")));
    Session session(service, *prefs, keychain);
    awaitTask(session.init());
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(api.token(), std::optional<QString>(kSecret));
    EXPECT_FALSE(stored(kToken));
}

} // namespace
