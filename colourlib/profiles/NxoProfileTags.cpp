/*
 * These functions build and read profile headers and typed tags through the public profile calls.
 * Each tag setter goes through nxoNewProfileTag, which deletes any tag of that signature, sizes a
 * new one and writes its type word; the fields are then written with put32, put16 or
 * nxoWriteProfileTagBytes at fixed offsets. A setter therefore always rebuilds its tag from
 * scratch. Readers either copy a whole tag into a buffer or read a counted tag's data pointer,
 * checking through countedTag that the count fits the tag's size. Header changes and tag writes
 * mark the profile modified.
 */
#include "profiles/NxoProfileTags.h"

#include "foundation/NxoMemory.h"
#include "foundation/NxoWindows1252.h"
#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// This version is written when nxoCreateProfile is given 0, and it is reported for null handles.
constexpr std::uint32_t defaultVersion = 0x02400000u;

void stampDate(NxoProfileHeader* header, bool utc)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (utc)
        gmtime_r(&now, &t);
    else
        localtime_r(&now, &t);
    // Years are stored in full and months start at 1, as the six 16-bit header date fields expect.
    const int fields[6] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    for (int i = 0; i < 6; ++i)
        header->dateTime[i] = static_cast<std::uint16_t>(fields[i]);
}

// Writes a host-order number into a tag at an offset.
NxoErr put32(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t value)
{
    return nxoWriteProfileTagBytes(profile, signature, offset, 4, &value);
}

NxoErr put16(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint16_t value)
{
    return nxoWriteProfileTagBytes(profile, signature, offset, 2, &value);
}

// A counted tag: a 32-bit entry count at offset 8, then that many entries of
// entrySize bytes from offset 12. The data and count of one whose entries fit
// in it; count is untouched on failure.
NxoErr countedTag(NxoProfile* profile, std::uint32_t tag, std::uint32_t entrySize, const std::uint8_t** data,
                  std::uint32_t* count)
{
    *data = nxoProfileTagData(profile, tag);
    if (*data == nullptr)
        return nxoErrTagAbsent;
    const std::uint32_t size = nxoProfileTagSize(profile, tag);
    // The count is compared with (size - 12) / entrySize rather than multiplied, so a large count
    // cannot overflow. For example, with size 50 and entrySize 38 the limit is 1 entry.
    if (size < 12 || nxoPeek32(*data, 8) > (size - 12) / entrySize)
        return nxoErrUnexpectedTagType;
    *count = nxoPeek32(*data, 8);
    return nxoNoErr;
}

} // namespace

NxoErr nxoCreateProfile(NxoProfile** profile, const NxoFileSpec* spec, std::uint32_t cmm, std::uint32_t deviceClass,
                        std::uint32_t colorSpace, std::uint32_t pcs, std::uint32_t intent, std::uint32_t version)
{
    const NxoErr err = nxoNewProfile(profile, spec);
    if (err != nxoNoErr)
        return err;
    NxoProfileHeader& h = (*profile)->state.header;
    // The header is zeroed, so any field not set below, including the header flags, stays 0.
    std::memset(&h, 0, sizeof h);
    h.cmm = cmm;
    h.version = version == 0 ? defaultVersion : version;
    h.deviceClass = deviceClass;
    h.colorSpace = colorSpace;
    h.pcs = pcs;
    // UTC is used only for versions 0x04000000 and 0x04100000, which nxoVersionFromNumber gives
    // for 4.0 and 4.1. Every other version is stamped in local time.
    stampDate(&h, h.version == 0x04000000u || h.version == 0x04100000u);
    h.magic = nxoSig('a', 'c', 's', 'p');
    h.platform = nxoSig('M', 'S', 'F', 'T');
    h.intent = intent;
    h.illuminant[0] = 0x0000F6D6;
    h.illuminant[1] = 0x00010000;
    h.illuminant[2] = 0x0000D32D;
    h.creator = nxoSig('N', 'E', 'X', 'O');
    (*profile)->state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

NxoErr nxoGetProfileHeaderFields(const NxoProfile* profile, std::uint32_t* cmm, std::uint32_t* deviceClass,
                                 std::uint32_t* colorSpace, std::uint32_t* pcs, std::uint32_t* intent)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    const NxoProfileHeader& h = profile->state.header;
    if (cmm != nullptr)
        *cmm = h.cmm;
    if (deviceClass != nullptr)
        *deviceClass = h.deviceClass;
    if (colorSpace != nullptr)
        *colorSpace = h.colorSpace;
    if (pcs != nullptr)
        *pcs = h.pcs;
    if (intent != nullptr)
        *intent = h.intent;
    return nxoNoErr;
}

