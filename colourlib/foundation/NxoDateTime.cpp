#include "foundation/NxoDateTime.h"

#include "foundation/NxoPath.h"

#include <clocale>
#include <cstdio>
#include <ctime>
#include <locale.h>

namespace {

void fromTm(const std::tm& t, NxoDateTime* date)
{
    nxoSetDateTime(date, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

bool localNow(NxoDateTime* date)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &t) == nullptr)
        return false;
    fromTm(t, date);
    return true;
}

bool utcNow(NxoDateTime* date)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &t) == nullptr)
        return false;
    fromTm(t, date);
    return true;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1970-01-01 to the first of the month (month 0..11) of year.
std::int64_t daysToMonth(std::int64_t year, std::int64_t month)
{
    // Counting years from March puts the leap day at the end of the year.
    const std::int64_t y = year - (month < 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = (month + 10) % 12;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds since 1970-01-01 00:00:00 of the record read as a calendar time.
double calendarSeconds(const NxoDateTime& d)
{
    const std::int64_t months = static_cast<std::int64_t>(d.month) - 1;
    const std::int64_t year = static_cast<std::int64_t>(d.year) + floorDiv(months, 12);
    const std::int64_t month = months - floorDiv(months, 12) * 12;
    const std::int64_t days = daysToMonth(year, month) + (static_cast<std::int64_t>(d.day) - 1);
    const std::int64_t seconds = static_cast<std::int64_t>(d.hour) * 3600 + static_cast<std::int64_t>(d.minute) * 60
                                 + static_cast<std::int64_t>(d.second);
    return static_cast<double>(days) * 86400.0 + static_cast<double>(seconds);
}

bool inRange(const NxoDateTime& d)
{
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour <= 23 && d.minute >= 0
           && d.minute <= 59 && d.second >= 0 && d.second <= 60 && d.year >= -9999 && d.year <= 9999;
}

} // namespace

void nxoGetLocalDateTime(NxoDateTime* date)
{
    if (date != nullptr && !localNow(date))
        nxoGetUTCDateTime(date);
}

void nxoGetLocalDateTimeStrict(NxoDateTime* date)
{
    if (date != nullptr && !localNow(date))
        date->year = 0;
}

void nxoGetUTCDateTime(NxoDateTime* date)
{
    if (date != nullptr && !utcNow(date))
        date->year = 0;
}

void nxoSetDateTime(NxoDateTime* date, std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                    std::int32_t minute, std::int32_t second)
{
    if (date == nullptr)
        return;
    *date = NxoDateTime{year, month, day, hour, minute, second};
}

int nxoCompareDateTime(const NxoDateTime* a, const NxoDateTime* b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const std::int32_t left[6] = {a->year, a->month, a->day, a->hour, a->minute, a->second};
    const std::int32_t right[6] = {b->year, b->month, b->day, b->hour, b->minute, b->second};
    for (int i = 0; i < 6; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

double nxoDateTimeDiffSeconds(const NxoDateTime* a, const NxoDateTime* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return calendarSeconds(*a) - calendarSeconds(*b);
}

NxoErr nxoFormatDateTime(const NxoDateTime* date, char* destination, std::size_t size)
{
    if (date == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d\n", date->month, date->day,
                                     date->year % 100, date->hour, date->minute, date->second);
    if (length < 0 || static_cast<std::size_t>(length) >= size)
        return nxoErrBadArgument;
    return nxoStrCopy(destination, size, text);
}

NxoErr nxoFormatDateLocale(const NxoDateTime* date, char* destination, std::size_t size)
{
    if (date == nullptr || destination == nullptr || !inRange(*date))
        return nxoErrBadArgument;
    std::tm t{};
    t.tm_year = date->year - 1900;
    t.tm_mon = date->month - 1;
    t.tm_mday = date->day;
    t.tm_hour = date->hour;
    t.tm_min = date->minute;
    t.tm_sec = date->second;
    // The user's locale as the environment names it, whatever the process set.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return nxoErrBadArgument;
    char text[256];
    const std::size_t length = strftime_l(text, sizeof text, "%x", &t, user);
    freelocale(user);
    if (length == 0)
        return nxoErrBadArgument;
    return nxoStrCopy(destination, size, text);
}

int nxoIsLeapYear(std::int32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0;
}
