/*
 * Reads and writes the 'vcgt' calibration tag and moves its table between profiles and a monitor's
 * video LUT. nxoSetProfileVcgtFromMonitor reads the monitor's LUT, encodes it with
 * nxoEncodeVcgtBody and stores it through nxoSetProfileVcgtData, which puts the 8-byte type and
 * reserved field in front. The load functions fetch the tag's bytes, decode them with
 * nxoDecodeVcgt and only then hand the LUT to the monitor. Header fields after byte 8 are
 * big-endian and go through big16/big32, while the type at byte 0 goes through
 * nxoPoke32/nxoPeek32.
 */
#include "profiles/NxoVcgtTag.h"

#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using LutPtr = std::unique_ptr<NxoVideoLut, void (*)(NxoVideoLut*)>;

// nxoDeleteVideoLut as deleter frees the LUT on every return path of the callers; a null from
// nxoCreateVideoLut gives an empty pointer, which they report as nxoErrNoMemory.
LutPtr newLut()
{
    return LutPtr(nxoCreateVideoLut(), nxoDeleteVideoLut);
}

std::uint16_t big16(const std::uint8_t* p)
{
    // Byte 0 is the high byte: {0x01, 0x00} gives 256.
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t big32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void putBig16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Type 0..3, reserved 4..7, gamma type 8..11, channels 12..13, entries 14..15, entry size 16..17;
// the table starts at 18.
constexpr std::uint32_t headerSize = 18;

// One body for both handle kinds; the two accessors pick the kind. The monitor is written only
// when decoding succeeds.
template <typename Profile>
NxoErr loadToMonitor(Profile* profile, int monitor, std::uint8_t* (*tagData)(Profile*, std::uint32_t),
                     std::uint32_t (*tagSize)(const Profile*, std::uint32_t))
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    const std::uint8_t* tag = tagData(profile, nxoVcgtSignature);
    if (tag == nullptr)
        return nxoErrTagAbsent;
    LutPtr lut = newLut();
    if (!lut)
        return nxoErrNoMemory;
    const NxoErr err = nxoDecodeVcgt(tag, tagSize(profile, nxoVcgtSignature), lut.get());
    return err != nxoNoErr ? err : nxoSetMonitorVideoLut(lut.get(), monitor);
}

} // namespace

NxoErr nxoSetProfileVcgtData(NxoProfile* profile, std::uint32_t n, const void* payload)
{
    if (profile == nullptr)
        return nxoNoErr;
    // The cap keeps 8 + n and the later cast of the tag's size to 32 bits from overflowing.
    if (payload == nullptr || n > 0x7FFFFFF0u)
        return nxoErrBadArgument;
    // Type and reserved field in host order like every tag; the body as given.
    std::vector<std::uint8_t> tag(8 + static_cast<std::size_t>(n), 0);
    nxoPoke32(tag.data(), 0, nxoVcgtSignature);
    std::copy(static_cast<const std::uint8_t*>(payload), static_cast<const std::uint8_t*>(payload) + n,
              tag.begin() + 8);
    return nxoSetProfileTag(profile, nxoVcgtSignature, static_cast<std::uint32_t>(tag.size()), tag.data());
}

NxoErr nxoEncodeVcgtBody(const NxoVideoLut* lut, std::uint8_t* body, std::uint32_t size)
{
    if (lut == nullptr || body == nullptr || lut->count < 0 || lut->count > nxoVideoLutChannelSize)
        return nxoErrBadArgument;
    const auto n = static_cast<std::uint32_t>(lut->count);
    // For 256 entries the body needs 6 * 256 + 40 = 1584 bytes.
    if (size < nxoVcgtBodySize(n))
        return nxoErrBadArgument;
    // The zeroing also covers the gamma type (0 = table) and the 30 bytes after the 6 * n table
    // bytes.
    std::fill(body, body + nxoVcgtBodySize(n), std::uint8_t{0});
    // Gamma type 0 (table) stays zero; then channels, entries, entry size.
    putBig16(body + 4, 3);
    putBig16(body + 6, static_cast<std::uint16_t>(n));
    putBig16(body + 8, 2);
    // Body offset 10 is tag offset 18, where nxoDecodeVcgt reads the table.
    std::uint8_t* at = body + 10;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < static_cast<int>(n); ++i, at += 2)
            putBig16(at, nxoVideoLutValue(lut, c, i));
    return nxoNoErr;
}

NxoErr nxoDecodeVcgt(const std::uint8_t* tag, std::uint32_t size, NxoVideoLut* lut)
{
    if (tag == nullptr || lut == nullptr)
        return nxoErrBadArgument;
    // The size is checked before any header field is read.
    if (size < headerSize || nxoPeek32(tag, 0) != nxoVcgtSignature)
        return nxoErrUnexpectedTagType;
    const std::uint32_t gammaType = big32(tag + 8);
    const std::uint16_t channels = big16(tag + 12);
    const std::uint16_t entries = big16(tag + 14);
    const std::uint16_t entrySize = big16(tag + 16);
    // Every check comes before the first write, so a rejected tag leaves the LUT untouched.
    if (gammaType != 0 || (entrySize != 1 && entrySize != 2) || entries != lut->count || channels != 3)
        return nxoErrUnexpectedTagType;
    // With 256 two-byte entries the table is 1536 bytes and the tag must be at least 1554.
    const std::uint64_t tableBytes = 3ull * entries * entrySize;
    if (headerSize + tableBytes > size)
        return nxoErrUnexpectedTagType;
    const std::uint8_t* at = tag + headerSize;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < entries; ++i, at += entrySize)
            nxoSetVideoLutValue(lut, c, i, entrySize == 2 ? big16(at) : static_cast<std::uint16_t>(at[0] << 8));
    return nxoNoErr;
}

NxoErr nxoSetProfileVcgtFromMonitor(NxoProfile* profile, int monitor)
{
    LutPtr lut = newLut();
    if (!lut)
        return nxoErrNoMemory;
    NxoErr err = nxoGetMonitorVideoLut(lut.get(), monitor);
    if (err != nxoNoErr)
        return err;
    // The body is sized from the LUT's own count; nxoEncodeVcgtBody rejects a count out of range.
    std::vector<std::uint8_t> body(nxoVcgtBodySize(static_cast<std::uint32_t>(lut->count)));
    err = nxoEncodeVcgtBody(lut.get(), body.data(), static_cast<std::uint32_t>(body.size()));
    if (err == nxoNoErr)
        err = nxoSetProfileVcgtData(profile, static_cast<std::uint32_t>(body.size()), body.data());
    return err;
}

NxoErr nxoLoadProfileVcgtToMonitor(NxoProfile* profile, int monitor)
{
    return loadToMonitor(profile, monitor, nxoProfileTagData, nxoProfileTagSize);
}

NxoErr nxoLoadProfileVcgtToMonitorW(NxoProfileW* profile, int monitor)
{
    return loadToMonitor(profile, monitor, nxoProfileTagDataW, nxoProfileTagSizeW);
}
