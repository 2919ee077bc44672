/*
 * Converts colours between 16-bit words, 8-bit bytes and doubles in each space's own scale, and
 * rewrites pixel buffers between layouts. Ink spaces have their bytes inverted, signed Lab is
 * shifted by half its range in a and b, and extra bytes per pixel are carried along or restrided.
 * The codecs pick a range per signature: the engine's, where Lab a and b top out at 127, the
 * version-2 Lab one, or a device scale for CMYK in percent and RGB in 0..255. The pixel converters
 * write each byte at the offset they read it from, so source and destination may be one buffer.
 * 8-bit pixels pass to records of four words per pixel and back.
 */
#include "profiles/NxoPixelEncodings.h"

#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoProfile.h"

#include <cstring>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t labS = nxoSig('L', 'a', 'b', 'S');
constexpr std::uint32_t cmyk = nxoSig('C', 'M', 'Y', 'K');
constexpr std::uint32_t cmy = nxoSig('C', 'M', 'Y', ' ');
constexpr std::uint32_t gray = nxoSig('G', 'R', 'A', 'Y');
constexpr std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
constexpr std::uint32_t rgbl = nxoSig('R', 'G', 'B', 'L');

struct Range {
    double lo;
    double hi;
};

// The engine range runs from the space's channel minimum up to nxoEngineChannelMaximum, so for
// 'Lab ' a and b the top is 127.
Range engineRange(std::uint32_t s, int channel)
{
    return Range{nxoChannelMinimum(s, channel), nxoEngineChannelMaximum(s, channel)};
}

Range labV2Range(int channel)
{
    return channel == 0 ? Range{0.0, 100.390625} : Range{-128.0, 127.996};
}

bool isRgb(std::uint32_t s)
{
    return s == rgb || s == rgbl;
}

// CMYK in percent and RGB in 0..255 keep their own scales in the device
// codecs: the channel count and full-scale value, no channels for the others.
struct DeviceScale {
    int channels;
    double full;
};

// Signatures other than CMYK and the two RGB ones get zero channels, which callers take to mean
// that the engine-range codecs apply.
DeviceScale deviceScale(std::uint32_t s)
{
    if (s == cmyk)
        return {4, 100.0};
    if (isRgb(s))
        return {3, 255.0};
    return {0, 0.0};
}

bool isInk(std::uint32_t s)
{
    return s == cmy || s == cmyk || s == gray;
}

// '5CLR' to '9CLR' and 'ACLR'.
bool isManyInks(std::uint32_t s)
{
    // nxoSig packs the first character in the high byte, so the mask compares the last three
    // characters with CLR and the high byte is tested on its own.
    const char first = static_cast<char>(s >> 24);
    return (s & 0x00FFFFFFu) == (nxoSig(0, 'C', 'L', 'R') & 0x00FFFFFFu)
           && ((first >= '5' && first <= '9') || first == 'A');
}

double truncated(double v, double full)
{
    // Clamps to 0..full; callers then cast, which truncates rather than rounds, so 127.9 becomes
    // 127.
    return v < 0.0 ? 0.0 : (v > full ? full : v);
}

void copyIfDistinct(const void* source, void* destination, std::size_t bytes)
{
    if (source != destination)
        std::memmove(destination, source, bytes);
}

std::size_t channels(std::uint32_t s)
{
    return static_cast<std::size_t>(nxoChannelCount(s));
}

} // namespace

double nxoEngineChannelMaximum(std::uint32_t signature, int channel)
{
    // Only Lab's a and b differ from nxoChannelMaximum, topping out at 127; L and every other
    // space keep that maximum.
    return signature == lab && channel > 0 ? 127.0 : nxoChannelMaximum(signature, channel);
}

NxoErr nxoDecodeEngineColor16(std::uint32_t s, const std::uint16_t* words, double* values)
{
    const int n = nxoChannelCount(s);
    for (int i = 0; i < n; ++i) {
        const Range r = engineRange(s, i);
        values[i] = nxoDequantize16(words[i], r.lo, r.hi);
    }
    return nxoNoErr;
}

NxoErr nxoEncodeEngineColor16(std::uint32_t s, const double* values, std::uint16_t* words)
{
    const int n = nxoChannelCount(s);
    for (int i = 0; i < n; ++i) {
        const Range r = engineRange(s, i);
        words[i] = nxoQuantize16(values[i], r.lo, r.hi);
    }
    return nxoNoErr;
}

NxoErr nxoDecodeColor16LabV2(std::uint32_t s, const std::uint16_t* words, double* values)
{
    // Only 'Lab ' has a version-2 encoding distinct from the engine's; every other space falls
    // through to the engine codec.
    if (s != lab)
        return nxoDecodeEngineColor16(s, words, values);
    for (int i = 0; i < 3; ++i)
        values[i] = nxoDequantize16(words[i], labV2Range(i).lo, labV2Range(i).hi);
    return nxoNoErr;
}