NxoErr nxoSetProfileHeaderFields(NxoProfile* profile, std::uint32_t cmm, std::uint32_t deviceClass,
                                 std::uint32_t colorSpace, std::uint32_t pcs, std::int32_t intent)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    NxoProfileHeader& h = profile->state.header;
    // Zero means leave the field as it is; for the intent a negative value does the same. Even
    // when nothing changes, the profile is still marked modified.
    if (cmm != 0)
        h.cmm = cmm;
    if (deviceClass != 0)
        h.deviceClass = deviceClass;
    if (colorSpace != 0)
        h.colorSpace = colorSpace;
    if (pcs != 0)
        h.pcs = pcs;
    if (intent >= 0)
        h.intent = static_cast<std::uint32_t>(intent);
    profile->state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

NxoErr nxoSetProfileHeaderFlags(NxoProfile* profile, std::uint32_t value)
{
    // A null profile is accepted as a successful no-op.
    if (profile == nullptr)
        return nxoNoErr;
    std::uint32_t& flags = profile->state.header.flags;
    // Only bits 16–17 are cleared before value is shifted in from bit 16. For example, value 2
    // sets bit 17 and clears bit 16.
    flags = (flags & ~0x00030000u) | (value << 16);
    profile->state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

std::uint32_t nxoProfileVersion(const NxoProfile* profile)
{
    return profile == nullptr ? defaultVersion : profile->state.header.version;
}

std::uint32_t nxoProfileVersionW(const NxoProfileW* profile)
{
    return profile == nullptr ? defaultVersion : profile->state.header.version;
}

int nxoIsProfileV4(const NxoProfile* profile)
{
    // Any major version of 4 or above counts, and a null profile reports defaultVersion.
    return nxoProfileVersion(profile) > 0x03FFFFFFu ? 1 : 0;
}

int nxoIsProfileV2(const NxoProfile* profile)
{
    // A null profile counts as version 2.
    return profile == nullptr || (profile->state.header.version >> 24) == 2 ? 1 : 0;
}

std::uint32_t nxoVersionFromNumber(double number)
{
    const auto major = static_cast<std::uint32_t>(std::floor(number));
    // The first decimal digit becomes the minor version, kept to 4 bits. For example, 2.5 gives
    // major 2 and minor floor(25.0) - 20 = 5, so the result is 0x02500000.
    const auto minor = static_cast<std::uint32_t>(std::lround(std::floor(10.0 * number) - 10.0 * major));
    return (major << 24) + ((minor & 0xF) << 20);
}

NxoErr nxoRenameProfile(NxoProfile* profile)
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    // File names are UTF-8; a profile's narrow texts are Windows-1252.
    std::string name = nxoFileNameAsWindows1252(nxoProfileFileName(profile));
    // The name is cut to 2047 characters first. A .icc or .icm ending is then removed whatever its
    // case, for example "Monitor.icm" becomes "Monitor".
    if (name.size() > 2047)
        name.resize(2047);
    if (name.size() > 3) {
        std::string ending = name.substr(name.size() - 4);
        for (char& c : ending)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (ending == ".ICC" || ending == ".ICM")
            name.resize(name.size() - 4);
    }
    const NxoErr err = nxoSetProfileDescription(profile, name.c_str());
    // The profile is saved only when the description was set.
    return err != nxoNoErr ? err : nxoSaveProfile(profile);
}

NxoErr nxoRenameProfileFile(NxoFileSpec* spec)
{
    NxoProfile* profile = nullptr;
    NxoErr err = nxoOpenProfile(&profile, spec);
    if (err != nxoNoErr)
        return err;
    err = nxoRenameProfile(profile);
    // The profile is freed whether or not the rename succeeded.
    nxoFreeProfile(profile);
    return err;
}

