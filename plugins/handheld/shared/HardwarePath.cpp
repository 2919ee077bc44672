/*
 * Tells whether a hardware path names the prefix's device. It uses an ASCII case-insensitive
 * prefix match, accepted only when the path ends there or a separator sits on either side of the
 * boundary.
 */
#include "HardwarePath.h"

#include <strings.h>

namespace handheld {

bool pathBeginsWith(const std::string& path, const std::string& prefix)
{
    if (path.empty() || prefix.empty() || path.size() < prefix.size())
        return false;
    if (strncasecmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    if (path.size() == prefix.size())
        return true;
    const char next = path[prefix.size()];
    const char last = prefix.back();
    const auto separator = [](char c) { return c == '/' || c == ':' || c == '\\' || c == '#' || c == '.'; };
    // For "sim:usb-2-10" against "sim:usb-2-1", next is '0' and last is '1'; neither is a
    // separator, so the result is false.
    return separator(next) || separator(last);
}

} // namespace handheld
