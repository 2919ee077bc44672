/*
 * Parses and formats numbers by hand over character ranges, except for the scanf and printf calls,
 * which run while an NxoCLocaleScope is alive. A Range marks the text between two pointers, and
 * each public parser wraps its NUL-terminated text in one. The private parsers trim blanks and
 * build on one another: parseInt on parseUnsigned, parseDecimal on parseInt and parseFraction, and
 * nxoParseReal on parseDecimal and parseInt. The text writers produce digits least significant
 * first, either into a scratch buffer that is copied out reversed or backwards from an end
 * pointer.
 */
#include "foundation/NxoNumberText.h"

#include "foundation/NxoCLocale.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text range [begin, end) with the blanks at both ends trimmed off.
struct Range {
    const char* begin;
    const char* end;

    // Only the four isBlank characters are trimmed; a range of blanks alone becomes empty.
    Range trimmed() const
    {
        Range r = *this;
        while (r.begin < r.end && isBlank(*r.begin))
            ++r.begin;
        while (r.end > r.begin && isBlank(r.end[-1]))
            --r.end;
        return r;
    }
    bool empty() const { return begin == end; }
    // Finds only the first occurrence, and returns null when c is absent.
    const char* find(char c) const
    {
        for (const char* p = begin; p < end; ++p)
            if (*p == c)
                return p;
        return nullptr;
    }
};

Range wholeText(const char* text)
{
    return {text, text + std::strlen(text)};
}

// An empty range passes only with allowEmpty, and then yields 0. Multiplication in uint32 wraps,
// so "4294967296" reads as 0.
bool parseUnsigned(Range text, std::uint32_t* value, bool allowEmpty)
{
    const Range r = text.trimmed();
    if (r.empty() && !allowEmpty)
        return false;
    std::uint32_t v = 0;
    for (const char* p = r.begin; p < r.end; ++p) {
        if (!isDigit(*p))
            return false;
        v = v * 10u + static_cast<std::uint32_t>(*p - '0');
    }
    *value = v;
    return true;
}

bool parseInt(Range text, std::int32_t* value, bool allowEmpty)
{
    Range r = text.trimmed();
    // A lone sign counts as empty, so with allowEmpty false "+" and "-" fail.
    if (!allowEmpty && (r.empty() || (r.end - r.begin == 1 && (*r.begin == '+' || *r.begin == '-'))))
        return false;
    bool negative = false;
    if (!r.empty() && (*r.begin == '+' || *r.begin == '-')) {
        negative = *r.begin == '-';
        ++r.begin;
    }
    std::uint32_t magnitude = 0;
    if (!parseUnsigned(r, &magnitude, true) || (r.empty() && !allowEmpty))
        return false;
    // Negation is done in uint32 and the bits are reinterpreted by memcpy. "-2147483648" therefore
    // gives INT32_MIN without signed overflow, and larger magnitudes wrap.
    const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    std::int32_t v;
    std::memcpy(&v, &bits, sizeof v);
    *value = v;
    return true;
}

bool parseFraction(Range digits, double* value, bool allowEmpty)
{
    const Range r = digits.trimmed();
    if (r.empty() && !allowEmpty)
        return false;
    double v = 0.0;
    // Each digit weighs a tenth of the previous one: "25" gives 2 × 0.1 + 5 × 0.01 = 0.25.
    double weight = 0.1;
    for (const char* p = r.begin; p < r.end; ++p) {
        if (!isDigit(*p))
            return false;
        v += (*p - '0') * weight;
        weight /= 10.0;
    }
    *value = v;
    return true;
}

// True when the signed digits of text (blanks around) fit an int32 unwrapped:
// an integer part that wraps would be read as another number.
bool fitsInt32(Range text)
{
    Range r = text.trimmed();
    bool negative = false;
    if (!r.empty() && (*r.begin == '+' || *r.begin == '-')) {
        negative = *r.begin == '-';
        ++r.begin;
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    // The loop stops at the first non-digit and leaves rejection of other characters to the parser
    // that follows. The limit admits 2147483648 only after a '-'.
    for (const char* p = r.begin; p < r.end && isDigit(*p); ++p) {
        magnitude = magnitude * 10u + static_cast<std::uint64_t>(*p - '0');
        if (magnitude > limit)
            return false;
    }
    return true;
}

bool parseDecimal(Range text, double* value)
{
    const Range r = text.trimmed();
    // A bare "." fails, but "-.5" passes: its integer part "-" parses as 0 under allowEmpty.
    if (r.empty() || (r.end - r.begin == 1 && *r.begin == '.'))
        return false;
    const char* point = r.find('.');
    if (!fitsInt32({r.begin, point ? point : r.end}))
        return false;
    std::int32_t whole = 0;
    if (point == nullptr) {
        if (!parseInt(r, &whole, false))
            return false;
        *value = whole;
        return true;
    }
    double fraction = 0.0;
    if (!parseInt({r.begin, point}, &whole, true) || !parseFraction({point + 1, r.end}, &fraction, true))
        return false;
    *value = *r.begin == '-' ? whole - fraction : whole + fraction;
    return true;
}

int radixDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 exceeds every radix up to 36, so any other character fails the digit check, a trailing
    // blank included.
    return 99;
}

