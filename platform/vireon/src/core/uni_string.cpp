// Engine strings: UTF-16 text behind an opaque handle.
#include "core/engine_support.h"

#include <algorithm>
#include <new>

using vireon::newUniString;

extern "C" {

CVUniStringRef CVUniStringCreate(const char16_t* text)
{
    // Null text gives a null handle, the same result as running out of memory. The text is read up
    // to its first zero unit.
    return text ? newUniString(std::u16string(text)) : nullptr;
}

CVUniStringRef CVUniStringCreateWithLength(const char16_t* text, int length)
{
    if (!text || length < 0)
        return nullptr;
    // length counts UTF-16 units, so zero units inside the text are kept.
    return newUniString(std::u16string(text, static_cast<size_t>(length)));
}

CVUniStringRef CVUniStringCreateFromWide(const wchar_t* text)
{
    return text ? newUniString(vireon::wideToUtf16(text)) : nullptr;
}

CVUniStringRef CVUniStringCopy(CVUniStringRef string)
{
    return string ? newUniString(string->text) : nullptr;
}

int CVUniStringGetLength(CVUniStringRef string)
{
    // The length is in UTF-16 units, so a character outside the Basic Multilingual Plane counts as
    // two.
    return string ? static_cast<int>(string->text.size()) : 0;
}

char16_t* CVUniStringCopyCStringData(CVUniStringRef string)
{
    if (!string)
        return nullptr;
    // One extra unit is allocated for the terminator. This new[] is matched by
    // CVUniCStringRelease.
    char16_t* copy = new (std::nothrow) char16_t[string->text.size() + 1];
    if (!copy)
        return nullptr;
    std::copy(string->text.begin(), string->text.end(), copy);
    copy[string->text.size()] = u'\0';
    return copy;
}

void CVUniCStringRelease(char16_t* data)
{
    delete[] data;
}

wchar_t* CVUniStringToWide(CVUniStringRef string)
{
    if (!string)
        return nullptr;
    // The text is converted into a temporary first, then copied into a zero-terminated array that
    // the caller frees with CVWideCStringRelease.
    const std::wstring wide = vireon::utf16ToWide(string->text);
    wchar_t* copy = new (std::nothrow) wchar_t[wide.size() + 1];
    if (!copy)
        return nullptr;
    std::copy(wide.begin(), wide.end(), copy);
    copy[wide.size()] = L'\0';
    return copy;
}

void CVWideCStringRelease(wchar_t* data)
{
    delete[] data;
}

void CVUniStringRelease(CVUniStringRef string)
{
    delete string;
}

} // extern "C"
