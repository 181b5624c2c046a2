#pragma once
// rader-engine's command line.
#include "astro/ephemeris.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace http {

inline constexpr int kDefaultPort = 8765;

struct CommandLine
{
    std::string address = "127.0.0.1";
    int port = kDefaultPort;  // 0: any free port
    std::string dataDir;      // empty: the user's data folder
    std::string database;     // a PostgreSQL URL for the account store; empty: SQLite in dataDir
    std::string trustedProxy; // see ServerLimits::trustedProxy
    std::string publicUrl;    // see AccountSettings::publicUrl; without a trailing "/"
    astro::EphemerisOptions ephemeris;
    std::optional<std::int64_t> now; // a fixed clock, seconds since 1970-01-01 UTC
    // With now: the clock starts there and runs this many times faster than real time, so
    // tests see consultation minutes pass in a second; 0 keeps it fixed.
    int clockSpeed = 0;
    // The built-in test provider credits money for nothing: the test page is the default only
    // for a desktop engine (loopback, SQLite); elsewhere it must be asked for by name.
    bool instantPayments = false; // top-ups credited at once, without the payment page
    bool paymentsGiven = false;   // --payments was on the command line
    int commissionPercent = 30;   // the platform's share of each consultation minute
    // Stop as on SIGTERM when standard input reaches its end: the parent holding the other
    // end of the pipe has gone, however it ended.
    bool exitWithStdin = false;
    bool help = false;
    std::string error;   // set when the arguments cannot be used
    std::string warning; // printed on start: a test provider where real money is expected
};

// 127.0.0.0/8, ::1 and localhost: only this machine can reach the engine there.
bool isLoopbackAddress(const std::string &address);

// Arguments after the program name; both "--port 8765" and "--port=8765" are read.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

std::string usageText();

} // namespace http
