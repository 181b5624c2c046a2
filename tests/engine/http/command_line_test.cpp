#include "http/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, DefaultsToLoopbackAndTheAlmanacConventions)
{
    const auto line = http::parseCommandLine({});
    EXPECT_EQ(line.address, "127.0.0.1");
    EXPECT_EQ(line.port, http::kDefaultPort);
    EXPECT_TRUE(line.dataDir.empty());
    EXPECT_EQ(line.ephemeris.sunrise, astro::SunriseRule::DiscCentre);
    EXPECT_EQ(line.ephemeris.node, astro::NodeKind::Mean);
    EXPECT_EQ(line.ephemeris.ayanamsa, astro::Ayanamsa::Lahiri);
    EXPECT_FALSE(line.now);
    EXPECT_FALSE(line.instantPayments);
    EXPECT_EQ(line.commissionPercent, 30);
    EXPECT_TRUE(line.error.empty());
}

TEST(CommandLine, ReadsEveryOptionInBothForms)
{
    const auto line = http::parseCommandLine(
        {"--port", "0", "--address=0.0.0.0", "--data", "/tmp/x", "--sunrise=limb", "--node", "true",
         "--ayanamsa", "kp", "--exit-with-stdin", "--ephe", "/nowhere", "--now",
         "2024-03-01T06:30:15Z", "--payments=test-page"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_TRUE(line.exitWithStdin);
    EXPECT_FALSE(http::parseCommandLine({}).exitWithStdin);
    EXPECT_EQ(line.port, 0);
    EXPECT_EQ(line.address, "0.0.0.0");
    EXPECT_EQ(line.dataDir, "/tmp/x");
    EXPECT_EQ(line.ephemeris.sunrise, astro::SunriseRule::UpperLimbRefracted);
    EXPECT_EQ(line.ephemeris.node, astro::NodeKind::True);
    EXPECT_EQ(line.ephemeris.ayanamsa, astro::Ayanamsa::Krishnamurti);
    EXPECT_EQ(line.ephemeris.path, "/nowhere");
    EXPECT_EQ(line.now, 1709274615);
    EXPECT_EQ(http::parseCommandLine({"--now", "1709274615"}).now, 1709274615);
    EXPECT_EQ(http::parseCommandLine({"--now=2024-03-01T06:30Z"}).now, 1709274600);
    EXPECT_TRUE(http::parseCommandLine({"--help"}).help);
    const auto paid = http::parseCommandLine({"--payments=instant", "--commission-percent", "0"});
    EXPECT_TRUE(paid.instantPayments);
    EXPECT_EQ(paid.commissionPercent, 0);
    EXPECT_FALSE(http::parseCommandLine({"--payments", "test-page"}).instantPayments);
    EXPECT_EQ(http::parseCommandLine(
                  {"--database", "postgresql://r@10.0.0.5/rader", "--payments", "test-page"})
                  .database,
              "postgresql://r@10.0.0.5/rader");
    EXPECT_EQ(
        http::parseCommandLine({"--database=postgres://db/rader", "--payments=instant"}).database,
        "postgres://db/rader");
    EXPECT_TRUE(http::parseCommandLine({}).database.empty());
    EXPECT_EQ(http::parseCommandLine({"--trusted-proxy", "10.0.0.2"}).trustedProxy, "10.0.0.2");
    EXPECT_EQ(http::parseCommandLine({"--public-url", "https://astro.example.in/"}).publicUrl,
              "https://astro.example.in");
    for (const char *bad : {"astro.example.in", "ftp://x", "https://", "https://a b"})
        EXPECT_FALSE(http::parseCommandLine({"--public-url", bad}).error.empty()) << bad;
}

TEST(CommandLine, ABadDatabaseIsRefusedWithoutEchoingIt)
{
    // A mistyped URL may still carry the password.
    const auto line = http::parseCommandLine({"--database", "mysql://rader:hunter2@db/rader"});
    EXPECT_FALSE(line.error.empty());
    EXPECT_EQ(line.error.find("hunter2"), std::string::npos) << line.error;
}

TEST(CommandLine, RefusesWhatItCannotUse)
{
    for (const auto &arguments :
         std::vector<std::vector<std::string>>{{"--port", "70000"},
                                               {"--port", "http"},
                                               {"--port"},
                                               {"--sunrise", "dawn"},
                                               {"--node", "osculating"},
                                               {"--ayanamsa", "fagan"},
                                               {"--now", "yesterday"},
                                               {"--now", "2024-03-01T25:00Z"},
                                               {"--payments", "card"},
                                               {"--commission-percent", "101"},
                                               {"--commission-percent", "-1"},
                                               {"--clock-speed", "60"}, // needs --now
                                               {"--now", "0", "--clock-speed", "0"},
                                               {"--verbose", "1"},
                                               {"stray"}}) {
        EXPECT_FALSE(http::parseCommandLine(arguments).error.empty()) << arguments[0];
    }
}

// The test provider gives money for nothing: an engine others can reach, or a fleet's, runs it
// only when told to by name, and then says so on start.
TEST(CommandLine, TheTestPaymentProviderIsTheDefaultOnlyOnADesktopEngine)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool refused;
        bool warned;
    };
    const std::vector<Case> cases{
        {{}, false, false},
        {{"--address", "127.0.0.2"}, false, false},
        {{"--address", "::1"}, false, false},
        {{"--address", "localhost", "--payments", "instant"}, false, false},
        {{"--address", "0.0.0.0"}, true, false},
        {{"--address", "10.0.0.11"}, true, false},
        {{"--address", "127.example.in"}, true, false},
        {{"--address", "::"}, true, false},
        {{"--database", "postgresql://r@127.0.0.1/rader"}, true, false},
        {{"--address", "0.0.0.0", "--payments", "test-page"}, false, true},
        {{"--address", "0.0.0.0", "--payments", "page"}, false, true}, // its older name
        {{"--database", "postgresql://r@127.0.0.1/rader", "--payments", "test-page"}, false, true},
        {{"--database", "postgresql://r@127.0.0.1/rader", "--payments", "instant"}, false, true},
    };
    for (const auto &c : cases) {
        const auto line = http::parseCommandLine(c.arguments);
        const auto shown = testing::PrintToString(c.arguments);
        EXPECT_EQ(!line.error.empty(), c.refused) << shown << line.error;
        EXPECT_EQ(!line.warning.empty(), c.warned) << shown;
        if (c.refused) {
            EXPECT_NE(line.error.find("--payments test-page"), std::string::npos) << line.error;
            EXPECT_EQ(line.error.find("r@127"), std::string::npos) << line.error;
        }
    }
}

} // namespace