bool parseRadixDigits(Range text, int radix, std::uint32_t* value)
{
    const char* p = text.begin;
    while (p < text.end && isBlank(*p))
        ++p;
    std::uint32_t v = 0;
    // Trailing blanks are not skipped, unlike leading ones.
    for (; p < text.end; ++p) {
        const int digit = radixDigit(*p);
        if (digit >= radix)
            return false;
        v = v * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digit);
    }
    *value = v;
    return true;
}

} // namespace

// Skips blanks at the start only; a null text stays null.
const char* nxoSkipBlanks(const char* text)
{
    if (text == nullptr)
        return nullptr;
    while (isBlank(*text))
        ++text;
    return text;
}

// A null text or value fails without writing anything.
int nxoParseUnsigned(const char* text, std::uint32_t* value, bool allowEmpty)
{
    return text != nullptr && value != nullptr && parseUnsigned(wholeText(text), value, allowEmpty);
}

int nxoParseInt(const char* text, std::int32_t* value, bool allowEmpty)
{
    return text != nullptr && value != nullptr && parseInt(wholeText(text), value, allowEmpty);
}

int nxoParseFraction(const char* digits, double* value, bool allowEmpty)
{
    return digits != nullptr && value != nullptr && parseFraction(wholeText(digits), value, allowEmpty);
}

int nxoParseDecimal(const char* text, double* value)
{
    return text != nullptr && value != nullptr && parseDecimal(wholeText(text), value);
}

int nxoParseReal(const char* text, double* value)
{
    if (text == nullptr || value == nullptr)
        return 0;
    const Range r = wholeText(text);
    const char* e = r.begin;
    // The text is split at its first 'e' or 'E'. "1.5e3" gives mantissa 1.5 and exponent 3, hence
    // 1500. An empty exponent, as in "2e", fails.
    while (e < r.end && *e != 'e' && *e != 'E')
        ++e;
    if (e == r.end)
        return parseDecimal(r, value);
    double mantissa = 0.0;
    std::int32_t exponent = 0;
    if (!parseDecimal({r.begin, e}, &mantissa) || !parseInt({e + 1, r.end}, &exponent, false))
        return 0;
    *value = mantissa * std::pow(10.0, exponent);
    return 1;
}

int nxoParseRadixDigits(const char* text, int radix, std::uint32_t* value)
{
    if (text == nullptr || value == nullptr || radix < 2 || radix > 36)
        return 0;
    return parseRadixDigits(wholeText(text), radix, value);
}

int nxoParseRadixNumber(const char* text, std::uint32_t* value)
{
    if (text == nullptr || value == nullptr)
        return 0;
    const Range r = wholeText(text);
    const char* hash = r.find('#');
    std::int32_t radix = 0;
    // "16#ff" gives base 16 from the text before '#' and then 255 from the digits after it. A base
    // outside 2..36, or a text without '#', fails.
    if (hash == nullptr || !parseInt({r.begin, hash}, &radix, false) || radix < 2 || radix > 36)
        return 0;
    return parseRadixDigits({hash + 1, r.end}, radix, value);
}

