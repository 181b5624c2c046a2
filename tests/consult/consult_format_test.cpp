#include "ui/consult_format.h"

#include <gtest/gtest.h>

namespace {

struct MoneyCase
{
    const char *json;
    const char *shown;
};

class Rupees : public testing::TestWithParam<MoneyCase>
{
};

TEST_P(Rupees, ShowsWholeAmountsBareAndOthersWithTwoDecimals)
{
    const Json value = Json::parse(GetParam().json);
    EXPECT_EQ(rupees(JsonView(value)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Values, Rupees,
                         testing::Values(MoneyCase{"200", "₹200"}, MoneyCase{"12.5", "₹12.50"},
                                         MoneyCase{R"("35")", "₹35"}, MoneyCase{"null", "₹0"},
                                         MoneyCase{"-50", "₹-50"}, MoneyCase{"200.0", "₹200"},
                                         MoneyCase{R"("lots")", "₹0"},
                                         MoneyCase{"1234567", "₹1234567"}));

TEST(Rupees, AMissingFieldShowsZero)
{
    const Json answer = Json::object();
    EXPECT_EQ(rupees(JsonView(answer)["balance"]), "₹0");
}

struct StampCase
{
    const char *stamp;
    const char *shown;
};

class FmtIst : public testing::TestWithParam<StampCase>
{
};

TEST_P(FmtIst, ShowsIndianTimeOrTheTextUnchanged)
{
    EXPECT_EQ(fmtIst(QString::fromUtf8(GetParam().stamp)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, FmtIst,
    testing::Values(StampCase{"2025-03-05T08:37:00", "5 Mar 2025, 14:07"},
                    StampCase{"2025-03-05T08:37:00Z", "5 Mar 2025, 14:07"},
                    StampCase{"2025-03-05T14:07:00+05:30", "5 Mar 2025, 14:07"},
                    StampCase{"2025-12-31T20:00:00.250Z", "1 Jan 2026, 01:30"},
                    StampCase{"yesterday", "yesterday"}, StampCase{"", ""}));

TEST(MinutesFor, DropsTheFractionAndIsEndlessForAFreeRate)
{
    EXPECT_EQ(minutesFor(1250, 25), "50");
    EXPECT_EQ(minutesFor(99, 25), "3");
    EXPECT_EQ(minutesFor(100, 0), "∞");
    EXPECT_EQ(minutesFor(100, -5), "∞");
}

} // namespace
