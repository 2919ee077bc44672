/*
 * Converts between std::string and framework strings, and between numbers and C-locale text.
 */
#include "device/FrameworkText.h"

#include <cvdevice/CVValues.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace CalvoraDevice {
inline namespace Client {

namespace {

locale_t cLocale()
{
    // Created on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string textOf(CVTypeRef string)
{
    if (!string || CVGetTypeID(string) != CVStringGetTypeID())
        return std::string();
    const char* text = CVStringGetCString(string);
    return text ? std::string(text) : std::string();
}

CVStringRef constString(const std::string& text)
{
    return CVConstStringCreateWithCString(text.c_str());
}

std::string fixedText(double value)
{
    char buffer[1024] = {};
    // uselocale changes only the calling thread, and the previous locale comes back right after
    // the write: 0.5 gives "0.500000" even under a comma locale.
    const locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof buffer, "%f", value);
    uselocale(previous);
    return buffer;
}

double decimalValue(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, cLocale());
}

} // namespace Client
} // namespace CalvoraDevice
