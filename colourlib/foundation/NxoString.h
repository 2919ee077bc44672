// The colour library's small string class. Texts shorter than 20 bytes live
// inline; longer ones in a heap block owned by the string. A serial stamp
// lets != answer without comparing bytes: copies share the stamp, every text
// made anew takes a fresh one. When a heap block cannot be had the string is
// empty and nxoLastError is 21002.
#pragma once

#include <cstddef>
#include <cstdint>

class NxoString {
public:
    static constexpr std::size_t inlineSize = 20;

    NxoString();
    NxoString(const NxoString& other);
    NxoString(const char* text);
    explicit NxoString(char character);
    explicit NxoString(std::int32_t value);
    explicit NxoString(std::uint32_t value);
    explicit NxoString(std::int16_t value);
    explicit NxoString(std::uint16_t value);
    // A double with a fixed number of decimals (0..290) and the given
    // decimal-point character; magnitudes of 1e16 and more get "E+nn".
    NxoString(double value, int decimals, char decimalPoint);
    ~NxoString();

    NxoString& operator=(const NxoString& other);

    bool operator==(const NxoString& other) const;
    bool operator!=(const NxoString& other) const;
    bool operator<(const NxoString& other) const;

    NxoString& append(const NxoString& other);
    NxoString operator+(const NxoString& other) const;
    NxoString mid(int position, int count) const;
    NxoString& replace(const NxoString& pattern, const NxoString& replacement);
    NxoString convertLineEnds(const char* lineEnd) const;
    NxoString toUpper() const;
    NxoString toLower() const;

    int findChar(char character, int from) const;
    int findLastChar(char character, int upTo) const;
    int find(const NxoString& pattern, int from) const;
    int fieldCount(char delimiter) const;
    NxoString field(int index, char delimiter) const;
    NxoString fieldsUpTo(int index, char delimiter) const;
    NxoString fieldsFrom(int index, char delimiter) const;

    std::int16_t toShort() const;
    std::uint16_t toUShort() const;
    std::int32_t toInt() const;
    std::int32_t toLong() const;
    std::uint32_t toUInt() const;
    std::uint32_t toULong() const;
    // Text to double in the "C" locale; 0 when nothing converts.
    double toDouble() const;

    std::uint32_t length() const { return length_; }
    const char* c_str() const { return text_; }
    std::int32_t stamp() const { return stamp_; }
    bool isInline() const { return text_ == inline_; }

private:
    void assignBytes(const char* bytes, std::size_t length);
    void freeHeap();
    static std::int32_t nextStamp();
    // Blocks start and end of field 'first'..'last' (inclusive).
    NxoString fieldRange(int first, int last, char delimiter) const;

    char* text_;
    char inline_[inlineSize];
    std::uint32_t length_;
    std::int32_t stamp_;
};
