// Calendar dates and times: the plain record that stamps profiles and
// measurement data, filled from the system clock, compared, subtracted and
// printed.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

struct NxoDateTime {
    std::int32_t year;   // full year, e.g. 2012
    std::int32_t month;  // 1..12
    std::int32_t day;    // 1..31
    std::int32_t hour;   // 0..23
    std::int32_t minute; // 0..59
    std::int32_t second; // 0..59, 60 for a leap second
};

// Local time now; UTC when the local time cannot be had.
void nxoGetLocalDateTime(NxoDateTime* date);
// Local time now; when it cannot be had only the year is set, to 0.
void nxoGetLocalDateTimeStrict(NxoDateTime* date);
// UTC now; when it cannot be had only the year is set, to 0.
void nxoGetUTCDateTime(NxoDateTime* date);
void nxoSetDateTime(NxoDateTime* date, std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                    std::int32_t minute, std::int32_t second);
// -1, 0 or 1 by year, month, day, hour, minute and second; a null record
// sorts first.
int nxoCompareDateTime(const NxoDateTime* a, const NxoDateTime* b);
// Seconds from b to a (a minus b) on the proleptic Gregorian calendar, fields
// outside their ranges carried over as the C library's mktime does (month 13
// is January of the next year); daylight saving plays no part. 0 when either
// record is null.
double nxoDateTimeDiffSeconds(const NxoDateTime* a, const NxoDateTime* b);
// "MM/DD/YY hh:mm:ss" and a line feed (YY the year modulo 100); the
// destination is written only when the text is shorter than size. 20003 for
// null arguments or when it does not fit.
NxoErr nxoFormatDateTime(const NxoDateTime* date, char* destination, std::size_t size);
// The date in the user's short date format (the locale of the environment);
// 20003 for null arguments, a date outside the ranges above or a text that
// does not fit in size.
NxoErr nxoFormatDateLocale(const NxoDateTime* date, char* destination, std::size_t size);
// 1 for a year divisible by 4 and either not by 100 or by 400.
int nxoIsLeapYear(std::int32_t year);
