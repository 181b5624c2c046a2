/*
 * Tests the date helpers from ui/dates. They cover shifting ISO day strings by whole days, the
 * seven weekday abbreviations shared by date labels, full-name shortening and the calendar header,
 * and rewriting year-first dates inside free text into day-first form. The language test awaits
 * each setLang before reading names and ends back in English, so later tests see English
 * abbreviations.
 */
#include "i18n/i18n.h"
#include "support/test_app.h"
#include "ui/dates.h"

#include <QDate>

#include <QCoroTask>

#include <gtest/gtest.h>

// Text that is not a valid day passes through unchanged. 2024-01-31 plus 30 lands on 2024-03-01
// because 2024's February has 29 days.
TEST(ShiftDay, StepsAcrossMonthAndYearEndsAndKeepsOtherTexts)
{
    const struct
    {
        const char *day;
        int days;
        const char *shifted;
    } cases[] = {
        {"2024-03-01", -1, "2024-02-29"}, {"2023-03-01", -1, "2023-02-28"},
        {"2024-12-31", 1, "2025-01-01"},  {"2024-01-31", 30, "2024-03-01"},
        {"not a day", 1, "not a day"},    {"", -1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shiftDay(QString::fromLatin1(c.day), c.days), QString::fromLatin1(c.shifted))
            << c.day << " " << c.days;
}

// "Sun" in the catalog is the planet: Sunday's short name must not borrow its translation.
TEST(Weekdays, SundayIsNotThePlanetInAnyLanguage)
{
    TestApp app; // with the catalog
    // Each language switch is awaited to completion before the table is read, so the abbreviations
    // come from that language's catalog.
    for (const Language &language : languages()) {
        SCOPED_TRACE(language.code.toStdString());
        QCoro::waitFor(setLang(language.code));
        const QString sunday = weekdayAbbreviations().first();
        EXPECT_FALSE(sunday.isEmpty());
        // English is exempt because there Sunday's abbreviation and the catalog's planet entry are
        // the same text.
        if (language.code != QLatin1String("en")) {
            EXPECT_NE(sunday, t(QStringLiteral("Sun")));
        }
        EXPECT_EQ(shortWeekday(QStringLiteral("Sunday")), sunday);
    }
    // Switching back leaves later tests in the same process reading English names.
    QCoro::waitFor(setLang(QStringLiteral("en")));
    EXPECT_EQ(weekdayAbbreviations().first(), QStringLiteral("Sun"));
}

TEST(Weekdays, OneTableForDatesNamesAndTheCalendarHeader)
{
    // The calendar's header starts on Sunday: its columns must match real dates.
    const QDate sunday(2024, 3, 3);
    ASSERT_EQ(weekdayAbbreviations().size(), 7);
    // 2024-03-03 is a Sunday, so the date i days later must match column i of the shared table.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(weekdayAbbreviation(sunday.addDays(i)), weekdayAbbreviations().at(i)) << i;
    EXPECT_EQ(weekdayAbbreviations().first(), QStringLiteral("Sun"));

    const std::pair<const char *, const char *> names[] = {
        {"Sunday", "Sun"},
        {"Wednesday", "Wed"},
        {"Saturday", "Sat"},
        {"sunday", "sunday"}, // only the English names as the server writes them
        {"Ravivara", "Ravivara"},
        {"", ""},
    };
    // A name that is not shortened comes back as given, never as an empty string.
    for (const auto &[full, shortened] : names)
        EXPECT_EQ(shortWeekday(QString::fromLatin1(full)), QString::fromLatin1(shortened)) << full;
}

TEST(FmtDatesIn, TurnsEveryRealDateAroundAndLeavesTheRest)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2026-04-14 09:32", "14-04-2026 09:32"},
        {"2026-02-17", "17-02-2026"},
        {"From 2026-02-17 to 2026-03-03.", "From 17-02-2026 to 03-03-2026."},
        {"2026-02-30", "2026-02-30"},   // no such day
        {"12026-02-17", "12026-02-17"}, // part of a longer number
        {"2026-02-175", "2026-02-175"},
        {"17-02-2026", "17-02-2026"}, // already shown the user's way
        {"", ""},
    };
    // Only a whole, real YYYY-MM-DD run is rewritten. A digit touching either end or an impossible
    // day leaves the text as it was, and a following time stays where it is.
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(fmtDatesIn(QString::fromLatin1(text)), QString::fromLatin1(shown)) << text;
}
