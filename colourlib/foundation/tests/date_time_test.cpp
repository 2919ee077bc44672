/*
 * Checks the date-time record helpers. Records are filled field by field through nxoSetDateTime,
 * then compared, subtracted, formatted and read from the clock. Fields out of range are expected
 * to carry into the next unit as mktime and timegm carry them, and the subtraction is checked
 * against timegm directly. The buffer checks rely on each formatter refusing a buffer too small
 * for its text plus terminator.
 */
#include "foundation/NxoDateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The time of day defaults to midnight, so at(2012, 1, 1) is the first second of that year.
NxoDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    NxoDateTime d{};
    nxoSetDateTime(&d, year, month, day, hour, minute, second);
    return d;
}

TEST(DateTime, CompareAndDifference)
{
    const NxoDateTime newYearsEve = at(2011, 12, 31, 23, 59, 59);
    const NxoDateTime newYear = at(2012, 1, 1);
    EXPECT_EQ(nxoCompareDateTime(&newYearsEve, &newYear), -1);
    EXPECT_EQ(nxoCompareDateTime(&newYear, &newYearsEve), 1);
    EXPECT_EQ(nxoCompareDateTime(&newYear, &newYear), 0);
    // A null first record orders before any real one.
    EXPECT_EQ(nxoCompareDateTime(nullptr, &newYear), -1);
    EXPECT_EQ(nxoDateTimeDiffSeconds(&newYear, &newYearsEve), 1.0);

    const NxoDateTime nextDay = at(2012, 1, 2);
    EXPECT_EQ(nxoDateTimeDiffSeconds(&nextDay, &newYear), 86400.0);
    EXPECT_EQ(nxoDateTimeDiffSeconds(&newYear, &nextDay), -86400.0);
    // A null record makes the difference zero rather than an error.
    EXPECT_EQ(nxoDateTimeDiffSeconds(nullptr, &nextDay), 0.0);
    // Across a leap day and over fields out of range, as mktime carries them.
    const NxoDateTime leap = at(2012, 3, 1);
    const NxoDateTime feb28 = at(2012, 2, 28);
    // 2012 has 29 February, so 28 February to 1 March spans two days.
    EXPECT_EQ(nxoDateTimeDiffSeconds(&leap, &feb28), 2 * 86400.0);
    const NxoDateTime month13 = at(2011, 13, 1);
    // Month 13 of 2011 carries into January 2012, giving the same instant as newYear.
    EXPECT_EQ(nxoDateTimeDiffSeconds(&month13, &newYear), 0.0);
    // Midnight of the carried day is 86399 seconds earlier than 23:59:59 that day, hence the
    // negative result.
    const NxoDateTime dayZero = at(2012, 1, 0);
    EXPECT_EQ(nxoDateTimeDiffSeconds(&dayZero, &newYearsEve), -86399.0); // 0 January is 31 December
}

