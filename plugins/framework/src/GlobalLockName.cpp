#include "CalvoraDevice/GlobalLockName.h"

#include <cstdint>
#include <cstdio>

namespace CalvoraDevice {

namespace {

// Well below NAME_MAX (255) so that a suffix of our own still fits.
constexpr std::size_t kMaxFileNameLength = 200;
constexpr std::size_t kKeptHeadLength = 180;

bool keepsItsByte(unsigned char c)
{
    // Explicit ranges: the process locale must not widen the set.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#'
           || c == '-';
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

std::string globalLockName(const std::string& name)
{
    std::string sanitised = name;
    int hashesSeen = 0;
    for (std::size_t i = 0; i < sanitised.size(); ++i) {
        char& c = sanitised[i];
        if (c == '\\') {
            c = '_';
            continue;
        }
        if (c == '#' && ++hashesSeen == 3) {
            sanitised.resize(i - 1);
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return "Global\\" + sanitised;
}

std::string lockFileNameFor(const std::string& lockName)
{
    std::string escaped;
    for (unsigned char c : lockName) {
        if (keepsItsByte(c)) {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    if (escaped.size() > kMaxFileNameLength) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(fnv1a(lockName)));
        escaped.resize(kKeptHeadLength);
        escaped += suffix;
    }
    return escaped + ".lock";
}

} // namespace CalvoraDevice