NxoErr nxoEncodeColor16LabV2(std::uint32_t s, const double* values, std::uint16_t* words)
{
    if (s != lab)
        return nxoEncodeEngineColor16(s, values, words);
    for (int i = 0; i < 3; ++i)
        words[i] = nxoQuantize16(values[i], labV2Range(i).lo, labV2Range(i).hi);
    return nxoNoErr;
}

NxoErr nxoDecodeColor16(std::uint32_t s, const std::uint16_t* words, double* values)
{
    const DeviceScale device = deviceScale(s);
    if (device.channels == 0)
        return nxoDecodeEngineColor16(s, words, values);
    // Device words scale linearly, so RGB word 32768 gives 32768 / 65535 x 255, about 127.5.
    for (int i = 0; i < device.channels; ++i)
        values[i] = words[i] / 65535.0 * device.full;
    return nxoNoErr;
}

NxoErr nxoEncodeColor16(std::uint32_t s, const double* values, std::uint16_t* words)
{
    const DeviceScale device = deviceScale(s);
    if (device.channels == 0)
        return nxoEncodeEngineColor16(s, values, words);
    for (int i = 0; i < device.channels; ++i)
        words[i] = static_cast<std::uint16_t>(truncated(values[i] * 65535.0 / device.full, 65535.0));
    return nxoNoErr;
}

NxoErr nxoDecodeColor8(std::uint32_t s, const std::uint8_t* bytes, double* values)
{
    const DeviceScale device = deviceScale(s);
    if (device.channels == 0) {
        const int n = nxoChannelCount(s);
        for (int i = 0; i < n; ++i)
            values[i] = nxoDequantize8(bytes[i], engineRange(s, i).lo, engineRange(s, i).hi);
        return nxoNoErr;
    }
    // For RGB, byte / 255 x 255 is the byte itself, exactly.
    for (int i = 0; i < device.channels; ++i)
        values[i] = bytes[i] / 255.0 * device.full;
    return nxoNoErr;
}

NxoErr nxoEncodeColor8(std::uint32_t s, const double* values, std::uint8_t* bytes)
{
    if (s == cmyk) {
        // Percent times 2.55, truncated, so 50 % gives 127.5 and thus byte 127.
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(truncated(values[i] * 2.55, 255.0));
        return nxoNoErr;
    }
    if (isRgb(s)) {
        for (int i = 0; i < 3; ++i)
            bytes[i] = static_cast<std::uint8_t>(truncated(values[i], 255.0));
        return nxoNoErr;
    }
    const int n = nxoChannelCount(s);
    for (int i = 0; i < n; ++i)
        bytes[i] = nxoQuantize8(values[i], engineRange(s, i).lo, engineRange(s, i).hi);
    return nxoNoErr;
}

NxoErr nxoDecodeColor8Inverted(std::uint32_t s, const std::uint8_t* bytes, double* values)
{
    // The ink range is passed from 100 down to 0, opposite to the bytes. Signatures other than
    // these four leave values unwritten and still return no error.
    if (s == cmyk || s == gray) {
        for (std::size_t i = 0; i < channels(s); ++i)
            values[i] = nxoDequantize8(bytes[i], 100.0, 0.0);
    } else if (s == lab || s == rgb) {
        for (int i = 0; i < 3; ++i)
            values[i] = nxoDequantize8(bytes[i], engineRange(s, i).lo, engineRange(s, i).hi);
    }
    return nxoNoErr;
}

NxoErr nxoEncodeColor8Inverted(std::uint32_t s, const double* values, std::uint8_t* bytes)
{
    if (s == cmyk || s == gray) {
        for (std::size_t i = 0; i < channels(s); ++i)
            bytes[i] = nxoQuantize8(values[i], 100.0, 0.0);
    } else if (s == lab || s == rgb) {
        for (int i = 0; i < 3; ++i)
            bytes[i] = nxoQuantize8(values[i], engineRange(s, i).lo, engineRange(s, i).hi);
    }
    return nxoNoErr;
}

NxoErr nxoConvertPixels8(std::uint32_t s, std::size_t count, const std::uint8_t* source, std::uint8_t* destination)
{
    const std::size_t n = count * channels(s);
    if (isInk(s)) {
        for (std::size_t i = 0; i < n; ++i)
            destination[i] = static_cast<std::uint8_t>(255 - source[i]);
    } else if (s == lab) {
        for (std::size_t i = 0; i < n; ++i)
            destination[i] = i % 3 == 0 ? source[i] : static_cast<std::uint8_t>(source[i] - 128);
    } else {
        copyIfDistinct(source, destination, n);
    }
    return nxoNoErr;
}

