#include "foundation/NxoString.h"

#include "foundation/NxoCLocale.h"
#include "foundation/NxoLineEnds.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoNumberText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::int32_t stampCounter = 0;

std::int32_t signedFromClamped(const char* text, std::uint32_t negativeLimit, std::uint32_t positiveLimit)
{
    const char* p = nxoSkipBlanks(text);
    if (*p == '-') {
        const std::uint32_t v = nxoParseUnsignedClamped(p + 1);
        return v <= negativeLimit ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : 0;
    }
    const std::uint32_t v = nxoParseUnsignedClamped(p);
    return v <= positiveLimit ? static_cast<std::int32_t>(v) : 0;
}

} // namespace

std::int32_t NxoString::nextStamp()
{
    return stampCounter++;
}

void NxoString::freeHeap()
{
    if (text_ != inline_)
        nxoFreePtr(text_);
    text_ = inline_;
}

void NxoString::assignBytes(const char* bytes, std::size_t length)
{
    char* target = inline_;
    if (length >= inlineSize) {
        target = static_cast<char*>(nxoAllocPtr(length + 1));
        if (target == nullptr || length > UINT32_MAX) {
            nxoFreePtr(target);
            nxoLastError = nxoErrNoMemory;
            target = inline_;
            length = 0;
        }
    }
    if (length > 0)
        std::memmove(target, bytes, length);
    target[length] = '\0';
    freeHeap();
    text_ = target;
    length_ = static_cast<std::uint32_t>(length);
}

NxoString::NxoString()
    : text_(inline_)
    , inline_{}
    , length_(0)
    , stamp_(nextStamp())
{
}

NxoString::NxoString(const NxoString& other)
    : text_(inline_)
    , inline_{}
    , length_(0)
    , stamp_(other.stamp_)
{
    assignBytes(other.text_, other.length_);
}

NxoString::NxoString(const char* text)
    : text_(inline_)
    , inline_{}
    , length_(0)
    , stamp_(nextStamp())
{
    if (text != nullptr)
        assignBytes(text, std::strlen(text));
}

NxoString::NxoString(char character)
    : text_(inline_)
    , inline_{}
    , length_(0)
    , stamp_(nextStamp())
{
    assignBytes(&character, character == '\0' ? 0 : 1);
}

NxoString::NxoString(std::int32_t value)
    : NxoString()
{
    char scratch[25];
    char* end = scratch + sizeof scratch - 1;
    *end = '\0';
    const char* first = nxoSignedToDecimal(value, end);
    assignBytes(first, static_cast<std::size_t>(end - first));
}

NxoString::NxoString(std::uint32_t value)
    : NxoString()
{
    char scratch[25];
    char* end = scratch + sizeof scratch - 1;
    *end = '\0';
    const char* first = nxoUnsignedToDecimal(value, end);
    assignBytes(first, static_cast<std::size_t>(end - first));
}

NxoString::NxoString(std::int16_t value)
    : NxoString(static_cast<std::int32_t>(value))
{
}

NxoString::NxoString(std::uint16_t value)
    : NxoString(static_cast<std::uint32_t>(value))
{
}

NxoString::NxoString(double value, int decimals, char decimalPoint)
    : NxoString()
{
    std::string out;
    if (std::isnan(value)) {
        assignBytes("nan", 3);
        return;
    }
    if (value < 0) {
        out += '-';
        value = -value;
    }
    if (std::isinf(value)) {
        out += "inf";
        assignBytes(out.data(), out.size());
        return;
    }
    decimals = decimals < 0 ? 0 : (decimals > 290 ? 290 : decimals);
    int exponent = 0;
    if (value > 0) {
        const int e10 = static_cast<int>(std::floor(std::log10(value)));
        if (e10 > 15) {
            value /= std::pow(10.0, e10);
            exponent = e10;
        }
    }
    // Round half up at the last decimal.
    for (int i = 0; i < decimals; ++i)
        value *= 10.0;
    value += 0.5;
    for (int i = 0; i < decimals; ++i)
        value /= 10.0;
    if (value < 1.0)
        out += '0';
    int integerDigits = 0;
    while (value >= 1.0) {
        value /= 10.0;
        ++integerDigits;
    }
    auto emitDigit = [&] {
        value *= 10.0;
        int digit = static_cast<int>(value);
        digit = digit > 9 ? 9 : digit;
        value -= digit;
        out += static_cast<char>('0' + digit);
    };
    for (int i = 0; i < integerDigits; ++i)
        emitDigit();
    if (decimals > 0) {
        out += decimalPoint;
        for (int i = 0; i < decimals; ++i)
            emitDigit();
    }
    if (out[0] == '-' && out.find_first_not_of(std::string("-0") + decimalPoint) == std::string::npos)
        out.erase(0, 1);
    if (exponent != 0)
        out += "E+" + std::to_string(exponent);
    assignBytes(out.data(), out.size());
}

NxoString::~NxoString()
{
    freeHeap();
}

NxoString& NxoString::operator=(const NxoString& other)
{
    if (this != &other) {
        assignBytes(other.text_, other.length_);
        stamp_ = other.stamp_;
    }
    return *this;
}

bool NxoString::operator==(const NxoString& other) const
{
    return length_ == other.length_ && std::memcmp(text_, other.text_, length_) == 0;
}

bool NxoString::operator!=(const NxoString& other) const
{
    if (length_ != other.length_)
        return true;
    if (stamp_ == other.stamp_)
        return false;
    return std::memcmp(text_, other.text_, length_) != 0;
}

bool NxoString::operator<(const NxoString& other) const
{
    return std::strcmp(text_, other.text_) < 0;
}

