// Text tags: writing descriptions, copyrights, plain, localised and data
// tags, and reading the text of 'text', 'desc' and 'mluc' tags. Every count
// read from a tag is checked against the tag's size.
#include "profiles/NxoProfileTags.h"

#include "foundation/NxoWindows1252.h"
#include "profiles/NxoTagByteOrder.h"

#include <cstring>
#include <algorithm>
#include <string>

namespace {

// Tag type signatures compared against the type word at offset 0 of a tag's data, and written as
// the type of new tags.
constexpr std::uint32_t desc = nxoSig('d', 'e', 's', 'c');
constexpr std::uint32_t mluc = nxoSig('m', 'l', 'u', 'c');
constexpr std::uint32_t text = nxoSig('t', 'e', 'x', 't');
// Bytes of the ScriptCode string field in a v2 'desc' tag; the tag always reserves all of them,
// whatever the text's length.
constexpr std::size_t scriptCodeBytes = 67;

NxoErr putBytes(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, const void* bytes,
                std::size_t count)
{
    return nxoWriteProfileTagBytes(profile, signature, offset, static_cast<std::uint32_t>(count), bytes);
}

// The value is written as it stands in host order, matching the tag data nxoWriteProfileTagBytes
// writes into.
NxoErr put32(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t value)
{
    return putBytes(profile, signature, offset, &value, 4);
}

// The text of a tag as 16-bit units (8-bit texts widened through wide), at
// most limit units; false when the tag cannot be read.
bool tagText(NxoProfile* profile, std::uint32_t signature, bool wide, std::size_t limit, std::u16string* out)
{
    const std::uint8_t* data = nxoProfileTagData(profile, signature);
    // A tag without data cannot be read, so the public readers report it absent.
    if (data == nullptr)
        return false;
    const std::uint32_t size = nxoProfileTagSize(profile, signature);
    // Too short to hold a type word: readable, but with empty text.
    if (size < 8)
        return true;
    // Stops at count characters, the tag's end, a NUL or the limit, whichever comes first; 8-bit
    // characters become Unicode only for the wide readers and are kept as raw bytes otherwise.
    auto narrow = [&](std::uint32_t from, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count && from + i < size && data[from + i] != 0 && out->size() < limit; ++i)
            out->push_back(wide ? nxoWindows1252ToUnicode(data[from + i]) : data[from + i]);
    };
    const std::uint32_t type = nxoPeek32(data, 0);
    if (type == text) {
        narrow(8, size - 8);
    } else if (type == desc && size >= 12) {
        const std::uint64_t ascii = nxoPeek32(data, 8);
        // The ASCII count includes its NUL, so a count above 1 means a non-empty ASCII part;
        // narrow readers always take it, while wide readers turn to the Unicode part only when it
        // is empty.
        if (ascii > 1 || !wide) {
            narrow(12, ascii);
        } else if (16 + ascii + 4 <= size) {
            // The Unicode part: its characters stay big-endian in memory.
            const std::uint64_t count = nxoPeek32(data, static_cast<std::uint32_t>(16 + ascii));
            // With ascii = 1 the language code sits at 13 to 16, the Unicode count at 17 and the
            // units from 21.
            const std::uint64_t from = 20 + ascii;
            for (std::uint64_t i = 0; i < count && from + 2 * i + 2 <= size && out->size() < limit; ++i) {
                const auto unit = static_cast<char16_t>((data[from + 2 * i] << 8) | data[from + 2 * i + 1]);
                if (unit == 0)
                    break;
                out->push_back(unit);
            }
        }
    } else if (type == mluc && size >= 28 && nxoPeek32(data, 8) >= 1) {
        // The record's length is in bytes and is capped at 2047 units wide or 1023 narrow.
        const std::uint64_t length = std::min<std::uint64_t>(nxoPeek32(data, 20), wide ? 4094 : 2046);
        const std::uint64_t offset = nxoPeek32(data, 24);
        for (std::uint64_t i = 0; i < length / 2 && offset + 2 * i + 2 <= size && out->size() < limit; ++i) {
            const std::uint16_t unit = nxoPeek16(data, static_cast<std::uint32_t>(offset + 2 * i));
            if (unit == 0)
                break;
            out->push_back(wide ? unit : nxoUnicodeToWindows1252(unit));
        }
    }
    // An unknown type, or a 'desc' shorter than 12 bytes, gives empty text rather than a failure.
    return true;
}

} // namespace