NxoErr nxoInvertPixels8(std::uint32_t s, std::size_t count, const std::uint8_t* source, std::uint8_t* destination,
                        int extra)
{
    if (source == nullptr || destination == nullptr)
        return nxoNoErr;
    const std::size_t n = channels(s);
    const std::size_t pixel = n + static_cast<std::size_t>(extra);
    if (s == rgb) {
        // RGB passes through whole, extra bytes included. For other spaces only the channel bytes
        // are inverted, and the destination's extra bytes are not written.
        copyIfDistinct(source, destination, count * pixel);
        return nxoNoErr;
    }
    for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t i = 0; i < n; ++i)
            destination[p * pixel + i] = static_cast<std::uint8_t>(255 - source[p * pixel + i]);
    }
    return nxoNoErr;
}

namespace {

// Per pixel: the channel bytes converted by convert(channel, byte), the
// extra bytes copied.
template <typename Convert>
void convertWithExtras(std::size_t count, std::size_t n, int extra, const std::uint8_t* source,
                       std::uint8_t* destination, Convert convert)
{
    // Each pixel is n channel bytes followed by the extra bytes. Converting byte by byte at the
    // same offset lets source and destination be one buffer.
    const std::size_t pixel = n + static_cast<std::size_t>(extra);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* from = source + p * pixel;
        std::uint8_t* to = destination + p * pixel;
        for (std::size_t i = 0; i < n; ++i)
            to[i] = convert(i, from[i]);
        for (std::size_t i = n; i < pixel; ++i)
            to[i] = from[i];
    }
}

std::uint8_t invert(std::size_t, std::uint8_t b)
{
    return static_cast<std::uint8_t>(255 - b);
}

std::uint8_t signLab(std::size_t i, std::uint8_t b)
{
    return i == 0 ? b : static_cast<std::uint8_t>(b - 128);
}

NxoErr convertGrayLabExtra(std::uint32_t s, std::size_t count, const std::uint8_t* source, std::uint8_t* destination,
                           int extra)
{
    // The gray complement space inverts its single channel, 'LabS' shifts a and b as signLab does,
    // and any other space is copied together with its extra bytes.
    if (s == nxoSigGrayComplement)
        convertWithExtras(count, 1, extra, source, destination, invert);
    else if (s == labS)
        convertWithExtras(count, 3, extra, source, destination, signLab);
    else
        copyIfDistinct(source, destination, count * (channels(s) + static_cast<std::size_t>(extra)));
    return nxoNoErr;
}

} // namespace

NxoErr nxoConvertPixels8Extra(std::uint32_t s, std::size_t count, const std::uint8_t* source, std::uint8_t* destination,
                              int extra)
{
    if (isManyInks(s)) {
        // For '5CLR' to 'ACLR' the first four channels pass unchanged and every later one is
        // inverted: with '6CLR', channels 4 and 5 become 255 minus their byte.
        convertWithExtras(count, channels(s), extra, source, destination,
                          [](std::size_t i, std::uint8_t b) { return i < 4 ? b : static_cast<std::uint8_t>(255 - b); });
        return nxoNoErr;
    }
    return convertGrayLabExtra(s, count, source, destination, extra);
}

NxoErr nxoConvertPixels8ExtraGrayLab(std::uint32_t s, std::size_t count, const std::uint8_t* source,
                                     std::uint8_t* destination, int extra)
{
    return convertGrayLabExtra(s, count, source, destination, extra);
}

namespace {

template <typename Convert>
void convertWords(std::size_t count, std::size_t n, int extra, const std::uint16_t* source, std::uint16_t* destination,
                  Convert convert)
{
    const std::size_t pixel = n + static_cast<std::size_t>(extra);
    for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t i = 0; i < pixel; ++i)
            destination[p * pixel + i] = i < n ? convert(i, source[p * pixel + i]) : source[p * pixel + i];
    }
}

template <typename LabConvert>
NxoErr convertPixels16(std::uint32_t s, std::size_t count, const std::uint16_t* source, std::uint16_t* destination,
                       int extra, LabConvert labConvert)
{
    if (s == nxoSigGrayComplement)
        convertWords(count, 1, extra, source, destination,
                     [](std::size_t, std::uint16_t w) { return static_cast<std::uint16_t>(65535 - w); });
    else if (s == labS)
        convertWords(count, 3, extra, source, destination, labConvert);
    else
        copyIfDistinct(source, destination,
                       sizeof(std::uint16_t) * count * (channels(s) + static_cast<std::size_t>(extra)));
    return nxoNoErr;
}

} // namespace

