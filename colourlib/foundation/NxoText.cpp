/*
 * Implements text helpers over NUL-terminated byte strings: ASCII-only case folding, bounded copy
 * and replace, tokenising, line copying, a plain-text guess, and size and duration texts.
 * nxoSplitTokens reads each token with nxoGetToken twice, once to learn its length and once to
 * copy it into a block from nxoAllocPtr. nxoFreeTokens releases such arrays. The formatting
 * functions share formatOrEmpty, which turns a failed or truncated snprintf into an empty text.
 */
#include "foundation/NxoText.h"

#include "foundation/NxoCLocale.h"
#include "foundation/NxoLineEnds.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoPath.h"

#include <cstdio>
#include <cstring>

namespace {

int foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Bytes are compared as unsigned values after folding. "abc" against "ABD" returns 'c' - 'd', that
// is -1.
int nxoCompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int fa = foldAscii(static_cast<unsigned char>(*a));
        const int fb = foldAscii(static_cast<unsigned char>(*b));
        if (fa != fb)
            return fa - fb;
        if (fa == 0)
            return 0;
    }
}

int nxoCompareNoCaseN(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int fa = foldAscii(static_cast<unsigned char>(a[i]));
        const int fb = foldAscii(static_cast<unsigned char>(b[i]));
        if (fa != fb)
            return fa - fb;
        if (fa == 0)
            return 0; // both texts ended: nothing beyond is read
    }
    return 0;
}

// A null on either side counts as unequal, so the result is 0.
int nxoEqualNoCase(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && nxoCompareNoCase(a, b) == 0;
}

char* nxoToLowerInPlace(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + ('a' - 'A'));
    return text;
}

char* nxoToUpperInPlace(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    return text;
}

