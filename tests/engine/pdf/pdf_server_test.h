#pragma once
// The astrology routes on a loopback server, asked for PDFs the way the app's links ask.
#include "../http/astro_server_test.h"

#include <gtest/gtest.h>

#include <string>

class PdfServerTest : public AstroServerTest
{
protected:
    // The PDF the engine serves for the query, after checking it is served as one.
    std::string served(const std::string &kind, const std::string &query)
    {
        const auto result = server.client().Get("/api/v1/astro/pdf/" + kind + "?" + query);
        EXPECT_TRUE(result);
        if (!result)
            return "";
        EXPECT_EQ(result->status, 200) << result->body.substr(0, 300);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/pdf");
        return result->body;
    }
};
