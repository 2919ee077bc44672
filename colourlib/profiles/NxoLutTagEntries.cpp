// Entry access to lut8 ('mft1') and lut16 ('mft2') tags as the handle holds
// them (host order). Both share one header: type, 0, byte 8 inputs, 9
// outputs, 10 grid points, 12..47 the matrix; lut16 adds the table lengths
// at 48 and 50 and its tables start at 52, lut8 tables (256 bytes each)
// start at 48. Input tables, CLUT and output tables follow each other.
#include "profiles/NxoLutTags.h"

#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <vector>

namespace {

// Tag types the entry functions accept; any other type fails in readLayout.
constexpr std::uint32_t lut8Type = nxoSig('m', 'f', 't', '1');
constexpr std::uint32_t lut16Type = nxoSig('m', 'f', 't', '2');

// Byte offsets inside the tag of the input tables, grid and output tables, derived from the header
// by readLayout; unit() is the entry size, 2 bytes for lut16 and 1 for lut8.
struct LutLayout {
    bool wide;
    int inputs;
    int outputs;
    int inEntries;
    int outEntries;
    int grid;
    std::uint64_t clutCount;
    std::uint64_t inTables;
    std::uint64_t clut;
    std::uint64_t outTables;
    std::uint64_t unit() const { return wide ? 2 : 1; }
};

// Reader callback: profile, tag, byte offset, byte count passed by address, destination buffer.
template <typename Profile>
using ReadBytes = NxoErr (*)(Profile*, std::uint32_t, std::uint32_t, std::uint32_t*, void*);

// count bytes at a 64-bit offset: 5015 for a range no tag can hold.
template <typename Profile>
NxoErr readAt(Profile* profile, std::uint32_t signature, std::uint64_t offset, std::uint32_t count, void* buffer,
              ReadBytes<Profile> read)
{
    // Offsets computed in 64 bits may lie past what a 32-bit offset can express; those fail here
    // instead of being truncated onto other bytes. The count goes by the address of this
    // function's own copy, so the caller's value is untouched.
    if (offset > 0xFFFFFFFFu)
        return nxoErrTagRange;
    return read(profile, signature, static_cast<std::uint32_t>(offset), &count, buffer);
}

template <typename Profile>
NxoErr readLayout(Profile* profile, std::uint32_t signature, LutLayout* l, std::int32_t* matrix,
                  ReadBytes<Profile> read)
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    // Four bytes first to learn the type, then the whole 48- or 52-byte header; h is sized for the
    // larger.
    std::uint8_t h[52];
    NxoErr err = readAt(profile, signature, 0, 4, h, read);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t type = nxoPeek32(h, 0);
    if (type != lut8Type && type != lut16Type)
        return nxoErrUnexpectedTagType;
    l->wide = type == lut16Type;
    err = readAt(profile, signature, 0, l->wide ? 52 : 48, h, read);
    if (err != nxoNoErr)
        return err;
    l->inputs = h[8];
    l->outputs = h[9];
    l->grid = h[10];
    l->inEntries = l->wide ? nxoPeek16(h, 48) : 256;
    l->outEntries = l->wide ? nxoPeek16(h, 50) : 256;
    // A count past any tag's size stands for itself only as far as needed:
    // the reads beyond the tag are refused.
    l->clutCount = static_cast<std::uint64_t>(l->outputs);
    // Example: 3 inputs of 33 points and 3 outputs give 107811 entries; once the product passes 32
    // bits the loop stops, so the value stays large without wrapping.
    for (int k = 0; k < l->inputs && l->clutCount <= 0xFFFFFFFFu; ++k)
        l->clutCount *= static_cast<std::uint64_t>(l->grid);
    l->inTables = l->wide ? 52 : 48;
    // Input tables sit after the header, the grid after them and the output tables after the grid.
    // lut8 with 3 inputs: grid at 48 + 3 * 256 = 816.
    l->clut = l->inTables + l->unit() * l->inputs * static_cast<std::uint64_t>(l->inEntries);
    l->outTables = l->clut + l->unit() * l->clutCount;
    // The matrix comes back as the raw s15Fixed16 words, unconverted.
    if (matrix != nullptr)
        for (int k = 0; k < 9; ++k)
            matrix[k] = static_cast<std::int32_t>(nxoPeek32(h, 12 + 4 * k));
    return nxoNoErr;
}

