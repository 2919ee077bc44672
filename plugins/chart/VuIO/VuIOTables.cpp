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
    static const Entry table[] = {{0, 0},  {1, 3},  {2, 1},   {3, 11},   {5, 24},   {6, 16},   {7, 25},   {8, 10},
                                  {9, 27}, {10, 9}, {12, 26}, {100, 35}, {101, 36}, {102, 37}, {103, 38}, {104, 39}};
    for (const Entry& entry : table) {
        if (entry.sdk == sdkError)
            return entry.code;
    }
    return CalvoraDevice::kErrorSdk;
}

bool parseNumber(const char* text, double& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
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