NxoErr nxoNewProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t type, std::uint32_t size)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    // An existing tag is deleted first, so the size call creates a fresh entry instead of resizing
    // the old data.
    if (nxoFindProfileTag(profile, signature) >= 0)
        nxoDeleteProfileTag(profile, signature);
    const NxoErr err = nxoSetProfileTagSize(profile, signature, size);
    if (err != nxoNoErr)
        return err;
    // The type goes in the first four bytes. A size below 4 leaves the new tag in place but
    // reports nxoErrTagRange.
    return size >= 4 ? put32(profile, signature, 0, type) : nxoErrTagRange;
}

NxoErr nxoSetProfileXYZTag(NxoProfile* profile, std::uint32_t signature, double x, double y, double z)
{
    // The tag is 20 bytes: a type word, 4 unwritten bytes, then three s15Fixed16 numbers from
    // offset 8.
    NxoErr err = nxoNewProfileTag(profile, signature, nxoSig('X', 'Y', 'Z', ' '), 20);
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3 && err == nxoNoErr; ++i)
        err =
            put32(profile, signature, 8 + 4 * i, static_cast<std::uint32_t>(nxoDoubleToS15Fixed16(values[i] / 100.0)));
    return err;
}

namespace {

template <typename Profile>
NxoErr getXYZ(Profile* profile, std::uint32_t signature, double* x, double* y, double* z,
              NxoErr (*read)(Profile*, std::uint32_t, std::uint32_t*, void*))
{
    if (profile == nullptr || x == nullptr || y == nullptr || z == nullptr)
        return nxoErrBadArgument;
    // Only the first 20 bytes are asked for. The reader then reports through count how many it
    // actually gave.
    std::uint8_t data[20];
    std::uint32_t count = sizeof data;
    const NxoErr err = read(profile, signature, &count, data);
    if (err != nxoNoErr)
        return err;
    double values[3];
    if (!nxoReadS15Fixed16Numbers(data, count, nxoSig('X', 'Y', 'Z', ' '), 3, 100.0, values))
        return nxoErrUnexpectedTagType;
    *x = values[0];
    *y = values[1];
    *z = values[2];
    return nxoNoErr;
}

} // namespace

bool nxoReadS15Fixed16Numbers(const std::uint8_t* data, std::uint32_t size, std::uint32_t type, int count, double scale,
                              double* out)
{
    // The data must hold 8 + 4 × count bytes, for example 20 for three numbers, and start with the
    // expected type. Otherwise out is left untouched.
    if (data == nullptr || size < static_cast<std::uint32_t>(8 + 4 * count) || nxoPeek32(data, 0) != type)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = scale * nxoS15Fixed16ToDouble(static_cast<std::int32_t>(nxoPeek32(data, 8 + 4 * i)));
    return true;
}

NxoErr nxoGetProfileXYZTag(NxoProfile* profile, std::uint32_t signature, double* x, double* y, double* z)
{
    return getXYZ(profile, signature, x, y, z, nxoReadProfileTag);
}

NxoErr nxoGetProfileXYZTagW(NxoProfileW* profile, std::uint32_t signature, double* x, double* y, double* z)
{
    return getXYZ(profile, signature, x, y, z, nxoReadProfileTagW);
}

NxoErr nxoSetProfileCurveTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t n,
                             const std::uint16_t* entries)
{
    // A count of zero is allowed with null entries, and it writes a curve with only its header and
    // count.
    if (n > 0 && entries == nullptr)
        return nxoErrBadArgument;
    // The tag is a type word, 4 unwritten bytes, a 32-bit count at offset 8, then n 16-bit entries
    // from offset 12. For example, n = 256 gives 524 bytes.
    NxoErr err = nxoNewProfileTag(profile, signature, nxoSig('c', 'u', 'r', 'v'), 2 * n + 12);
    if (err == nxoNoErr)
        err = put32(profile, signature, 8, n);
    if (err == nxoNoErr && n > 0)
        err = nxoWriteProfileTagBytes(profile, signature, 12, 2 * n, entries);
    return err;
}

NxoErr nxoSetProfileS15Array(NxoProfile* profile, std::uint32_t signature, std::uint32_t n, const double* values)
{
    if (n > 0 && values == nullptr)
        return nxoErrBadArgument;
    // The tag is an 8-byte head and then 4 bytes per number, so the nine-number 'chad' matrix
    // takes 44 bytes.
    NxoErr err = nxoNewProfileTag(profile, signature, nxoSig('s', 'f', '3', '2'), 4 * n + 8);
    for (std::uint32_t i = 0; i < n && err == nxoNoErr; ++i)
        err = put32(profile, signature, 8 + 4 * i, static_cast<std::uint32_t>(nxoDoubleToS15Fixed16(values[i])));
    return err;
}

