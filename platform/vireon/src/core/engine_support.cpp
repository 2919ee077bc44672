/*
 * Holds the engine's string and file helpers: conversion between wide text and UTF-16, engine
 * strings made with nothrow new so that running out of memory gives null instead of throwing, and
 * reading a whole file through POSIX calls. stringResult and stringResultFromUtf8 wrap
 * newUniString, and they set an error only when it answers null.
 */
#include "core/engine_support.h"

#include "base/utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace vireon {

std::u16string wideToUtf16(std::wstring_view wide)
{
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        hbase::appendUtf16(out, static_cast<char32_t>(c));
    return out;
}

std::wstring utf16ToWide(std::u16string_view utf16)
{
    std::wstring out;
    out.reserve(utf16.size());
    // The loop has no increment of its own because nextCodePoint advances i itself.
    for (size_t i = 0; i < utf16.size();)
        out.push_back(static_cast<wchar_t>(hbase::nextCodePoint(utf16, i)));
    return out;
}

CVUniStringRef newUniString(std::u16string text)
{
    return new (std::nothrow) CVUniString{std::move(text)};
}

CVUniStringRef newUniStringFromUtf8(std::string_view utf8)
{
    return newUniString(hbase::utf8ToUtf16(utf8));
}

std::u16string textOf(CVUniStringRef string)
{
    return string ? string->text : std::u16string();
}

std::string utf8Of(CVUniStringRef string)
{
    return string ? hbase::utf16ToUtf8(string->text) : std::string();
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& message)
{
    // O_CLOEXEC keeps the descriptor from passing into a program started by exec while the file is
    // open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // bytes is cleared only after the open succeeds, so a file that cannot be opened leaves the
    // caller's buffer as it was. A read failure leaves in it whatever had been read so far.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried and is not reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            message = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

CVUniStringRef stringResult(std::u16string text, int* error)
{
    CVUniStringRef result = newUniString(std::move(text));
    if (!result)
        setError(error, CV_ERR_OUT_OF_MEMORY);
    return result;
}

CVUniStringRef stringResultFromUtf8(std::string_view utf8, int* error)
{
    return stringResult(hbase::utf8ToUtf16(utf8), error);
}

} // namespace vireon