TEST(DateTime, DifferenceAgreesWithTheCLibraryAndSurvivesExtremes)
{
    // timegm is mktime without a time zone.
    const NxoDateTime cases[] = {at(1970, 1, 1),  at(1969, 12, 31, 12),     at(2038, 1, 19, 3, 14, 8),
                                 at(1900, 2, 28), at(2400, 2, 29, 1, 2, 3), at(2012, 14, 40, 25, 61, 61)};
    const NxoDateTime epoch = at(1970, 1, 1);
    // 1900 is not a leap year while 2400 is, and the 2038 case lies one second past the largest
    // signed 32-bit count of seconds from the epoch.
    for (const NxoDateTime& d : cases) {
        std::tm t{};
        // tm counts years from 1900 and months from zero, so the record's fields are shifted
        // before timegm sees them.
        t.tm_year = d.year - 1900;
        t.tm_mon = d.month - 1;
        t.tm_mday = d.day;
        t.tm_hour = d.hour;
        t.tm_min = d.minute;
        t.tm_sec = d.second;
        EXPECT_EQ(nxoDateTimeDiffSeconds(&d, &epoch), static_cast<double>(timegm(&t))) << d.year << "-" << d.month;
    }
    const NxoDateTime far = at(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    const NxoDateTime early = at(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    // With every field at its extreme the span must still be finite and positive, so carrying the
    // fields has to stay clear of int overflow.
    const double span = nxoDateTimeDiffSeconds(&far, &early);
    EXPECT_TRUE(std::isfinite(span));
    EXPECT_GT(span, 0.0);
}

TEST(DateTime, FixedFormat)
{
    const NxoDateTime d = at(2012, 3, 7, 9, 5, 3);
    char text[32];
    ASSERT_EQ(nxoFormatDateTime(&d, text, sizeof text), nxoNoErr);
    // The text is 18 characters including the line end, so it needs 19 bytes with the terminator.
    EXPECT_STREQ(text, "03/07/12 09:05:03\n");
    char exact[18];
    std::memset(exact, 'x', sizeof exact);
    // 18 bytes leave no room for the terminator, so the call is refused.
    EXPECT_EQ(nxoFormatDateTime(&d, exact, sizeof exact), nxoErrBadArgument);
    EXPECT_EQ(exact[0], 'x'); // nothing written
    char fits[19];
    EXPECT_EQ(nxoFormatDateTime(&d, fits, sizeof fits), nxoNoErr);
    const NxoDateTime wild = at(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    char wide[96];
    // Extreme fields widen each number beyond two digits; 96 bytes are expected to hold the
    // result.
    EXPECT_EQ(nxoFormatDateTime(&wild, wide, sizeof wide), nxoNoErr);
}

TEST(DateTime, LocaleFormatFollowsTheEnvironment)
{
    const NxoDateTime d = at(2012, 3, 7);
    char text[64];
    // The C locale fixes the layout to month/day/two-digit year; the variable is removed at the
    // end so later tests do not inherit it.
    setenv("LC_ALL", "C", 1);
    ASSERT_EQ(nxoFormatDateLocale(&d, text, sizeof text), nxoNoErr);
    EXPECT_STREQ(text, "03/07/12");
    char tiny[4];
    // "03/07/12" needs 9 bytes with its terminator, so 4 is refused.
    EXPECT_EQ(nxoFormatDateLocale(&d, tiny, sizeof tiny), nxoErrBadArgument);
    const NxoDateTime badMonth = at(2012, 13, 1);
    // Unlike the difference, locale formatting refuses month 13 instead of carrying it.
    EXPECT_EQ(nxoFormatDateLocale(&badMonth, text, sizeof text), nxoErrBadArgument);
    unsetenv("LC_ALL");
}

TEST(DateTime, ClockAndLeapYears)
{
    NxoDateTime local{};
    NxoDateTime strict{};
    NxoDateTime utc{};
    nxoGetLocalDateTime(&local);
    nxoGetLocalDateTimeStrict(&strict);
    nxoGetUTCDateTime(&utc);
    // The exact time is unknown, so the clock values are checked only for plausible ranges.
    for (const NxoDateTime* d : {&local, &strict, &utc}) {
        EXPECT_GE(d->year, 2024);
        EXPECT_GE(d->month, 1);
        EXPECT_LE(d->month, 12);
        EXPECT_GE(d->day, 1);
        EXPECT_LE(d->day, 31);
    }
    EXPECT_EQ(nxoIsLeapYear(2000), 1);
    EXPECT_EQ(nxoIsLeapYear(1900), 0);
    EXPECT_EQ(nxoIsLeapYear(2012), 1);
    EXPECT_EQ(nxoIsLeapYear(2011), 0);
    // Every fourth year is a leap year except centuries not divisible by 400; -4 shows the rule
    // also holds for negative years.
    EXPECT_EQ(nxoIsLeapYear(-4), 1);
    nxoSetDateTime(nullptr, 1, 1, 1, 1, 1, 1); // nothing for a null record
}

} // namespace
