/*
 * Translates SDK error numbers into response codes and parses decimal arguments strictly.
 */
#include "VuIOTables.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vuio {

CalvoraDevice::Error responseCodeForSdkError(int sdkError)
{
    struct Entry {
        int sdk;
        CalvoraDevice::Error code;
    };
    static const Entry table[] = {
        {0, kCVResponseSuccess},          {1, kCVResponseRefused},         {2, kCVResponseNotConnected},
        {3, kCVResponseNotCalibrated},    {5, kCVResponseDeviceError24},   {6, kCVResponseDeviceError16},
        {7, kCVResponseInvalidValue},     {8, kCVResponseUnsupported},     {9, kCVResponseDeviceError27},
        {10, kCVResponseInvalidArgument}, {12, kCVResponseWrongMode},      {100, kCVResponseNoHead},
        {101, kCVResponseDeviceError36},  {102, kCVResponseDeviceError37}, {103, kCVResponseDeviceError38},
        {104, kCVResponseDeviceError39}};
    // A linear search of the table; numbers without an entry, such as 4 or 11, fall through to
    // kCVResponseSdkError.
    for (const Entry& entry : table) {
        if (entry.sdk == sdkError)
            return entry.code;
    }
    return kCVResponseSdkError;
}

bool parseNumber(const char* text, double& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    // Cleared so that an ERANGE left over from an earlier call is not taken for this one.
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // strtod skips leading blanks; then no digits, an out-of-range value, infinity or NaN all
    // fail, and after trailing blanks nothing may follow: " 3.5\t" gives 3.5, while "3.5x" fails
    // with value unchanged.
    if (end == text || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace vuio
