// Festival days by rule against the dates published by Indian almanacs for New Delhi, and
// time-zone offsets with history and summer time.
#include "astro/dates.h"
#include "astro/ephemeris.h"
#include "astro/lunar_calendar.h"
#include "astro/timezone.h"

#include <gtest/gtest.h>

namespace {

using namespace astro;

const Location kDelhi{28.6139, 77.2090, {"Asia/Kolkata", 0}, "Delhi"};

struct FestivalCase
{
    Festival festival;
    LocalDate date;
};

bool hasFestival(const CalendarDay &day, Festival f)
{
    for (const auto &x : day.festivals)
        if (x.festival == f)
            return true;
    return false;
}

TEST(FestivalCalendar, FallsOnThePublishedDatesForDelhi)
{
    const FestivalCase cases[] = {
        {Festival::MakarSankranti, {2023, 1, 15}}, // ingress after sunset on the 14th
        {Festival::MakarSankranti, {2024, 1, 15}}, // ingress before sunrise on the 15th
        {Festival::MakarSankranti, {2025, 1, 14}}, {Festival::MahaShivaratri, {2024, 3, 8}},
        {Festival::MahaShivaratri, {2025, 2, 26}}, {Festival::Holi, {2024, 3, 25}},
        {Festival::Holi, {2025, 3, 14}},           {Festival::RamNavami, {2024, 4, 17}},
        {Festival::RamNavami, {2025, 4, 6}},       {Festival::RakshaBandhan, {2024, 8, 19}},
        {Festival::Janmashtami, {2024, 8, 26}},    {Festival::GaneshChaturthi, {2023, 9, 19}},
        {Festival::GaneshChaturthi, {2024, 9, 7}}, {Festival::Navaratri, {2023, 10, 15}},
        {Festival::Navaratri, {2024, 10, 3}},      {Festival::Dussehra, {2023, 10, 24}},
        {Festival::Dussehra, {2024, 10, 12}},      {Festival::Diwali, {2022, 10, 24}},
        {Festival::Diwali, {2023, 11, 12}},        {Festival::Diwali, {2025, 10, 20}},
    };
    Ephemeris ephemeris;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.festival) << " " << c.date.year << "-"
                                        << c.date.month << "-" << c.date.day);
        const MonthCalendar cal = monthCalendar(ephemeris, c.date.year, c.date.month, kDelhi);
        ASSERT_EQ(cal.days.size(),
                  static_cast<std::size_t>(daysInMonth(c.date.year, c.date.month)));
        int found = 0;
        for (const auto &day : cal.days)
            if (hasFestival(day, c.festival)) {
                ++found;
                EXPECT_EQ(day.date, c.date);
            }
        EXPECT_EQ(found, 1);
    }
}

TEST(FestivalCalendar, EveryLunarMonthHasItsEkadashisPurnimaAndAmavasya)
{
    Ephemeris ephemeris;
    int ekadashi = 0, purnima = 0, amavasya = 0, sankranti = 0;
    for (int month = 1; month <= 12; ++month) {
        const MonthCalendar cal = monthCalendar(ephemeris, 2025, month, kDelhi);
        EXPECT_EQ(cal.lead, weekday({2025, month, 1}));
        for (const auto &day : cal.days)
            for (const auto &f : day.festivals) {
                ekadashi += f.festival == Festival::Ekadashi;
                purnima += f.festival == Festival::Purnima;
                amavasya += f.festival == Festival::Amavasya;
                sankranti +=
                    f.festival == Festival::Sankranti || f.festival == Festival::MakarSankranti;
            }
    }
    // 2025 has 12 full moons and 12 new moons in Delhi, one solar ingress a month
    EXPECT_EQ(purnima, 12);
    EXPECT_EQ(amavasya, 12);
    EXPECT_EQ(sankranti, 12);
    EXPECT_TRUE(ekadashi == 24 || ekadashi == 25) << ekadashi;
}

TEST(FestivalCalendar, AdhikaMonthIsFoundAndSkipsNamedFestivals)
{
    // 2023 had an Adhika Shravana (18 July – 16 August): Janmashtami moved to September
    Ephemeris ephemeris;
    const auto months = lunarMonths(ephemeris, jdFromUnix(daysFromCivil({2023, 7, 20}) * 86400.0),
                                    jdFromUnix(daysFromCivil({2023, 7, 21}) * 86400.0));
    ASSERT_FALSE(months.empty());
    EXPECT_TRUE(months.front().adhika);
    EXPECT_EQ(months.front().month, 4); // Shravana
    const MonthCalendar august = monthCalendar(ephemeris, 2023, 8, kDelhi);
    for (const auto &day : august.days)
        EXPECT_FALSE(hasFestival(day, Festival::Janmashtami)) << day.date.day;
}

TEST(TimeZones, HistoricalSummerAndFixedOffsets)
{
    const auto at = [](LocalDate d, int hour) { return daysFromCivil(d) * 86400 + hour * 3600; };
    EXPECT_EQ(utcOffsetSeconds({"Europe/Helsinki", 0}, at({2024, 7, 1}, 12)), 3 * 3600);
    EXPECT_EQ(utcOffsetSeconds({"Europe/Helsinki", 0}, at({2024, 1, 1}, 12)), 2 * 3600);
    EXPECT_EQ(utcOffsetSeconds({"Australia/Sydney", 0}, at({2024, 1, 1}, 12)), 11 * 3600);
    EXPECT_EQ(utcOffsetSeconds({"Asia/Kolkata", 0}, at({2024, 1, 1}, 12)), 19800);
    // India kept war time (UTC+6:30) from 1942 to 1945
    EXPECT_EQ(utcOffsetSeconds({"Asia/Kolkata", 0}, at({1943, 6, 1}, 12)), 23400);
    EXPECT_EQ(utcOffsetSeconds({"", 5.5}, 0), 19800);
    EXPECT_EQ(utcOffsetSeconds({"", -3.75}, 0), -13500);
    EXPECT_EQ(localToUtc({"", 5.5}, {2024, 1, 1}, 0), at({2024, 1, 1}, 0) - 19800);
    // 03:30 on the spring-forward night in Helsinki does not exist; it resolves forward
    const auto gap = localToUtc({"Europe/Helsinki", 0}, {2024, 3, 31}, 3 * 3600 + 1800);
    EXPECT_EQ(gap, at({2024, 3, 31}, 1) + 1800);
    EXPECT_THROW(utcOffsetSeconds({"Mars/Olympus", 0}, 0), std::invalid_argument);
    EXPECT_FALSE(isKnownZone({"Mars/Olympus", 0}));
}

TEST(Dates, CivilDaysRoundTripAndWeekdays)
{
    for (std::int64_t d = -30000; d <= 60000; d += 37)
        EXPECT_EQ(daysFromCivil(civilFromDays(d)), d);
    EXPECT_EQ(daysFromCivil({1970, 1, 1}), 0);
    EXPECT_EQ(daysFromCivil({2000, 3, 1}) - daysFromCivil({2000, 2, 28}), 2);
    EXPECT_EQ(isoDate({987, 3, 5}), "0987-03-05");
    EXPECT_LT((LocalDate{2023, 12, 31}), (LocalDate{2024, 1, 1}));
    EXPECT_EQ(weekday({2024, 11, 1}), 5); // a Friday
    EXPECT_EQ(weekday({1900, 1, 1}), 1);  // a Monday
    EXPECT_EQ(addDays({2024, 3, 1}, -1), (LocalDate{2024, 2, 29}));
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
}

} // namespace