template <typename Profile>
NxoErr header(Profile* profile, std::uint32_t signature, int* inputs, int* outputs, int* inputEntries,
              int* outputEntries, int* gridPoints, std::int32_t* matrix, ReadBytes<Profile> read)
{
    LutLayout l{};
    const NxoErr err = readLayout(profile, signature, &l, matrix, read);
    if (err != nxoNoErr)
        return err;
    // Each output pointer is optional; a null one is skipped.
    const std::pair<int*, int> fields[] = {{inputs, l.inputs},
                                           {outputs, l.outputs},
                                           {inputEntries, l.inEntries},
                                           {outputEntries, l.outEntries},
                                           {gridPoints, l.grid}};
    for (const auto& f : fields)
        if (f.first != nullptr)
            *f.first = f.second;
    return nxoNoErr;
}

template <typename Profile>
NxoErr clut(Profile* profile, std::uint32_t signature, std::uint16_t* values, std::uint32_t maxCount,
            ReadBytes<Profile> read)
{
    LutLayout l{};
    NxoErr err = readLayout(profile, signature, &l, nullptr, read);
    if (err != nxoNoErr)
        return err;
    // The layout is read first, so a wrong tag type is reported before a null buffer.
    if (values == nullptr)
        return nxoErrBadArgument;
    // At most maxCount entries are read; a count of 0 reads nothing and succeeds.
    const std::uint64_t count = std::min<std::uint64_t>(maxCount, l.clutCount);
    if (count == 0)
        return nxoNoErr;
    if (count * l.unit() > 0xFFFFFFFFu)
        return nxoErrTagRange;
    const auto bytes = static_cast<std::uint32_t>(count * l.unit());
    // lut16 entries go straight into values; lut8 bytes are read into a buffer and widened by 257,
    // so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
    if (l.wide)
        return readAt(profile, signature, l.clut, bytes, values, read);
    std::vector<std::uint8_t> narrow(bytes);
    err = readAt(profile, signature, l.clut, bytes, narrow.data(), read);
    // Values are written only after the read succeeded.
    for (std::uint32_t k = 0; err == nxoNoErr && k < bytes; ++k)
        values[k] = static_cast<std::uint16_t>(narrow[k] * 257);
    return err;
}

// Where entry index of channel c of the input or output tables lies.
std::uint64_t entryOffset(const LutLayout& l, bool input, int index, int channel)
{
    // Each channel's table is entries long and follows the previous channel's. lut8 input channel
    // 1, entry 10: 48 + 1 * 256 + 10 = 314.
    const int entries = input ? l.inEntries : l.outEntries;
    const std::uint64_t start = input ? l.inTables : l.outTables;
    return start + l.unit() * (static_cast<std::uint64_t>(channel) * entries + index);
}

template <typename Profile>
NxoErr getEntry(Profile* profile, std::uint32_t signature, bool input, int index, std::uint16_t* values,
                ReadBytes<Profile> read)
{
    LutLayout l{};
    NxoErr err = readLayout(profile, signature, &l, nullptr, read);
    if (err != nxoNoErr)
        return err;
    // index must name an entry of the chosen tables.
    if (values == nullptr || index < 0 || index >= (input ? l.inEntries : l.outEntries))
        return nxoErrBadArgument;
    const int channels = input ? l.inputs : l.outputs;
    for (int c = 0; c < channels && err == nxoNoErr; ++c) {
        std::uint8_t raw[2] = {};
        err = readAt(profile, signature, entryOffset(l, input, index, c), static_cast<std::uint32_t>(l.unit()), raw,
                     read);
        // lut16 entries are taken through nxoPeek16; lut8 ones are widened by 257 as in clut.
        values[c] = l.wide ? nxoPeek16(raw, 0) : static_cast<std::uint16_t>(raw[0] * 257);
    }
    return err;
}