NxoString& NxoString::append(const NxoString& other)
{
    if (other.length_ == 0)
        return *this;
    std::string joined(text_, length_);
    joined.append(other.text_, other.length_);
    assignBytes(joined.data(), joined.size());
    stamp_ = nextStamp();
    return *this;
}

NxoString NxoString::operator+(const NxoString& other) const
{
    if (other.length_ == 0)
        return *this;
    if (length_ == 0)
        return other;
    NxoString joined(*this);
    joined.append(other);
    return joined;
}

NxoString NxoString::mid(int position, int count) const
{
    NxoString part;
    if (position < 0 || static_cast<std::uint32_t>(position) >= length_)
        return part;
    const std::uint32_t left = length_ - static_cast<std::uint32_t>(position);
    const std::uint32_t n =
        (count <= 0 || static_cast<std::uint32_t>(count) > left) ? left : static_cast<std::uint32_t>(count);
    part.assignBytes(text_ + position, n);
    return part;
}

NxoString& NxoString::replace(const NxoString& pattern, const NxoString& replacement)
{
    if (pattern.length_ > 0 && length_ > 0) {
        std::string out;
        const char* p = text_;
        const char* end = text_ + length_;
        while (p < end) {
            const char* hit = std::strstr(p, pattern.text_);
            if (hit == nullptr) {
                out.append(p, end);
                break;
            }
            out.append(p, hit);
            out.append(replacement.text_, replacement.length_);
            p = hit + pattern.length_;
        }
        assignBytes(out.data(), out.size());
    }
    stamp_ = nextStamp();
    return *this;
}

NxoString NxoString::convertLineEnds(const char* lineEnd) const
{
    std::string out;
    const std::string end = lineEnd == nullptr ? std::string() : std::string(lineEnd);
    nxoForEachLineEnd(
        text_, length_, [&](char c) { out += c; }, [&] { out += end; });
    NxoString converted;
    converted.assignBytes(out.data(), out.size());
    return converted;
}

NxoString NxoString::toUpper() const
{
    NxoString copy(text_);
    for (char* p = copy.text_; *p; ++p)
        *p = static_cast<char>(toupper_l(static_cast<unsigned char>(*p), nxoCLocale()));
    return copy;
}

NxoString NxoString::toLower() const
{
    NxoString copy(text_);
    for (char* p = copy.text_; *p; ++p)
        *p = static_cast<char>(tolower_l(static_cast<unsigned char>(*p), nxoCLocale()));
    return copy;
}

int NxoString::findChar(char character, int from) const
{
    if (length_ == 0)
        return -1;
    std::uint32_t i = from < 0 ? 0 : static_cast<std::uint32_t>(from);
    for (; i < length_; ++i)
        if (text_[i] == character)
            return static_cast<int>(i);
    return -1;
}

int NxoString::findLastChar(char character, int upTo) const
{
    if (length_ == 0)
        return -1;
    int i = (upTo < 0 || static_cast<std::uint32_t>(upTo) >= length_) ? static_cast<int>(length_ - 1) : upTo;
    for (; i >= 0; --i)
        if (text_[i] == character)
            return i;
    return -1;
}

int NxoString::find(const NxoString& pattern, int from) const
{
    if (pattern.length_ == 0)
        return from;
    if (from < 0 || static_cast<std::uint32_t>(from) >= length_)
        return -1;
    const char* hit = std::strstr(text_ + from, pattern.text_);
    return hit == nullptr ? -1 : static_cast<int>(hit - text_);
}

int NxoString::fieldCount(char delimiter) const
{
    if (length_ == 0)
        return 0;
    int count = 1;
    for (std::uint32_t i = 0; i < length_; ++i)
        if (text_[i] == delimiter)
            ++count;
    return count;
}

NxoString NxoString::fieldRange(int first, int last, char delimiter) const
{
    NxoString part;
    if (first < 0 || last < first || last >= fieldCount(delimiter))
        return part;
    std::uint32_t start = 0;
    int field = 0;
    std::uint32_t i = 0;
    for (; i < length_; ++i) {
        if (text_[i] != delimiter)
            continue;
        ++field;
        if (field == first)
            start = i + 1;
        if (field == last + 1)
            break;
    }
    part.assignBytes(text_ + start, i - start);
    return part;
}

NxoString NxoString::field(int index, char delimiter) const
{
    return fieldRange(index, index, delimiter);
}

NxoString NxoString::fieldsUpTo(int index, char delimiter) const
{
    return fieldRange(0, index, delimiter);
}

NxoString NxoString::fieldsFrom(int index, char delimiter) const
{
    return fieldRange(index, fieldCount(delimiter) - 1, delimiter);
}

std::int16_t NxoString::toShort() const
{
    return static_cast<std::int16_t>(signedFromClamped(text_, 32768u, 32767u));
}

std::uint16_t NxoString::toUShort() const
{
    const std::uint32_t v = nxoParseUnsignedClamped(text_);
    return v < 65536u ? static_cast<std::uint16_t>(v) : 0;
}

std::int32_t NxoString::toInt() const
{
    return signedFromClamped(text_, 2147483648u, 2147483647u);
}

std::int32_t NxoString::toLong() const
{
    return toInt();
}

std::uint32_t NxoString::toUInt() const
{
    return nxoParseUnsignedClamped(text_);
}

std::uint32_t NxoString::toULong() const
{
    return toUInt();
}

double NxoString::toDouble() const
{
    locale_t c = nxoCLocale();
    return c == nullptr ? std::strtod(text_, nullptr) : strtod_l(text_, nullptr, c);
}