NxoErr nxoConvertPixels16Down(std::uint32_t s, std::size_t count, const std::uint16_t* source,
                              std::uint16_t* destination, int extra)
{
    return convertPixels16(s, count, source, destination, extra, [](std::size_t i, std::uint16_t w) {
        // L is scaled by about 65280 / 65535 in integers: 65535 gives 65535 - ((65535 x 255 + 256)
        // >> 16) = 65535 - 255 = 65280, and 32768 gives 32768 - 127 = 32641.
        if (i == 0)
            return static_cast<std::uint16_t>(w - ((static_cast<std::uint32_t>(w) * 255 + 256) >> 16));
        // For a and b, subtracting 0x8000 modulo 65536 flips the top bit, as the 8-bit shift by
        // 128 does.
        return static_cast<std::uint16_t>(w - 0x8000);
    });
}

NxoErr nxoConvertPixels16Up(std::uint32_t s, std::size_t count, const std::uint16_t* source, std::uint16_t* destination,
                            int extra)
{
    return convertPixels16(s, count, source, destination, extra, [](std::size_t i, std::uint16_t w) {
        // This scales L back up: 65280 + 65280 x 255 / 65280 = 65535, and 32641 + 8323455 / 65280
        // = 32641 + 127 = 32768, so both examples of the down conversion return.
        if (i == 0)
            return static_cast<std::uint16_t>(w + static_cast<std::uint32_t>(w) * 255 / 65280);
        return static_cast<std::uint16_t>(w + 0x8000);
    });
}

NxoErr nxoInvertInkPixels8(std::uint32_t s, std::size_t count, const std::uint8_t* source, std::uint8_t* destination)
{
    const std::size_t n = count * channels(s);
    // Unlike nxoConvertPixels8, 'Lab ' is copied unchanged here; only ink spaces are inverted.
    if (isInk(s)) {
        for (std::size_t i = 0; i < n; ++i)
            destination[i] = static_cast<std::uint8_t>(255 - source[i]);
    } else {
        copyIfDistinct(source, destination, n);
    }
    return nxoNoErr;
}

NxoErr nxoPixels8ToRecords(std::size_t count, std::size_t stride, const std::uint8_t* source, std::uint16_t* records,
                           std::uint32_t s)
{
    // Each pixel takes stride source bytes and four record words, whatever the channel count.
    // Records of other spaces are skipped and left unwritten.
    for (std::size_t p = 0; p < count; ++p, source += stride, records += 4) {
        if (s == cmyk || s == gray) {
            for (std::size_t i = 0; i < channels(s); ++i)
                records[i] = static_cast<std::uint16_t>(65535 - 257 * source[i]);
        } else if (s == lab || s == rgb) {
            for (int i = 0; i < 3; ++i)
                records[i] = static_cast<std::uint16_t>(257 * source[i]);
        }
    }
    return nxoNoErr;
}

NxoErr nxoRecordsToPixels8(std::size_t count, std::size_t stride, const std::uint16_t* records,
                           std::uint8_t* destination, std::uint32_t s)
{
    for (std::size_t p = 0; p < count; ++p, destination += stride, records += 4) {
        if (s == cmyk || s == gray) {
            for (std::size_t i = 0; i < channels(s); ++i)
                destination[i] = static_cast<std::uint8_t>((records[i] >> 8) ^ 0xFF);
        } else if (s == lab) {
            for (int i = 0; i < 3; ++i)
                destination[i] = static_cast<std::uint8_t>(records[i] / 257);
        } else if (s == rgb) {
            for (int i = 0; i < 3; ++i)
                destination[i] = static_cast<std::uint8_t>(records[i] >> 8);
        }
    }
    return nxoNoErr;
}

NxoErr nxoRestridePixels(std::uint8_t* buffer, std::size_t count, int channelBytes, int oldExtra, int newExtra)
{
    if (buffer == nullptr)
        return nxoErrBadArgument;
    // With one pixel, or unchanged extras, every pixel already sits where it belongs, since pixel
    // 0 starts at offset 0 in both layouts.
    if (count <= 1 || oldExtra == newExtra)
        return nxoNoErr;
    const auto ch = static_cast<std::size_t>(channelBytes);
    const std::size_t from = ch + static_cast<std::size_t>(oldExtra);
    const std::size_t to = ch + static_cast<std::size_t>(newExtra);
    if (to < from) {
        // Shrinking walks forward: each pixel moves below every later pixel's source, so no unread
        // channel bytes are overwritten. With 3 channel bytes and extras going from 1 to 0, pixel
        // 2 moves from offset 8 to 6.
        for (std::size_t p = 1; p < count; ++p)
            std::memmove(buffer + p * to, buffer + p * from, ch);
    } else {
        // Growing walks backward from the last pixel for the same reason. Only channel bytes move,
        // so the new extra bytes keep whatever the buffer held.
        for (std::size_t p = count; p-- > 1;)
            std::memmove(buffer + p * to, buffer + p * from, ch);
    }
    return nxoNoErr;
}
