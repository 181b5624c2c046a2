#pragma once
// Tests that need PostgreSQL ask for a fresh database on the run's one private server; if
// the server cannot start they fail with the reason, they never skip.
#include "postgres_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace pgtest {

// The run's one server, started by the first test that asks for it and stopped by the
// environment's TearDown, which gtest runs however the tests went.
class PostgresEnvironment : public testing::Environment
{
public:
    static PostgresServer &server()
    {
        if (!_server) {
            if (!_failure.empty())
                throw std::runtime_error(_failure);
            try {
                _server = std::make_unique<PostgresServer>();
            } catch (const std::exception &error) {
                _failure = std::string("the PostgreSQL test server did not start (is Debian's "
                                       "postgresql installed? scripts/setup installs it): ") +
                           error.what();
                throw std::runtime_error(_failure);
            }
        }
        return *_server;
    }
    void TearDown() override { _server.reset(); }

private:
    static inline std::unique_ptr<PostgresServer> _server;
    static inline std::string _failure;
};

inline testing::Environment *const kEnvironment =
    testing::AddGlobalTestEnvironment(new PostgresEnvironment);

} // namespace pgtest
