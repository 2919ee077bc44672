// Internal helpers shared by every source of the engine: engine strings,
// error reporting and the engine's log line.
#pragma once

#include "vireon/vireon_base.h"

#include <string>
#include <string_view>

struct CVUniString {
    std::u16string text;
};

namespace vireon {

// wchar_t holds UTF-32 on this platform.
std::u16string wideToUtf16(std::wstring_view wide);
std::wstring utf16ToWide(std::u16string_view utf16);

// A new engine string; null only when memory runs out.
CVUniStringRef newUniString(std::u16string text);
CVUniStringRef newUniStringFromUtf8(std::string_view utf8);
// The text of an engine string, empty for null.
std::u16string textOf(CVUniStringRef string);
std::string utf8Of(CVUniStringRef string);

// A new engine string as a call's result; null with CV_ERR_OUT_OF_MEMORY set when
// memory runs out.
CVUniStringRef stringResult(std::u16string text, int* error);
CVUniStringRef stringResultFromUtf8(std::string_view utf8, int* error);

inline void setError(int* error, int code)
{
    if (error)
        *error = code;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& message);

// The engine's log (the host's handler, else stderr): one line "<call>: <what>".
void logLine(const char* call, const std::string& what);
// Logs "<what> (error N)" and answers code, so that a caller can `return logFailure(...)`.
int logFailure(const char* call, const std::string& what, int code);

} // namespace vireon
