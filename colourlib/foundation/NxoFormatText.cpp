#include "foundation/NxoFormatText.h"

#include <cstdio>

bool nxoAppendFormatV(std::string& text, const char* format, va_list args)
{
    // The first pass measures, the second writes: each needs its own list.
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    if (needed > 0) {
        const std::size_t old = text.size();
        text.resize(old + std::size_t(needed) + 1);
        std::vsnprintf(&text[old], std::size_t(needed) + 1, format, again);
        text.resize(old + std::size_t(needed));
    }
    va_end(again);
    return needed >= 0;
}
