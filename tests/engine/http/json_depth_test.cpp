// The nesting limit for request bodies: what counts as a level, and where the limit lies.
#include "http/fields.h"
#include "http/http_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int levels, const std::string &inside = "1")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += i % 2 ? "[" : R"({"a":)";
    text += inside;
    for (int i = levels - 1; i >= 0; --i)
        text += i % 2 ? "]" : "}";
    return text;
}

bool refused(const std::string &text)
{
    try {
        http::refuseDeepJson(text);
        return false;
    } catch (const http::HttpError &error) {
        EXPECT_EQ(error.status(), http::Status::BadRequest);
        return true;
    }
}

TEST(JsonDepth, RefusesOnlyPastTheLimit)
{
    EXPECT_FALSE(refused(nested(http::kMaxJsonDepth)));
    EXPECT_TRUE(refused(nested(http::kMaxJsonDepth + 1)));
    // Siblings do not add up: closing a level gives it back.
    EXPECT_FALSE(refused("[" + nested(http::kMaxJsonDepth - 1) + "," +
                         nested(http::kMaxJsonDepth - 1) + "]"));
    // Unclosed brackets are levels too: the text need not be valid JSON to be refused.
    EXPECT_TRUE(refused(std::string(100000, '[')));
}

TEST(JsonDepth, BracketsInsideStringsAreText)
{
    const std::string brackets(1000, '[');
    EXPECT_FALSE(refused(R"({"a":")" + brackets + R"("})"));
    // An escaped quote does not end the string; an escaped backslash before a quote does.
    EXPECT_FALSE(refused(R"({"a":"\")" + brackets + R"("})"));
    EXPECT_TRUE(refused(R"({"a":"\\")" + brackets + R"("})"));
    EXPECT_EQ(http::parseJsonObject(nested(http::kMaxJsonDepth, R"("[[[")"))["a"].size(), 1u);
}

} // namespace
