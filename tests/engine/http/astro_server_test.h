#pragma once
// A test with the astrology routes served on a real loopback server at a fixed clock, with
// one ephemeris for the whole suite.
#include "astro/ephemeris.h"
#include "http/astro_routes.h"
#include "running_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// 2024-03-01T06:30:00Z, noon in India.
inline constexpr std::int64_t kServedNow = 1709274600;

class AstroServerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ephemeris = std::make_unique<astro::Ephemeris>(); }
    static void TearDownTestSuite() { ephemeris.reset(); }

    static http::Router routes()
    {
        http::Router router;
        http::addAstroRoutes(router, *ephemeris, [] { return kServedNow; });
        return router;
    }

    static inline std::unique_ptr<astro::Ephemeris> ephemeris;
    RunningServer server{routes()};
};
