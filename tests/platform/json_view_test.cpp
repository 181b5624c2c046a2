#include "platform/json_view.h"

#include <gtest/gtest.h>

TEST(JsonView, ReadsFieldsByTheAppsRules)
{
    const Json answer = Json::parse(R"({
        "on": true, "text_true": "true", "one": 1, "list": [1, "a"], "notList": {"a": 1},
        "int": 66, "float": 66.0, "name": "Delhi", "nested": {"lord": "Venus"}, "nil": null
    })");
    const JsonView view(answer);
    EXPECT_TRUE(view.flag("on"));
    EXPECT_FALSE(view.flag("text_true"));
    EXPECT_FALSE(view.flag("one"));
    EXPECT_FALSE(view.flag("absent"));
    EXPECT_EQ(view.list("list").size(), 2u);
    EXPECT_TRUE(view.list("notList").empty());
    EXPECT_TRUE(view.list("absent").empty());
    EXPECT_TRUE(view.isWhole("int"));
    EXPECT_FALSE(view.isWhole("float"));
    EXPECT_EQ(view.number("float"), 66.0);
    EXPECT_FALSE(view.number("name").has_value());
    EXPECT_EQ(view.text("name"), "Delhi");
    EXPECT_EQ(view.text("int"), "66");
    EXPECT_EQ(view.text("float"), "66.0");
    EXPECT_EQ(view.text("on"), "true");
    EXPECT_EQ(view.text("nil"), "");
    EXPECT_EQ(view.text("absent"), "");
    EXPECT_EQ(view["nested"].text("lord"), "Venus");
    EXPECT_EQ(view["absent"]["deeper"].text("lord"), "");
    EXPECT_EQ(view["name"]["lord"].text(), "");
}