NxoErr nxoSetProfileText(NxoProfile* profile, std::uint32_t signature, const char* value)
{
    if (profile == nullptr || value == nullptr)
        return nxoErrNoProfile;
    const std::size_t n = std::strlen(value);
    // 8-byte header, the characters and their NUL: "abc" makes a 12-byte tag.
    const NxoErr err = nxoNewProfileTag(profile, signature, text, static_cast<std::uint32_t>(n + 9));
    return err != nxoNoErr ? err : putBytes(profile, signature, 8, value, n + 1);
}

NxoErr nxoSetProfileLocalizedText(NxoProfile* profile, std::uint32_t signature, const char* value)
{
    if (profile == nullptr || value == nullptr)
        return nxoErrNoProfile;
    const std::size_t n = std::strlen(value);
    // 16 bytes of header, record count and record size, one 12-byte record, then 2 bytes per
    // character with no NUL: "abc" makes 34 bytes.
    NxoErr err = nxoNewProfileTag(profile, signature, mluc, static_cast<std::uint32_t>(2 * n + 28));
    // One record of 12 bytes.
    const std::uint32_t words[] = {1, 12};
    for (int i = 0; i < 2 && err == nxoNoErr; ++i)
        err = put32(profile, signature, 8 + 4 * i, words[i]);
    // Language and country codes of the single record, each two letters packed into 16 bits.
    const std::uint16_t codes[] = {static_cast<std::uint16_t>(('e' << 8) | 'n'),
                                   static_cast<std::uint16_t>(('U' << 8) | 'K')};
    if (err == nxoNoErr)
        err = putBytes(profile, signature, 16, codes, sizeof codes);
    if (err == nxoNoErr)
        err = put32(profile, signature, 20, static_cast<std::uint32_t>(2 * n));
    // The text starts right after the single record.
    if (err == nxoNoErr)
        err = put32(profile, signature, 24, 28);
    // Each Windows-1252 byte is mapped to its Unicode unit; the first failed write ends the loop
    // and is returned.
    for (std::size_t i = 0; i < n && err == nxoNoErr; ++i) {
        const std::uint16_t unit = nxoWindows1252ToUnicode(static_cast<unsigned char>(value[i]));
        err = putBytes(profile, signature, static_cast<std::uint32_t>(28 + 2 * i), &unit, 2);
    }
    return err;
}

NxoErr nxoSetProfileDescription(NxoProfile* profile, const char* value)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    if (value == nullptr)
        return nxoErrBadArgument;
    // v4 profiles take a localised 'desc' instead of the v2 layout.
    if (nxoIsProfileV4(profile))
        return nxoSetProfileLocalizedText(profile, desc, value);
    const std::size_t n = std::strlen(value);
    // 12 bytes of header and count, n + 1 ASCII bytes, 8 of Unicode language code and count, then
    // 3 of ScriptCode code and count plus the 67-byte field: a 5-character text makes 96 bytes.
    NxoErr err = nxoNewProfileTag(profile, desc, desc, static_cast<std::uint32_t>(n + 91));
    if (err == nxoNoErr)
        err = put32(profile, desc, 8, static_cast<std::uint32_t>(n + 1));
    if (err == nxoNoErr)
        err = putBytes(profile, desc, 12, value, n + 1);
    // The ScriptCode string holds at most 66 characters and its NUL; longer
    // texts are cut there (the ASCII part above holds them whole).
    const std::size_t script = n < scriptCodeBytes ? n : scriptCodeBytes - 1;
    // The count byte includes the NUL: a 100-character text stores 66 characters and a count of
    // 67.
    const auto scriptCount = static_cast<std::uint8_t>(script + 1);
    if (err == nxoNoErr)
        err = putBytes(profile, desc, static_cast<std::uint32_t>(n + 23), &scriptCount, 1);
    if (err == nxoNoErr && script > 0)
        err = putBytes(profile, desc, static_cast<std::uint32_t>(n + 24), value, script);
    return err;
}