std::uint32_t nxoParseUnsignedClamped(const char* text)
{
    if (text == nullptr)
        return 0;
    // Unlike the strict parsers, only blanks and TABs are skipped, "-" gives 0, and characters
    // after the digits are ignored.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    if (!isDigit(*text))
        return 0;
    std::uint64_t v = 0;
    for (; isDigit(*text); ++text) {
        v = v * 10u + static_cast<std::uint64_t>(*text - '0');
        // The check runs in 64 bits after every digit, so it fires before any wrap.
        if (v > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<std::uint32_t>(v);
}

namespace {

char* magnitudeToText(std::uint64_t magnitude, bool negative, char* buffer, std::size_t size, int radix)
{
    if (buffer == nullptr || radix < 2 || radix > 36)
        return nullptr;
    // nxoIntTextSize holds 66 characters, enough for the 64 binary digits of the widest value.
    char digits[nxoIntTextSize];
    std::size_t n = 0;
    do {
        // Digits come out least significant first and are reversed when copied into buffer.
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    // needed counts the digits, the optional '-' and the NUL. buffer is left untouched when size
    // is smaller.
    const std::size_t needed = n + (negative ? 1 : 0) + 1;
    if (needed > size)
        return nullptr;
    std::size_t w = 0;
    if (negative)
        buffer[w++] = '-';
    while (n > 0)
        buffer[w++] = digits[--n];
    buffer[w] = '\0';
    return buffer;
}

} // namespace

char* nxoIntToText(std::int32_t value, char* buffer, std::size_t size, int radix)
{
    // The magnitude is taken in 64 bits so that INT32_MIN negates without overflow. Outside radix
    // 10 the value is shown as its uint32 bits, so -1 in radix 16 gives "ffffffff".
    if (radix == 10 && value < 0)
        return magnitudeToText(0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), true, buffer, size,
                               radix);
    return magnitudeToText(static_cast<std::uint32_t>(value), false, buffer, size, radix);
}

char* nxoLongToText(std::int64_t value, char* buffer, std::size_t size, int radix)
{
    if (radix == 10 && value < 0)
        return magnitudeToText(0u - static_cast<std::uint64_t>(value), true, buffer, size, radix);
    return magnitudeToText(static_cast<std::uint64_t>(value), false, buffer, size, radix);
}

char* nxoUnsignedToText(std::uint32_t value, char* buffer, std::size_t size, int radix)
{
    return magnitudeToText(value, false, buffer, size, radix);
}

char* nxoUnsignedToDecimal(std::uint64_t value, char* end)
{
    char* p = end;
    // The do loop writes at least one digit, so 0 gives "0".
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

char* nxoSignedToDecimal(std::int64_t value, char* end)
{
    if (value >= 0)
        return nxoUnsignedToDecimal(static_cast<std::uint64_t>(value), end);
    // The magnitude is negated in unsigned arithmetic, so INT64_MIN gives 9223372036854775808, and
    // the '-' goes before it.
    char* p = nxoUnsignedToDecimal(0u - static_cast<std::uint64_t>(value), end);
    *--p = '-';
    return p;
}

namespace {

// True when format holds exactly one conversion among `conversions`, with
// only flags, width and precision before it (no length modifier, no '*').
bool hasOneConversion(const char* format, const char* conversions)
{
    int found = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // "%%" is a literal percent sign and is not counted.
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (isDigit(*p))
            ++p;
        if (*p == '.') {
            ++p;
            while (isDigit(*p))
                ++p;
        }
        // Anything but a listed conversion letter after the flags, width and precision fails. For
        // example, "%lf" stops at 'l' and "%*f" stops at '*'.
        if (*p == '\0' || std::strchr(conversions, *p) == nullptr)
            return false;
        ++found;
    }
    return found == 1;
}

const char floatConversions[] = "feEgGaAF";

template <typename Value, typename Store>
NxoErr readNumbers(const char* text, const std::string& format, std::size_t count, Store store)
{
    NxoCLocaleScope cLocale;
    const char* p = text;
    for (std::size_t i = 0; i < count; ++i) {
        Value v{};
        int consumed = 0;
        // The "%n" appended to the format stores how many characters this call consumed, without
        // adding to sscanf's count. A result of 1 means the number converted, and p then moves
        // past it to the next number.
        if (std::sscanf(p, format.c_str(), &v, &consumed) != 1 || consumed <= 0)
            return nxoErrBadArgument;
        store(i, v);
        p += consumed;
    }
    return nxoNoErr;
}

} // namespace

NxoErr nxoReadFloats(const char* text, const char* format, std::size_t count, double* values)
{
    if (text == nullptr || (values == nullptr && count > 0))
        return nxoErrBadArgument;
    if (format == nullptr)
        format = "%f";
    // Exactly one float conversion is required, because readNumbers passes a single float pointer
    // before the %n count.
    if (std::strlen(format) > 61 || !hasOneConversion(format, floatConversions))
        return nxoErrBadArgument;
    // Values are read as float, which is what conversions without a length modifier expect, and
    // each is widened into the double array.
    return readNumbers<float>(text, std::string(format) + "%n", count,
                              [values](std::size_t i, float v) { values[i] = v; });
}

NxoErr nxoReadFloatsDefault(const char* text, std::size_t count, double* values)
{
    return nxoReadFloats(text, nullptr, count, values);
}

NxoErr nxoReadBytes(const char* text, std::size_t count, unsigned char* bytes)
{
    if (text == nullptr || (bytes == nullptr && count > 0))
        return nxoErrBadArgument;
    // Each int keeps only its low 8 bits, so 300 becomes 44.
    return readNumbers<int>(text, "%d%n", count,
                            [bytes](std::size_t i, int v) { bytes[i] = static_cast<unsigned char>(v); });
}

std::size_t nxoFormatNumbers(std::size_t count, const double* values, const char* format, char* destination,
                             std::size_t size)
{
    if (destination == nullptr || size == 0)
        return 0;
    // Emptied first, so every later failure leaves an empty text.
    destination[0] = '\0';
    if (format == nullptr)
        format = "%7.2f";
    if ((values == nullptr && count > 0) || !hasOneConversion(format, floatConversions))
        return 0;
    // Any 'f' in the format sets fixed. Under it, a value beyond 1000000 in magnitude is written
    // with "%.2e", so 2500000 gives "2.50e+06".
    const bool fixed = std::strchr(format, 'f') != nullptr;
    NxoCLocaleScope cLocale;
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* f = fixed && std::fabs(values[i]) > 1000000.0 ? "%.2e" : format;
        const int n = std::snprintf(destination + written, size - written, f, values[i]);
        // snprintf returns the length it wanted. A value at or above the room left means the text
        // was cut, and the whole output is discarded.
        if (n < 0 || static_cast<std::size_t>(n) >= size - written) {
            destination[0] = '\0';
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    // The result is the count of values, not of characters.
    return count;
}