NxoErr setEntry(NxoProfile* profile, std::uint32_t signature, bool input, int index, const std::uint16_t* values)
{
    LutLayout l{};
    NxoErr err = readLayout(profile, signature, &l, nullptr, nxoReadProfileTagBytes);
    if (err != nxoNoErr)
        return err;
    if (values == nullptr || index < 0 || index >= (input ? l.inEntries : l.outEntries))
        return nxoErrBadArgument;
    const int channels = input ? l.inputs : l.outputs;
    // Every place is checked before the first is written.
    const std::uint64_t last = entryOffset(l, input, index, channels - 1) + l.unit();
    std::uint32_t size = nxoProfileTagSize(profile, signature);
    if (channels > 0 && last > size)
        return nxoErrTagRange;
    for (int c = 0; c < channels && err == nxoNoErr; ++c) {
        std::uint8_t raw[2];
        if (l.wide)
            nxoPoke16(raw, 0, values[c]);
        else
            raw[0] = static_cast<std::uint8_t>(values[c] >> 8);
        // Writing stops at the first channel that fails.
        err = nxoWriteProfileTagBytes(profile, signature, static_cast<std::uint32_t>(entryOffset(l, input, index, c)),
                                      static_cast<std::uint32_t>(l.unit()), raw);
    }
    return err;
}

} // namespace

// The header, grid and entry readers each have a W variant bound to the W reader; the setters take
// only NxoProfile handles.
NxoErr nxoGetProfileLutHeader(NxoProfile* profile, std::uint32_t signature, int* inputs, int* outputs,
                              int* inputEntries, int* outputEntries, int* gridPoints, std::int32_t* matrix)
{
    return header(profile, signature, inputs, outputs, inputEntries, outputEntries, gridPoints, matrix,
                  nxoReadProfileTagBytes);
}

NxoErr nxoGetProfileLutHeaderW(NxoProfileW* profile, std::uint32_t signature, int* inputs, int* outputs,
                               int* inputEntries, int* outputEntries, int* gridPoints, std::int32_t* matrix)
{
    return header(profile, signature, inputs, outputs, inputEntries, outputEntries, gridPoints, matrix,
                  nxoReadProfileTagBytesW);
}

NxoErr nxoGetProfileLutClut(NxoProfile* profile, std::uint32_t signature, std::uint16_t* values, std::uint32_t maxCount)
{
    return clut(profile, signature, values, maxCount, nxoReadProfileTagBytes);
}

NxoErr nxoGetProfileLutClutW(NxoProfileW* profile, std::uint32_t signature, std::uint16_t* values,
                             std::uint32_t maxCount)
{
    return clut(profile, signature, values, maxCount, nxoReadProfileTagBytesW);
}

NxoErr nxoGetLutInputEntry(NxoProfile* profile, std::uint32_t signature, int index, std::uint16_t* values)
{
    return getEntry(profile, signature, true, index, values, nxoReadProfileTagBytes);
}

NxoErr nxoGetLutInputEntryW(NxoProfileW* profile, std::uint32_t signature, int index, std::uint16_t* values)
{
    return getEntry(profile, signature, true, index, values, nxoReadProfileTagBytesW);
}

NxoErr nxoSetLutInputEntry(NxoProfile* profile, std::uint32_t signature, int index, const std::uint16_t* values)
{
    return setEntry(profile, signature, true, index, values);
}

NxoErr nxoGetLutOutputEntry(NxoProfile* profile, std::uint32_t signature, int index, std::uint16_t* values)
{
    return getEntry(profile, signature, false, index, values, nxoReadProfileTagBytes);
}

NxoErr nxoGetLutOutputEntryW(NxoProfileW* profile, std::uint32_t signature, int index, std::uint16_t* values)
{
    return getEntry(profile, signature, false, index, values, nxoReadProfileTagBytesW);
}

NxoErr nxoSetLutOutputEntry(NxoProfile* profile, std::uint32_t signature, int index, const std::uint16_t* values)
{
    return setEntry(profile, signature, false, index, values);
}