NxoErr nxoSetProfileChad(NxoProfile* profile, const double* matrix)
{
    return nxoSetProfileS15Array(profile, nxoSig('c', 'h', 'a', 'd'), 9, matrix);
}

NxoErr nxoSetProfileColorantOrder(NxoProfile* profile, const std::uint16_t* order, std::uint32_t n)
{
    if (n > 0 && order == nullptr)
        return nxoErrBadArgument;
    constexpr std::uint32_t tag = nxoSig('c', 'l', 'r', 'o');
    // The type word equals the tag signature. The tag is a 12-byte head and one byte per colorant,
    // and only the low byte of each order value is stored.
    NxoErr err = nxoNewProfileTag(profile, tag, tag, n + 12);
    if (err == nxoNoErr)
        err = put32(profile, tag, 8, n);
    for (std::uint32_t i = 0; i < n && err == nxoNoErr; ++i) {
        const auto byte = static_cast<std::uint8_t>(order[i] & 0xFF);
        err = nxoWriteProfileTagBytes(profile, tag, 12 + i, 1, &byte);
    }
    return err;
}

NxoErr nxoGetProfileColorantOrder(NxoProfile* profile, std::uint16_t* order, std::uint32_t* count, int countOnly)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    if (count == nullptr || (!countOnly && order == nullptr))
        return nxoErrBadArgument;
    const std::uint8_t* data = nullptr;
    std::uint32_t n = 0;
    if (const NxoErr err = countedTag(profile, nxoSig('c', 'l', 'r', 'o'), 1, &data, &n))
        return err;
    // More than 16 entries are refused with nxoErrCapacity, and *count is left unchanged.
    if (n > 16)
        return nxoErrCapacity;
    *count = n;
    if (!countOnly) {
        for (std::uint32_t i = 0; i < n; ++i)
            order[i] = data[12 + i];
    }
    return nxoNoErr;
}

NxoErr nxoSetProfileColorantTable(NxoProfile* profile, const std::uint16_t* pcsRecords, const char* const* names,
                                  std::uint32_t n, int force)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    // Unless force is set, the tag is silently skipped for profiles below version 4 whose PCS is
    // not 'XYZ '.
    if (!force && !nxoIsProfileV4(profile) && profile->state.header.pcs != nxoSig('X', 'Y', 'Z', ' '))
        return nxoNoErr;
    if (pcsRecords == nullptr)
        return nxoErrBadArgument;
    constexpr std::uint32_t tag = nxoSig('c', 'l', 'r', 't');
    // Each entry is 38 bytes: a 32-byte name and three 16-bit PCS values.
    NxoErr err = nxoNewProfileTag(profile, tag, tag, 38 * n + 12);
    if (err == nxoNoErr)
        err = put32(profile, tag, 8, n);
    for (std::uint32_t i = 0; i < n && err == nxoNoErr; ++i) {
        char name[32] = {};
        if (names != nullptr && names[i] != nullptr)
            std::memcpy(name, names[i], std::min(std::strlen(names[i]), sizeof name));
        const std::uint32_t at = 12 + 38 * i;
        err = nxoWriteProfileTagBytes(profile, tag, at, sizeof name, name);
        for (std::uint32_t k = 0; k < 3 && err == nxoNoErr; ++k)
            err = put16(profile, tag, at + 32 + 2 * k, pcsRecords[10 * i + k]);
    }
    return err;
}

NxoErr nxoGetProfileColorantTable(NxoProfile* profile, std::uint16_t* pcsRecords, char (*names)[33],
                                  std::uint32_t capacity, std::uint32_t* count)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    if (count == nullptr)
        return nxoErrBadArgument;
    const std::uint8_t* data = nullptr;
    if (const NxoErr err = countedTag(profile, nxoSig('c', 'l', 'r', 't'), 38, &data, count))
        return err;
    // capacity caps how many entries are copied, but *count still reports every entry in the tag.
    for (std::uint32_t i = 0; i < *count && i < capacity; ++i) {
        const std::uint32_t at = 12 + 38 * i;
        if (names != nullptr) {
            std::memcpy(names[i], data + at, 32);
            // The 33rd byte terminates a name that filled all 32 bytes.
            names[i][32] = '\0';
        }
        if (pcsRecords != nullptr) {
            for (std::uint32_t k = 0; k < 3; ++k)
                pcsRecords[10 * i + k] = nxoPeek16(data, at + 32 + 2 * k);
        }
    }
    return nxoNoErr;
}

