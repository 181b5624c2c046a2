#include "platform/prefs_store.h"
#include "platform/secret_store.h"
#include "store/session.h"
#include "support/await.h"
#include "support/test_app.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class SessionStore : public testing::Test
{
protected:
    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    MemorySecretStore secrets;
};

TEST_F(SessionStore, InitReadsTheSavedName)
{
    awaitTask(prefs->setString(QStringLiteral("astro_session_name"), QStringLiteral("Asha")));
    Session session(*prefs, secrets);
    QSignalSpy changed(&session, &Session::changed);
    awaitTask(session.init());
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(session.name(), "Asha");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SessionStore, InitFinishingAfterTheSessionIsGoneLeavesItAlone)
{
    awaitTask(prefs->setString(QStringLiteral("astro_session_name"), QStringLiteral("Asha")));
    auto session = std::make_unique<Session>(*prefs, secrets);
    auto reading = session->init();
    session.reset(); // the app closes while the name is read
    // Under AddressSanitizer a write to the freed session fails here.
    EXPECT_NO_THROW(awaitTask(std::move(reading)));
}

} // namespace