NxoErr nxoSetProfileCopyright(NxoProfile* profile, const char* value)
{
    constexpr std::uint32_t cprt = nxoSig('c', 'p', 'r', 't');
    // A null value reaches the setters below, which answer nxoErrNoProfile.
    if (profile != nullptr && nxoIsProfileV4(profile))
        return nxoSetProfileLocalizedText(profile, cprt, value);
    return nxoSetProfileText(profile, cprt, value);
}

NxoErr nxoSetProfileData(NxoProfile* profile, std::uint32_t signature, const void* bytes, std::uint32_t n)
{
    if (n > 0 && bytes == nullptr)
        return nxoErrBadArgument;
    // 8-byte header plus the 4-byte flag word; the flag 1 marks the data as binary.
    NxoErr err = nxoNewProfileTag(profile, signature, nxoSig('d', 'a', 't', 'a'), n + 12);
    if (err == nxoNoErr)
        err = put32(profile, signature, 8, 1);
    if (err == nxoNoErr && n > 0)
        err = putBytes(profile, signature, 12, bytes, n);
    return err;
}

NxoErr nxoReadProfileText(NxoProfile* profile, std::uint32_t signature, char* buffer, int n)
{
    if (buffer == nullptr || n <= 0)
        return nxoErrBadArgument;
    // Emptied before any check can fail, so every later failure leaves the empty text.
    buffer[0] = '\0';
    if (profile == nullptr)
        return nxoErrNullHandle;
    if (nxoFindProfileTag(profile, signature) < 0)
        return nxoErrTagAbsent;
    std::u16string units;
    // One place is kept back for the NUL.
    if (!tagText(profile, signature, false, static_cast<std::size_t>(n - 1), &units))
        return nxoErrTagAbsent;
    for (std::size_t i = 0; i < units.size(); ++i)
        buffer[i] = static_cast<char>(units[i]);
    buffer[units.size()] = '\0';
    return nxoNoErr;
}

NxoErr nxoReadProfileTextW(NxoProfile* profile, std::uint32_t signature, char16_t* buffer, int n)
{
    if (buffer == nullptr || n <= 0)
        return nxoErrBadArgument;
    buffer[0] = u'\0';
    if (profile == nullptr)
        return nxoErrNullHandle;
    if (nxoFindProfileTag(profile, signature) < 0)
        return nxoErrTagAbsent;
    std::u16string units;
    // 2047 units is the most tagText can give from an 'mluc' record; for n = 254 the limit is 253.
    const std::size_t limit = static_cast<std::size_t>(n - 1) < 2047 ? static_cast<std::size_t>(n - 1) : 2047;
    if (!tagText(profile, signature, true, limit, &units))
        return nxoErrTagAbsent;
    std::memcpy(buffer, units.data(), units.size() * sizeof(char16_t));
    buffer[units.size()] = u'\0';
    return nxoNoErr;
}

NxoErr nxoProfileDescription(NxoProfile* profile, char* buffer)
{
    // At most 253 characters and the NUL, the 254 of the header's contract.
    return nxoReadProfileText(profile, desc, buffer, 254);
}

NxoErr nxoProfileDescriptionW(NxoProfile* profile, char16_t* buffer)
{
    return nxoReadProfileTextW(profile, desc, buffer, 254);
}
