// printf-style formatting into a growing string, with no fixed buffer.
#pragma once

#include <cstdarg>
#include <string>

// Appends the formatted text to text (in the current locale); false, with
// text unchanged, when the format cannot be rendered. args is left used.
bool nxoAppendFormatV(std::string& text, const char* format, va_list args);