namespace {

constexpr std::uint32_t emptyDescSize = 91;

// A profile's description tag ('dmnd' or 'dmdd') whole, or an empty version-2
// description.
std::vector<std::uint8_t> descriptionOf(NxoProfile* source, std::uint32_t signature)
{
    std::uint32_t size = 0;
    // The first call, with a null buffer, only asks for the size; the second reads the whole tag
    // into a vector of that size.
    if (nxoReadProfileTag(source, signature, &size, nullptr) == nxoNoErr) {
        std::vector<std::uint8_t> bytes(size);
        if (nxoReadProfileTag(source, signature, &size, bytes.data()) == nxoNoErr)
            return bytes;
    }
    // The fallback is a 91-byte 'desc' block of zeros, except for the value 1 written at offset 8.
    std::vector<std::uint8_t> empty(emptyDescSize, 0);
    nxoPoke32(empty.data(), 0, nxoSig('d', 'e', 's', 'c'));
    nxoPoke32(empty.data(), 8, 1);
    return empty;
}

} // namespace

NxoErr nxoSetProfileSequence(NxoProfile* profile, NxoProfile* const* profiles, std::uint32_t n)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    if (n > 0 && profiles == nullptr)
        return nxoErrBadArgument;
    // The tag begins with a 12-byte head: the 'pseq' type, 4 zero bytes, and the profile count at
    // offset 8.
    std::vector<std::uint8_t> block(12);
    nxoPoke32(block.data(), 0, nxoSig('p', 's', 'e', 'q'));
    nxoPoke32(block.data(), 8, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        NxoProfile* source = profiles[i];
        // A null entry stops the build before the profile is touched, so any existing 'pseq' tag
        // is kept.
        if (source == nullptr)
            return nxoErrBadArgument;
        const NxoProfileHeader& h = source->state.header;
        std::uint32_t technology = 0;
        const std::uint8_t* tech = nxoProfileTagData(source, nxoSig('t', 'e', 'c', 'h'));
        // The technology word is read at offset 8 only when a 'tech' tag of at least 12 bytes
        // exists; otherwise 0 is used.
        if (tech != nullptr && nxoProfileTagSize(source, nxoSig('t', 'e', 'c', 'h')) >= 12)
            technology = nxoPeek32(tech, 8);
        // Each profile adds five 32-bit words, 20 bytes in all, followed by its 'dmnd' and then
        // its 'dmdd' descriptions.
        for (std::uint32_t word : {h.manufacturer, h.model, h.attributes[0], h.attributes[1], technology}) {
            block.resize(block.size() + 4);
            nxoPoke32(block.data(), static_cast<std::uint32_t>(block.size() - 4), word);
        }
        for (std::uint32_t text : {nxoSig('d', 'm', 'n', 'd'), nxoSig('d', 'm', 'd', 'd')}) {
            const std::vector<std::uint8_t> desc = descriptionOf(source, text);
            block.insert(block.end(), desc.begin(), desc.end());
        }
    }
    constexpr std::uint32_t tag = nxoSig('p', 's', 'e', 'q');
    // Any old sequence tag is deleted, so the new block replaces it whatever its earlier size.
    if (nxoFindProfileTag(profile, tag) >= 0)
        nxoDeleteProfileTag(profile, tag);
    return nxoSetProfileTag(profile, tag, static_cast<std::uint32_t>(block.size()), block.data());
}

std::uint32_t nxoProfileTagTypeSignature(NxoProfile* profile, std::uint32_t signature)
{
    std::uint32_t type = 0;
    // Any failure, including an absent tag, gives 0 rather than an error code.
    return nxoProfileTagType(profile, signature, &type) == nxoNoErr ? type : 0;
}

NxoErr nxoDuplicateProfileTag(NxoProfile* profile, std::uint32_t existing, std::uint32_t added)
{
    return nxoCopyProfileTag(profile, existing, added);
}
