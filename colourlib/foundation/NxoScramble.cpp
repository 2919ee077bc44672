#include "foundation/NxoScramble.h"

#include <cstring>

namespace {

// Constants of the stored data: changing them makes existing files unreadable.
constexpr std::int16_t startKey = 0x2B5D;
constexpr int increment = 0x59;

constexpr char highBase = 'A';
constexpr char lowBase = 'K';

std::int16_t scrambleKey = startKey;
std::int16_t descrambleKey = startKey;
std::int16_t chainScrambleKey = startKey;
std::int16_t chainDescrambleKey = startKey;

std::int16_t advance(std::int16_t key, int plain)
{
    return static_cast<std::int16_t>((key + plain + increment) % 256);
}

unsigned char add(unsigned char byte, int key)
{
    return static_cast<unsigned char>((byte + key) & 0xFF);
}

void simple(std::int16_t* key, const unsigned char* source, unsigned char* destination, std::size_t count, int sign)
{
    if (source == nullptr || destination == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        *key = advance(*key, 0);
        destination[i] = add(source[i], sign * *key);
    }
}

void chained(std::int16_t* key, const unsigned char* source, unsigned char* destination, std::size_t count,
             bool scramble)
{
    if (source == nullptr || destination == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char in = source[i];
        const unsigned char out = add(in, scramble ? *key : -*key);
        destination[i] = out;
        *key = advance(*key, static_cast<std::int8_t>(scramble ? in : out));
    }
}

} // namespace

void nxoScrambleReset()
{
    scrambleKey = startKey;
}

void nxoScrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count)
{
    simple(&scrambleKey, source, destination, count, 1);
}

void nxoDescrambleReset()
{
    descrambleKey = startKey;
}

void nxoDescrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count)
{
    simple(&descrambleKey, source, destination, count, -1);
}

void nxoChainScrambleReset()
{
    chainScrambleKey = startKey;
}

void nxoChainScrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count)
{
    chained(&chainScrambleKey, source, destination, count, true);
}

void nxoChainDescrambleReset()
{
    chainDescrambleKey = startKey;
}

void nxoChainDescrambleBuffer(const unsigned char* source, unsigned char* destination, std::size_t count)
{
    chained(&chainDescrambleKey, source, destination, count, false);
}

std::int32_t nxoNextRandom(std::int32_t x)
{
    const std::int32_t hi = x / 127773;
    const std::int32_t lo = x % 127773;
    std::int32_t next = 16807 * lo - 2836 * hi;
    if (next <= 0)
        next += 2147483647;
    return next;
}

NxoErr nxoBytesToLetters(const unsigned char* bytes, std::size_t count, char* text, std::size_t size)
{
    if (bytes == nullptr || text == nullptr || size == 0 || count > (size - 1) / 2)
        return nxoErrBadArgument;
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = static_cast<char>(highBase + (bytes[i] >> 4));
        text[2 * i + 1] = static_cast<char>(lowBase + (bytes[i] & 0x0F));
    }
    text[2 * count] = '\0';
    return nxoNoErr;
}

NxoErr nxoLettersToBytes(const char* text, unsigned char* bytes, std::size_t size, std::size_t* count)
{
    if (text == nullptr || bytes == nullptr || count == nullptr)
        return nxoErrBadArgument;
    *count = 0;
    const std::size_t pairs = std::strlen(text) / 2;
    if (pairs > size)
        return nxoErrBadArgument;
    for (std::size_t i = 0; i < pairs; ++i) {
        const int high = text[2 * i] - highBase;
        const int low = text[2 * i + 1] - lowBase;
        if (high < 0 || high > 15 || low < 0 || low > 15)
            return nxoErrBadArgument;
        bytes[i] = static_cast<unsigned char>((high << 4) | low);
    }
    *count = pairs;
    return nxoNoErr;
}
