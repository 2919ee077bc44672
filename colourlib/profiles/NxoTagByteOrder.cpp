/*
 * Reverses the byte order of the 16-bit and 32-bit fields inside one ICC tag block, in place,
 * choosing the fields by the type signature at offset 0. nxoConvertTagDataSwap wraps the block in
 * a Converter, reads the type and hands it to convertElement, which sends each known type to a
 * walker that reads its counts and converts runs of fields. A Converter reads every count in host
 * order, before swapping it when going to host and after when going to file, so both directions
 * walk the same fields. A Coverage map keeps overlapping lookup-table elements from being
 * converted twice.
 */
#include "profiles/NxoTagByteOrder.h"

#include "foundation/NxoByteOrder.h"
#include "profiles/NxoProfile.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// memcpy makes any byte offset work whatever its alignment; nothing checks bounds, so the caller
// must keep offset + 2 inside the block.
std::uint16_t nxoPeek16(const std::uint8_t* data, std::uint32_t offset)
{
    std::uint16_t value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

std::uint32_t nxoPeek32(const std::uint8_t* data, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

void nxoPoke16(std::uint8_t* data, std::uint32_t offset, std::uint16_t value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

void nxoPoke32(std::uint8_t* data, std::uint32_t offset, std::uint32_t value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

namespace {

// A bounded view of one block: every field is converted only when it lies
// wholly inside [0, size). Offsets are 64-bit so that sums of counts from
// the data cannot wrap.
class Converter {
public:
    // toHost decides whether a count field is swapped before it is read (true) or after (false).
    Converter(std::uint8_t* data, std::uint32_t size, bool toHost)
        : data_(data)
        , size_(size)
        , toHost_(toHost)
    {
    }

    // size_ - offset is only reached once offset <= size_ holds, so it cannot wrap; e.g. size 10,
    // offset 8, length 4 gives 4 <= 2, false.
    bool fits(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    void field16(std::uint64_t offset) { field(offset, 2); }
    void field32(std::uint64_t offset) { field(offset, 4); }

    // Converts a field and returns its value in host order (0 when it does
    // not fit).
    std::uint32_t count16(std::uint64_t offset) { return count(offset, 2); }
    std::uint32_t count32(std::uint64_t offset) { return count(offset, 4); }

    // A byte outside the block reads as 0, which turns a missing channel or grid count into zero
    // elements.
    std::uint8_t byteAt(std::uint64_t offset) const { return fits(offset, 1) ? data_[offset] : 0; }

    // count fields of 2 or 4 bytes from offset, as far as the block reaches.
    void run16(std::uint64_t offset, std::uint64_t count) { run(offset, count, 2); }
    void run32(std::uint64_t offset, std::uint64_t count) { run(offset, count, 4); }

    std::uint32_t size() const { return size_; }
    std::uint8_t* data() const { return data_; }
    bool toHost() const { return toHost_; }

private:
    // A field of width bytes reverses its byte order.
    void field(std::uint64_t offset, int width)
    {
        if (fits(offset, width))
            std::reverse(data_ + offset, data_ + offset + width);
    }

    // Example on a little-endian host with file bytes 00 00 00 05: going to host they are swapped
    // to 05 00 00 00 and then read as 5. Going to file, the host bytes 05 00 00 00 are read as 5
    // and only then swapped.
    std::uint32_t count(std::uint64_t offset, int width)
    {
        if (!fits(offset, width))
            return 0;
        if (toHost_)
            field(offset, width);
        const auto at = static_cast<std::uint32_t>(offset);
        const std::uint32_t value = width == 2 ? nxoPeek16(data_, at) : nxoPeek32(data_, at);
        if (!toHost_)
            field(offset, width);
        return value;
    }

    // Stops at the first field that leaves the block, so a huge count from the data never writes
    // past the block.
    void run(std::uint64_t offset, std::uint64_t fields, int width)
    {
        for (std::uint64_t i = 0; i < fields && fits(offset + width * i, width); ++i)
            field(offset + width * i, width);
    }

    std::uint8_t* data_;
    std::uint32_t size_;
    bool toHost_;
};

// E.g. 12 + 2 * 3 = 18 rounds to 20; results above 32 bits clamp to 0xFFFFFFFF.
std::uint32_t roundUp4(std::uint64_t n)
{
    const std::uint64_t r = (n + 3) & ~std::uint64_t{3};
    return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r);
}

// Version-2 layout: the ASCII count at 8, then the Unicode language code and the Unicode count,
// then the ScriptCode code, each shifted by the text before it. The text bytes stay as they are.
void convertDesc(Converter& c)
{
    const std::uint64_t ascii = c.count32(8);
    c.field32(12 + ascii); // Unicode language code
    const std::uint64_t unicode = c.count32(16 + ascii);
    c.field16(20 + ascii + 2 * unicode); // ScriptCode code
}

// Bytes an embedded version-2 description occupies.
std::uint64_t descLength(Converter& c, std::uint64_t offset)
{
    // Counts are read straight with nxoPeek32, so this is only right while they are in host order.
    // Example: ASCII 5 and Unicode 0 give 12 + 5 + 8 + 0 + 70 = 95.
    if (!c.fits(offset, 12))
        return 0;
    const std::uint64_t ascii = nxoPeek32(c.data(), static_cast<std::uint32_t>(offset + 8));
    if (!c.fits(offset + 16 + ascii, 4))
        return 0;
    const std::uint64_t unicode = nxoPeek32(c.data(), static_cast<std::uint32_t>(offset + 16 + ascii));
    return 12 + ascii + 8 + 2 * unicode + 3 + 67;
}

// The elements of 'mAB ' and 'mBA ' may overlap in a broken tag: each byte is
// converted by the first element that covers it and later elements that
// overlap converted bytes stay as they are, so that converting to host order
// and back always gives the original bytes.
class Coverage {
public:
    // One flag per block byte, set once a byte has been converted or claimed.
    explicit Coverage(std::uint32_t size)
        : covered_(size, 0)
    {
    }

    bool isFree(std::uint64_t offset, std::uint64_t length) const
    {
        // A range that leaves the block counts as taken, so nothing outside the block is ever
        // converted.
        if (offset > covered_.size() || length > covered_.size() - offset)
            return false;
        for (std::uint64_t i = 0; i < length; ++i) {
            if (covered_[offset + i])
                return false;
        }
        return true;
    }

    void cover(std::uint64_t offset, std::uint64_t length)
    {
        for (std::uint64_t i = 0; i < length && offset + i < covered_.size(); ++i)
            covered_[offset + i] = 1;
    }

private:
    std::vector<std::uint8_t> covered_;
};

void convertLutAB(Converter& c, bool aToB)
{
    // Channel counts sit at bytes 8 and 9. B and M curves have one per PCS channel and A curves
    // one per device channel, which is why the sides swap between 'mAB ' and 'mBA '.
    const std::uint32_t inputs = c.byteAt(8);
    const std::uint32_t outputs = c.byteAt(9);
    const std::uint32_t offB = c.count32(12);
    const std::uint32_t offMatrix = c.count32(16);
    const std::uint32_t offM = c.count32(20);
    const std::uint32_t offClut = c.count32(24);
    const std::uint32_t offA = c.count32(28);
    const std::uint32_t pcsSide = aToB ? outputs : inputs;
    const std::uint32_t deviceSide = aToB ? inputs : outputs;
    Coverage coverage(c.size());
    // Claims the 32-byte header first, so an element offset that points into it converts nothing.
    coverage.cover(0, 32);
    // Every decision below is taken on a field that is converted in the same
    // step (read in host order either way), so that both directions take it
    // alike; an element header is converted even when its body is not.
    auto curves = [&c, &coverage](std::uint32_t offset, std::uint32_t count) {
        // Curves lie back to back, each padded to 4 bytes. A zero offset, an unknown element type
        // or any overlap ends the walk.
        std::uint64_t at = offset;
        for (std::uint32_t i = 0; offset != 0 && i < count && coverage.isFree(at, 12); ++i) {
            const std::uint32_t type = c.count32(at);
            coverage.cover(at, 12);
            std::uint64_t entries = 0;
            std::uint64_t unit = 0;
            if (type == nxoSig('c', 'u', 'r', 'v')) {
                entries = c.count32(at + 8);
                unit = 2;
            } else if (type == nxoSig('p', 'a', 'r', 'a')) {
                entries = static_cast<std::uint64_t>(nxoParaParamCount(static_cast<int>(c.count16(at + 8))));
                unit = 4;
            } else {
                break;
            }
            // E.g. a 'curv' with 3 entries: 12 + 6 = 18 pads to 20, so 8 body bytes are claimed.
            const std::uint64_t length = (12 + unit * entries + 3) & ~3ull;
            if (!coverage.isFree(at + 12, length - 12))
                break;
            if (unit == 2)
                c.run16(at + 12, entries);
            else
                c.run32(at + 12, entries);
            coverage.cover(at + 12, length - 12);
            at += length;
        }
    };
    curves(offB, pcsSide);
    curves(offM, pcsSide);
    curves(offA, deviceSide);
    // The matrix is 12 s15Fixed16 words (48 bytes), converted only when all of them are free.
    if (offMatrix != 0 && coverage.isFree(offMatrix, 48)) {
        c.run32(offMatrix, 12);
        coverage.cover(offMatrix, 48);
    }
    // Grid points per input sit at offClut + 0..15, and byte 16 is the entry precision; only 2
    // (16-bit entries) needs swapping. E.g. 3 inputs with grid 9 and 3 outputs give 3 * 729 = 2187
    // entries. The loop stops multiplying once entries passes the block size, which keeps the
    // product within 64 bits.
    if (offClut != 0 && inputs <= 16 && coverage.isFree(offClut, 20) && c.byteAt(offClut + 16) == 2) {
        std::uint64_t entries = outputs;
        for (std::uint32_t i = 0; i < inputs && entries <= c.size(); ++i)
            entries *= c.byteAt(offClut + i);
        if (coverage.isFree(offClut, 20 + 2 * entries))
            c.run16(offClut + 20, entries);
    }
}

void convertLut16(Converter& c)
{
    // Nine s15Fixed16 matrix words at 12. The input tables, the CLUT and the output tables then
    // follow as one run of 16-bit words from 52.
    c.run32(12, 9);
    const std::uint64_t inputs = c.byteAt(8);
    const std::uint64_t outputs = c.byteAt(9);
    const std::uint64_t grid = c.byteAt(10);
    const std::uint64_t inEntries = c.count16(48);
    const std::uint64_t outEntries = c.count16(50);
    std::uint64_t clut = outputs;
    for (std::uint64_t i = 0; i < inputs && clut <= c.size(); ++i)
        clut *= grid;
    // E.g. 3 inputs with 256 entries each, grid 17 and 3 outputs with 4096 entries each: 768 +
    // 14739 + 12288 = 27795 words.
    const std::uint64_t total = inputs * inEntries + clut + outputs * outEntries;
    c.run16(52, total);
}

void convertMluc(Converter& c)
{
    const std::uint64_t count = c.count32(8);
    const std::uint64_t recordSize = c.count32(12);
    // Each 12-byte record holds two 16-bit codes, a 32-bit length and a 32-bit offset.
    for (std::uint64_t i = 0; i < count && c.fits(16 + 12 * i, 12); ++i) {
        const std::uint64_t at = 16 + 12 * i;
        c.field16(at);
        c.field16(at + 2);
        c.field32(at + 4);
        c.field32(at + 8);
    }
    // Records narrower than 12 bytes would put the strings over the records.
    const std::uint64_t strings = 16 + count * (recordSize < 12 ? 12 : recordSize);
    // Everything after the records is treated as UTF-16 text and swapped up to the end of the
    // block.
    if (strings < c.size())
        c.run16(strings, (c.size() - strings) / 2);
}

void convertNamedColors(Converter& c)
{
    c.field32(8);
    const std::uint64_t count = c.count32(12);
    const std::uint64_t coordinates = c.count32(16);
    // Each colour has a 32-byte name, 3 PCS words and the device words. E.g. 4 coordinates give a
    // stride of 32 + 14 = 46 bytes, with colours starting at 84.
    const std::uint64_t stride = 32 + 2 * (3 + coordinates);
    for (std::uint64_t i = 0; i < count && c.fits(84 + stride * i, stride); ++i)
        c.run16(84 + stride * i + 32, 3 + coordinates);
}

void convertSequence(Converter& c)
{
    const std::uint64_t count = c.count32(8);
    std::uint64_t at = 12;
    // Each entry is five 32-bit fields followed by two descriptions, one after the other.
    for (std::uint64_t i = 0; i < count && c.fits(at, 20); ++i) {
        c.run32(at, 5);
        at += 20;
        for (int text = 0; text < 2; ++text) {
            // Only version-2 descriptions have a length that can be known;
            // anything else ends the conversion of the sequence.
            if (!c.fits(at, 4))
                return;
            if (c.count32(at) != nxoSig('d', 'e', 's', 'c'))
                return;
            // The length is read while the counts are in host order.
            Converter inner(c.data() + at, static_cast<std::uint32_t>(c.size() - at), c.toHost());
            std::uint64_t length = 0;
            // Measured after converting when going to host and before converting when going to
            // file, so descLength always sees host-order counts.
            if (c.toHost()) {
                convertDesc(inner);
                length = descLength(c, at);
            } else {
                length = descLength(c, at);
                convertDesc(inner);
            }
            if (length == 0)
                return;
            at += length;
        }
    }
}

std::uint32_t convertElement(Converter& c, std::uint32_t type)
{
    // Only 'curv' and 'para' return a size; every other type returns 0.
    switch (type) {
    case nxoSig('X', 'Y', 'Z', ' '):
        // Only whole 12-byte triples are converted. E.g. size 20 gives 1 triple (3 fields), and a
        // trailing partial triple stays as it is.
        if (c.size() > 8)
            c.run32(8, (c.size() - 8) / 12 * 3);
        return 0;
    case nxoSig('b', 'f', 'd', ' '): {
        // The UCR count and its words come first, then the black-generation count and its words,
        // each placed by the count before it.
        const std::uint64_t ucr = c.count32(8);
        c.run16(12, ucr);
        const std::uint64_t bg = c.count32(12 + 2 * ucr);
        c.run16(16 + 2 * ucr, bg);
        return 0;
    }
    case nxoSig('c', 'h', 'r', 'm'): {
        // A 16-bit channel count, a 16-bit phosphor code, then an x, y pair of 32-bit values per
        // channel.
        const std::uint64_t channels = c.count16(8);
        c.field16(10);
        c.run32(12, 2 * channels);
        return 0;
    }
    case nxoSig('c', 'l', 'r', 'o'):
        c.field32(8);
        return 0;
    case nxoSig('c', 'l', 'r', 't'): {
        const std::uint64_t count = c.count32(8);
        // Each 38-byte entry is a 32-byte name followed by 3 PCS words.
        for (std::uint64_t i = 0; i < count && c.fits(12 + 38 * i, 38); ++i)
            c.run16(12 + 38 * i + 32, 3);
        return 0;
    }
    case nxoSig('c', 'u', 'r', 'v'): {
        const std::uint64_t count = c.count32(8);
        c.run16(12, count);
        return roundUp4(12 + 2 * count);
    }
    case nxoSig('p', 'a', 'r', 'a'): {
        // An unknown function type gives 0 parameters, so only the 12-byte header is counted.
        const int params = nxoParaParamCount(static_cast<int>(c.count16(8)));
        c.run32(12, static_cast<std::uint64_t>(params));
        return roundUp4(12 + 4 * static_cast<std::uint64_t>(params));
    }
    case nxoSig('d', 'a', 't', 'a'):
        c.field32(8);
        return 0;
    case nxoSig('d', 'e', 's', 'c'):
        convertDesc(c);
        return 0;
    case nxoSig('d', 't', 'i', 'm'):
        c.run16(8, 6);
        return 0;
    case nxoSig('m', 'A', 'B', ' '):
        convertLutAB(c, true);
        return 0;
    case nxoSig('m', 'B', 'A', ' '):
        convertLutAB(c, false);
        return 0;
    case nxoSig('m', 'e', 'a', 's'):
        c.run32(8, 7);
        return 0;
    case nxoSig('m', 'f', 't', '1'):
        // Only the matrix is converted; the 8-bit tables need no swap.
        c.run32(12, 9);
        return 0;
    case nxoSig('m', 'f', 't', '2'):
        convertLut16(c);
        return 0;
    case nxoSig('m', 'l', 'u', 'c'):
        convertMluc(c);
        return 0;
    case nxoSig('n', 'c', 'l', '2'):
        convertNamedColors(c);
        return 0;
    case nxoSig('p', 's', 'e', 'q'):
        convertSequence(c);
        return 0;
    case nxoSig('s', 'c', 'r', 'n'): {
        c.field32(8);
        const std::uint64_t channels = c.count32(12);
        c.run32(16, 3 * channels);
        return 0;
    }
    case nxoSig('s', 'f', '3', '2'):
        if (c.size() > 8)
            c.run32(8, (c.size() - 8) / 4);
        return 0;
    case nxoSig('s', 'i', 'g', ' '):
        c.field32(8);
        return 0;
    case nxoSig('v', 'i', 'e', 'w'):
        c.run32(8, 7);
        return 0;
    default:
        return 0;
    }
}

} // namespace

std::uint32_t nxoConvertTagDataSwap(std::uint8_t* data, std::uint32_t size, int toHost, int swap)
{
    // A block under 4 bytes cannot hold a type signature; swap 0 leaves every byte as it is.
    if (swap == 0 || data == nullptr || size < 4)
        return 0;
    Converter c(data, size, toHost != 0);
    const std::uint32_t type = c.count32(0);
    return convertElement(c, type);
}

std::uint32_t nxoConvertTagData(std::uint8_t* data, std::uint32_t size, int toHost)
{
    return nxoConvertTagDataSwap(data, size, toHost, nxoHostIsLittleEndian());
}

void nxoConvertProfileHeader(NxoProfileHeader* header)
{
    // Every 32-bit number field, swapped one by one.
    for (std::uint32_t* word :
         {&header->size, &header->cmm, &header->version, &header->deviceClass, &header->colorSpace, &header->pcs,
          &header->magic, &header->platform, &header->flags, &header->manufacturer, &header->model,
          &header->attributes[0], &header->attributes[1], &header->intent, &header->creator})
        nxoSwap32InPlace(word);
    // Goes through an unsigned copy, so the swap works on bits without relying on signed
    // conversion.
    for (std::int32_t& v : header->illuminant) {
        auto u = static_cast<std::uint32_t>(v);
        nxoSwap32InPlace(&u);
        v = static_cast<std::int32_t>(u);
    }
    for (std::uint16_t& v : header->dateTime)
        nxoSwap16InPlace(&v);
}

int nxoParaParamCount(int functionType)
{
    // Indexed by function type: types 0 to 4 take 1, 3, 4, 5 and 7 parameters.
    static const int counts[] = {1, 3, 4, 5, 7};
    return functionType >= 0 && functionType <= 4 ? counts[functionType] : 0;
}