NxoErr nxoCopyBounded(const char* text, char* destination, std::size_t size)
{
    if (text == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    // Not fitting is this copy's own code.
    return std::strlen(text) < size ? nxoStrCopy(destination, size, text) : nxoErrNoMemory;
}

char* nxoDuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(nxoAllocPtr(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void nxoReplaceChar(char* text, char from, char to)
{
    if (text == nullptr)
        return;
    for (char* p = text; *p; ++p)
        if (*p == from)
            *p = to;
}

NxoErr nxoReplaceFirst(char* text, std::size_t size, const char* pattern, const char* replacement)
{
    if (text == nullptr || pattern == nullptr)
        return nxoNoErr;
    if (replacement == nullptr)
        return nxoErrBadArgument;
    char* hit = std::strstr(text, pattern);
    // An empty pattern matches at the start for strstr, so the pattern's first byte is tested as
    // well.
    if (hit == nullptr || *pattern == '\0')
        return nxoErrNotFound;
    const std::size_t length = std::strlen(text);
    const std::size_t patternLength = std::strlen(pattern);
    const std::size_t replacementLength = std::strlen(replacement);
    // The pattern occurs in text, so patternLength <= length and the subtraction cannot wrap. The
    // new length must leave room for the NUL.
    if (length - patternLength + replacementLength >= size)
        return nxoErrBadArgument;
    char* rest = hit + patternLength;
    // The tail moves first, NUL included, with memmove because the ranges overlap. Then the
    // replacement fills the gap. For "a-b", "-" and "::", "b" moves one place right and the result
    // is "a::b".
    std::memmove(hit + replacementLength, rest, std::strlen(rest) + 1);
    std::memcpy(hit, replacement, replacementLength);
    return nxoNoErr;
}

std::size_t nxoRemoveChars(const char* set, const char* text, char* destination, std::size_t size)
{
    if (text == nullptr || destination == nullptr || size == 0)
        return 0;
    std::size_t dropped = 0;
    std::size_t written = 0;
    // Only bytes that are scanned are counted as dropped. With set "-", text "a-b-c" and size 3,
    // the result is "ab" and 1 is returned.
    for (const char* p = text; *p && written < size - 1; ++p) {
        if (set != nullptr && std::strchr(set, *p) != nullptr)
            ++dropped;
        else
            destination[written++] = *p;
    }
    destination[written] = '\0';
    return dropped;
}

NxoErr nxoConvertLineEnds(char* destination, std::size_t size, const char* text, const char* lineEnd)
{
    if (destination == nullptr || text == nullptr || size == 0)
        return nxoErrBadArgument;
    const std::size_t endLength = lineEnd == nullptr ? 0 : std::strlen(lineEnd);
    std::size_t written = 0;
    bool fits = true;
    auto put = [&](const char* bytes, std::size_t n) {
        if (n == 0)
            return;
        // The test uses >= so that one byte always stays for the NUL. After the first overflow,
        // every later piece is ignored.
        if (!fits || written + n >= size) {
            fits = false;
            return;
        }
        std::memcpy(destination + written, bytes, n);
        written += n;
    };
    nxoForEachLineEnd(
        text, std::strlen(text), [&](char c) { put(&c, 1); }, [&] { put(lineEnd, endLength); });
    // On overflow the whole output is emptied rather than left partial.
    destination[fits ? written : 0] = '\0';
    return fits ? nxoNoErr : nxoErrBadArgument;
}

std::size_t nxoNextToken(const char* text, char* token, std::size_t size, bool quotes)
{
    std::size_t i = 0;
    std::size_t written = 0;
    if (text != nullptr) {
        while (isBlank(text[i]))
            ++i;
        bool quoted = false;
        // A blank inside quotes does not end the token. With quotes, `  "a b"c d` copies "a bc"
        // and returns 8, the index of the blank before d, which is not consumed.
        for (; text[i] != '\0' && (quoted || !isBlank(text[i])); ++i) {
            if (quotes && text[i] == '"') {
                quoted = !quoted;
                continue;
            }
            if (token != nullptr && written + 1 < size)
                token[written++] = text[i];
        }
    }
    if (token != nullptr && size > 0)
        token[written] = '\0';
    return i;
}

const char* nxoGetToken(const char* text, char* buffer, std::size_t size, std::size_t* needed)
{
    if (needed != nullptr)
        *needed = 0;
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    if (text == nullptr)
        return nullptr;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    if (*p == '\0')
        return nullptr;
    const char* start;
    const char* end;
    const char* after;
    if (*p == '"') {
        start = p + 1;
        // A quoted token keeps its blanks. Without a closing quote, it runs to the end of the
        // text.
        end = std::strchr(start, '"');
        if (end == nullptr)
            end = start + std::strlen(start);
        after = *end == '"' ? end + 1 : end;
        if (end == start)
            return nullptr; // an empty quoted token counts as none
    } else {
        start = p;
        end = p;
        while (*end != '\0' && !isBlank(*end))
            ++end;
        // Exactly one separator is consumed; any further blanks are skipped by the next call.
        after = *end != '\0' ? end + 1 : end;
    }
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (needed != nullptr)
        *needed = length + 1;
    if (buffer != nullptr && size > 0) {
        // Cut to size - 1 bytes, while needed still reports the full length.
        const std::size_t copied = length < size ? length : size - 1;
        std::memcpy(buffer, start, copied);
        buffer[copied] = '\0';
    }
    return after;
}

void nxoFreeTokens(std::size_t count, char** array)
{
    if (array == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i)
        nxoFreePtr(array[i]);
    nxoFreePtr(array);
}

NxoErr nxoSplitTokens(const char* text, std::size_t* count, char*** array)
{
    if (text == nullptr || count == nullptr || array == nullptr)
        return nxoErrBadArgument;
    *count = 0;
    *array = nullptr;
    std::size_t total = 0;
    std::size_t needed = 0;
    // The first pass only counts tokens, with no buffer.
    for (const char* p = nxoGetToken(text, nullptr, 0, &needed); p != nullptr; p = nxoGetToken(p, nullptr, 0, &needed))
        ++total;

    char** tokens = static_cast<char**>(nxoAllocPtr(total * sizeof(char*)));
    if (tokens == nullptr)
        return nxoErrNoMemory;
    std::size_t made = 0;
    const char* p = text;
    while (made < total) {
        // Each token is measured first, so its block is exactly needed bytes. The second call
        // copies it and advances p.
        nxoGetToken(p, nullptr, 0, &needed);
        char* token = static_cast<char*>(nxoAllocPtr(needed));
        if (token == nullptr) {
            // Frees the tokens made so far and the array, so a failure leaves nothing allocated.
            nxoFreeTokens(made, tokens);
            return nxoErrNoMemory;
        }
        p = nxoGetToken(p, token, needed, &needed);
        tokens[made++] = token;
    }
    *count = total;
    *array = tokens;
    return nxoNoErr;
}

std::size_t nxoCopyLine(const char* text, char* destination, std::size_t size)
{
    if (destination == nullptr || size == 0)
        return 0;
    std::size_t copied = 0;
    if (text != nullptr && size >= 2) {
        // Two bytes are reserved for a possible CR and the NUL. "abcdef" with size 4 gives "ab"
        // and returns 2, while "ab\rx" gives "ab\r" and returns 3.
        while (copied < size - 2 && text[copied] != '\0' && text[copied] != '\r') {
            destination[copied] = text[copied];
            ++copied;
        }
        if (text[copied] == '\r') {
            destination[copied] = '\r';
            ++copied;
        }
    }
    destination[copied] = '\0';
    return copied;
}

int nxoLooksLikeText(std::size_t count, const unsigned char* bytes)
{
    if (bytes == nullptr || count == 0)
        return 0;
    const std::size_t n = count < 1000 ? count : 1000;
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        // '{', '|', '}', '~' and bytes of 0x7F and above count against text.
        if ((b >= 0x20 && b <= 0x7A) || b == '\r' || b == '\n' || b == '\t' || b == 0)
            ++textBytes;
    }
    // More than half is needed: 5 text bytes out of 10 give 0.
    return textBytes * 2 > n ? 1 : 0;
}

namespace {

char* formatOrEmpty(char* buffer, std::size_t size, int written)
{
    if (written < 0 || static_cast<std::size_t>(written) >= size)
        buffer[0] = '\0';
    return buffer;
}

} // namespace

char* nxoSizeText(std::uint64_t bytes, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    // The C locale fixes '.' as the decimal separator.
    NxoCLocaleScope cLocale;
    if (bytes < 1024)
        return formatOrEmpty(buffer, size, std::snprintf(buffer, size, "%d B", static_cast<int>(bytes)));
    static const char units[] = {'K', 'M', 'G', 'T'};
    int shifts = 0;
    // Shifts by 10 while at least 1 MiB of the current unit remains, at most to G; the printed
    // value is then divided once more by 1024. So 1536 gives "1.50 K", and 5242880 shifts once to
    // 5120, giving "5.00 M".
    while (bytes > 0xFFFFF && shifts < 3) {
        bytes >>= 10;
        ++shifts;
    }
    return formatOrEmpty(buffer, size,
                         std::snprintf(buffer, size, "%.2f %c", static_cast<double>(bytes) / 1024.0, units[shifts]));
}

char* nxoDurationText(std::uint32_t seconds, char* destination, std::size_t size)
{
    if (destination == nullptr || size == 0)
        return nullptr;
    const unsigned hours = seconds / 3600;
    const unsigned minutes = (seconds / 60) % 60;
    // 3725 seconds give "01:02:05".
    return formatOrEmpty(destination, size,
                         std::snprintf(destination, size, "%02u:%02u:%02u", hours, minutes, seconds % 60));
}
