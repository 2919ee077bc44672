// The lut16, lutAToB and lutBToA writers. Layouts (numbers big-endian in the
// file, host order here):
//
// 'mft2': type, 0, byte 8 inputs i, 9 outputs o, 10 grid g, 11 0, 12..47
//   the 3 x 3 matrix, 48 input entries n, 50 output entries m, then i x n
//   input entries, o x g^i CLUT entries (last input fastest), o x m output
//   entries, all 16-bit.
// 'mAB ' / 'mBA ': type, 0, byte 8 inputs, 9 outputs, 10..11 0, then the
//   offsets of the B curves (12), matrix (16), M curves (20), CLUT (24) and
//   A curves (28), 0 for an absent element. The elements follow from byte
//   32 in the order B, A, M, matrix, CLUT, each padded to 4 bytes: a curve
//   is 'curv', 0, count, entries; the matrix 12 s15Fixed16 numbers; the
//   CLUT 16 grid bytes, precision 2, three zero bytes and its entries.
#include "profiles/NxoLutTags.h"

#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTagByteOrder.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t curvType = nxoSig('c', 'u', 'r', 'v');
// The ends of the version-2 Lab encoding the lut16 tables convert from and
// to (the version-4 encoding is the engine's own).
constexpr double v2LightnessTop = 100.0 * 65535.0 / 65280.0; // 100.390625
constexpr double v2ChromaTop = 127.0 + 255.0 / 256.0;        // 127.996
// No tag grows beyond this (the directory's sizes are 32-bit).
constexpr std::uint64_t maxTagBytes = 0x7FFFFFFFu;
constexpr std::int32_t one = 0x00010000;
constexpr std::int32_t identityMatrix[12] = {one, 0, 0, 0, one, 0, 0, 0, one, 0, 0, 0};

// A tag assembled in host order.
class TagBuffer {
public:
    explicit TagBuffer(std::uint64_t size)
        : bytes_(size, 0)
    {
    }
    void put8(std::uint64_t at, std::uint8_t v) { bytes_[at] = v; }
    void put16(std::uint64_t at, std::uint16_t v) { nxoPoke16(bytes_.data(), static_cast<std::uint32_t>(at), v); }
    void put32(std::uint64_t at, std::uint32_t v) { nxoPoke32(bytes_.data(), static_cast<std::uint32_t>(at), v); }
    void put16s(std::uint64_t at, const std::uint16_t* values, std::uint64_t count)
    {
        if (values != nullptr && count > 0)
            std::memcpy(bytes_.data() + at, values, 2 * count);
    }
    std::uint8_t* at(std::uint64_t offset) { return bytes_.data() + offset; }
    NxoErr store(NxoProfile* profile, std::uint32_t signature) const
    {
        return nxoSetProfileTag(profile, signature, static_cast<std::uint32_t>(bytes_.size()), bytes_.data());
    }

private:
    std::vector<std::uint8_t> bytes_;
};

bool isLab(NxoSignature space)
{
    return space == nxoSigLab;
}

bool validChannels(int n)
{
    return n >= 1 && n <= nxoMaxLutChannels;
}

bool validGrid(int g)
{
    return g >= 2 && g <= 255;
}

// Entries of the CLUT: outputs x the product of the input grids, or 0 past
// what a tag can hold.
std::uint64_t clutEntries(int inputs, int outputs, const std::uint8_t* grid)
{
    std::uint64_t n = static_cast<std::uint64_t>(outputs);
    for (int k = 0; k < inputs; ++k) {
        n *= grid[k];
        if (2 * n > maxTagBytes)
            return 0;
    }
    return n;
}

enum class Side {
    Input, // curves applied forwards
    Output // curves applied inversely
};

// m samples of channel k between lo and top, through the side's curve, as
// 16-bit entries over lo..q.
NxoErr sampleChannel(NxoSignature space, int k, int m, double top, double q, const NxoTransferCurves* curves, Side side,
                     std::uint16_t* out)
{
    const double lo = nxoChannelMinimum(space, k);
    for (int j = 0; j < m; ++j) {
        double x = lo + j * (top - lo) / (m - 1);
        if (curves != nullptr) {
            const NxoErr err = side == Side::Input ? nxoTransferCurvesApply(curves, space, k, x, &x)
                                                   : nxoTransferCurvesInverse(curves, space, k, x, &x);
            if (err != nxoNoErr)
                return err;
        }
        out[j] = nxoQuantize16(x, lo, q);
    }
    return nxoNoErr;
}

// The lut16 table of channel k: the input side samples up to the version-2
// Lab encoding's ends, the output side quantises over them.
NxoErr lut16Table(NxoSignature space, int k, int m, const NxoTransferCurves* curves, Side side, std::uint16_t* out)
{
    const double hi = nxoEngineChannelMaximum(space, k);
    double top = hi;
    double q = hi;
    if (isLab(space) && k < 3) {
        const double end = k == 0 ? v2LightnessTop : v2ChromaTop;
        (side == Side::Input ? top : q) = end;
    }
    return sampleChannel(space, k, m, top, q, curves, side, out);
}

std::uint64_t curveBytes(int m)
{
    return nxoPad4(12 + 2 * static_cast<std::uint32_t>(m));
}

// One grid-point count for every input channel (0, refused later, for one
// that does not fit a byte).
void uniformGrid(NxoSignature inputSpace, int gridPoints, std::uint8_t* grid)
{
    const int inputs = nxoChannelCount(inputSpace);
    for (int k = 0; k < inputs && k < 16; ++k)
        grid[k] = static_cast<std::uint8_t>(gridPoints < 0 || gridPoints > 255 ? 0 : gridPoints);
}

bool isAToB(std::uint32_t signature)
{
    return signature == nxoSig('A', '2', 'B', '0') || signature == nxoSig('A', '2', 'B', '1')
           || signature == nxoSig('A', '2', 'B', '2');
}

} // namespace

// The version-4 Lab encoding is the engine's, so the curves sample and
// quantise over the engine's range on either side.
NxoErr nxoWriteLutABCurve(std::uint8_t* element, NxoSignature space, int k, int m, const NxoTransferCurves* curves,
                          int inverse)
{
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(m));
    const double hi = nxoEngineChannelMaximum(space, k);
    const NxoErr err =
        sampleChannel(space, k, m, hi, hi, curves, inverse != 0 ? Side::Output : Side::Input, entries.data());
    if (err != nxoNoErr)
        return err;
    nxoPoke32(element, 0, curvType);
    nxoPoke32(element, 8, static_cast<std::uint32_t>(m));
    std::memcpy(element + 12, entries.data(), 2 * entries.size());
    return nxoNoErr;
}

NxoErr nxoWriteLutABCurves(std::uint8_t* elements, NxoSignature space, int m, const NxoTransferCurves* curves,
                           int inverse)
{
    for (int k = 0; k < nxoChannelCount(space); ++k) {
        if (const NxoErr err = nxoWriteLutABCurve(elements, space, k, m, curves, inverse))
            return err;
        elements += curveBytes(m);
    }
    return nxoNoErr;
}

void nxoWriteLutABClut(std::uint8_t* element, const std::uint8_t* gridPoints, std::uint64_t entries,
                       const std::uint16_t* clut)
{
    std::memcpy(element, gridPoints, 16);
    element[16] = 2;
    if (clut != nullptr && entries > 0)
        std::memcpy(element + 20, clut, 2 * entries);
}

int nxoLutEntriesRound255(int n)
{
    const int r = static_cast<int>(std::lround(n / 255.0)) * 255;
    return r < 3 ? 2 : r;
}

int nxoLutEntriesRound257(int n)
{
    const int r = static_cast<int>(std::lround(n / 257.0)) * 257;
    return r < 3 ? 2 : r;
}

int nxoLutEntriesPow2(int n)
{
    if (n < 2)
        return 2;
    return 1 << static_cast<int>(std::lround(std::log2(static_cast<double>(n))));
}

std::uint32_t nxoPad4(std::uint32_t n)
{
    return (n + 3u) & ~3u;
}

int nxoIsIdentityLutMatrix(const std::int32_t* matrix)
{
    return matrix == nullptr || std::memcmp(matrix, identityMatrix, sizeof identityMatrix) == 0 ? 1 : 0;
}

std::uint64_t nxoLutClutSize(NxoSignature inputSpace, NxoSignature outputSpace, int gridPoints)
{
    std::uint64_t size = 2 * static_cast<std::uint64_t>(nxoChannelCount(outputSpace));
    for (int k = 0; k < nxoChannelCount(inputSpace); ++k)
        size *= static_cast<std::uint64_t>(gridPoints < 0 ? 0 : gridPoints);
    return size;
}

namespace {

// The lut16 with its tables filled by fill(tag, offset of the input tables,
// offset of the output tables).
template <typename Fill>
NxoErr writeLut16(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace, int inputEntries,
                  NxoSignature outputSpace, int outputEntries, const std::int32_t* matrix, int gridPoints,
                  const std::uint16_t* clut, Fill fill)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    const int i = nxoChannelCount(inputSpace);
    const int o = nxoChannelCount(outputSpace);
    if (!validChannels(i) || !validChannels(o) || !validGrid(gridPoints) || inputEntries < 2
        || inputEntries > nxoMaxLutEntries || outputEntries < 2 || outputEntries > nxoMaxLutEntries)
        return nxoErrBadArgument;
    std::uint8_t grid[nxoMaxLutChannels];
    std::memset(grid, gridPoints, sizeof grid);
    const std::uint64_t clutCount = clutEntries(i, o, grid);
    const std::uint64_t inBytes = 2ull * i * inputEntries;
    const std::uint64_t size = 52 + inBytes + 2 * clutCount + 2ull * o * outputEntries;
    if (clutCount == 0 || size > maxTagBytes)
        return nxoErrBadArgument;
    TagBuffer tag(size);
    tag.put32(0, nxoSig('m', 'f', 't', '2'));
    tag.put8(8, static_cast<std::uint8_t>(i));
    tag.put8(9, static_cast<std::uint8_t>(o));
    tag.put8(10, static_cast<std::uint8_t>(gridPoints));
    const std::int32_t* m = matrix != nullptr ? matrix : identityMatrix;
    for (int k = 0; k < 9; ++k)
        tag.put32(12 + 4 * k, static_cast<std::uint32_t>(m[k]));
    tag.put16(48, static_cast<std::uint16_t>(inputEntries));
    tag.put16(50, static_cast<std::uint16_t>(outputEntries));
    tag.put16s(52 + inBytes, clut, clutCount);
    const NxoErr err = fill(tag, 52, 52 + inBytes + 2 * clutCount);
    return err != nxoNoErr ? err : tag.store(profile, signature);
}

} // namespace

NxoErr nxoSetProfileLut16(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace, int inputEntries,
                          const std::uint16_t* inputTables, NxoSignature outputSpace, int outputEntries,
                          const std::uint16_t* outputTables, const std::int32_t* matrix, int gridPoints,
                          const std::uint16_t* clut)
{
    if (profile != nullptr && (inputTables == nullptr || outputTables == nullptr))
        return nxoErrBadArgument;
    const std::uint64_t inCount = static_cast<std::uint64_t>(nxoChannelCount(inputSpace)) * inputEntries;
    const std::uint64_t outCount = static_cast<std::uint64_t>(nxoChannelCount(outputSpace)) * outputEntries;
    return writeLut16(profile, signature, inputSpace, inputEntries, outputSpace, outputEntries, matrix, gridPoints,
                      clut, [&](TagBuffer& tag, std::uint64_t in, std::uint64_t out) {
                          tag.put16s(in, inputTables, inCount);
                          tag.put16s(out, outputTables, outCount);
                          return nxoNoErr;
                      });
}

int nxoLut16TableLength(NxoSignature inputSpace, int requested)
{
    if (isLab(inputSpace)) {
        const int m = nxoLutEntriesRound257(requested);
        return m < 258 ? 257 : m;
    }
    return nxoLutEntriesRound255(requested) + 1;
}

NxoErr nxoSetProfileLut16FromCurves(const NxoLut16Request* r)
{
    if (r == nullptr || r->profile == nullptr)
        return nxoErrNoProfile;
    if (r->tableLength > nxoMaxLutEntries)
        return nxoErrBadArgument;
    const int m = nxoLut16TableLength(r->inputSpace, r->tableLength);
    auto fill = [r, m](TagBuffer& tag, std::uint64_t in, std::uint64_t out) {
        std::vector<std::uint16_t> table(static_cast<std::size_t>(m));
        const struct {
            NxoSignature space;
            const NxoTransferCurves* curves;
            Side side;
            std::uint64_t at;
        } sides[] = {{r->inputSpace, r->inputCurves, Side::Input, in},
                     {r->outputSpace, r->outputCurves, Side::Output, out}};
        for (const auto& s : sides) {
            for (int k = 0; k < nxoChannelCount(s.space); ++k) {
                const NxoErr err = lut16Table(s.space, k, m, s.curves, s.side, table.data());
                if (err != nxoNoErr)
                    return err;
                tag.put16s(s.at + 2ull * k * m, table.data(), table.size());
            }
        }
        return nxoNoErr;
    };
    return writeLut16(r->profile, r->signature, r->inputSpace, m, r->outputSpace, m, r->matrix, r->gridPoints, r->clut,
                      fill);
}

NxoErr nxoSetProfileLutAB(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                          const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                          const NxoTransferCurves* outputCurves, const std::int32_t* matrix,
                          const std::uint8_t* gridPoints, int tableLength, const std::uint16_t* clut)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    const int i = nxoChannelCount(inputSpace);
    const int o = nxoChannelCount(outputSpace);
    if (!validChannels(i) || !validChannels(o) || tableLength > nxoMaxLutEntries)
        return nxoErrBadArgument;
    const bool aToB = isAToB(signature);

    // Curve lengths per side; the PCS output of Lab takes a power of 2 plus
    // one, so that a grid of such curves has a node on every whole value.
    const int h = nxoLutEntriesRound255(tableLength) + 1;
    const int inLength = inputCurves != nullptr ? h : 2;
    int outLength = outputCurves != nullptr ? h : 2;
    if (isLab(outputSpace))
        outLength = outputCurves != nullptr ? nxoLutEntriesPow2(h) + 1 : 257;

    // Which side is which: B faces the PCS, A the device.
    struct Curves {
        NxoSignature space;
        const NxoTransferCurves* curves;
        int inverse;
        int length;
    };
    const Curves input{inputSpace, inputCurves, 0, inLength};
    const Curves output{outputSpace, outputCurves, 1, outLength};
    const Curves& b = aToB ? output : input;
    const Curves& a = aToB ? input : output;
    const Curves m{b.space, nullptr, 0, aToB ? outLength : 2};

    const bool hasMatrix = !nxoIsIdentityLutMatrix(matrix);
    const bool hasClut = clut != nullptr || a.curves != nullptr;
    const bool hasM = hasMatrix && hasClut;
    std::uint8_t grid[16] = {};
    std::uint64_t clutCount = 0;
    if (hasClut) {
        if (gridPoints == nullptr)
            return nxoErrBadArgument;
        for (int k = 0; k < i; ++k) {
            if (!validGrid(gridPoints[k]))
                return nxoErrBadArgument;
            grid[k] = gridPoints[k];
        }
        clutCount = clutEntries(i, o, grid);
        if (clutCount == 0)
            return nxoErrBadArgument;
    }

    // Offsets in file order: B, A, M, matrix, CLUT.
    std::uint64_t at = 32;
    auto place = [&at](bool present, std::uint64_t bytes) {
        const std::uint64_t offset = present ? at : 0;
        at += present ? bytes : 0;
        return offset;
    };
    const std::uint64_t offB = place(true, nxoChannelCount(b.space) * curveBytes(b.length));
    const std::uint64_t offA = place(hasClut, nxoChannelCount(a.space) * curveBytes(a.length));
    const std::uint64_t offM = place(hasM, nxoChannelCount(m.space) * curveBytes(m.length));
    const std::uint64_t offMatrix = place(hasMatrix, 48);
    const std::uint64_t offClut = place(hasClut, nxoPad4(static_cast<std::uint32_t>(20 + 2 * clutCount)));
    if (at > maxTagBytes)
        return nxoErrBadArgument;

    TagBuffer tag(at);
    tag.put32(0, aToB ? nxoSig('m', 'A', 'B', ' ') : nxoSig('m', 'B', 'A', ' '));
    tag.put8(8, static_cast<std::uint8_t>(i));
    tag.put8(9, static_cast<std::uint8_t>(o));
    const std::uint64_t offsets[5] = {offB, offMatrix, offM, offClut, offA};
    for (int k = 0; k < 5; ++k)
        tag.put32(12 + 4 * k, static_cast<std::uint32_t>(offsets[k]));
    NxoErr err = nxoWriteLutABCurves(tag.at(offB), b.space, b.length, b.curves, b.inverse);
    if (err == nxoNoErr && hasClut)
        err = nxoWriteLutABCurves(tag.at(offA), a.space, a.length, a.curves, a.inverse);
    if (err == nxoNoErr && hasM)
        err = nxoWriteLutABCurves(tag.at(offM), m.space, m.length, nullptr, 0);
    if (err != nxoNoErr)
        return err;
    for (int k = 0; hasMatrix && k < 12; ++k)
        tag.put32(offMatrix + 4 * k, static_cast<std::uint32_t>(matrix[k]));
    if (hasClut)
        nxoWriteLutABClut(tag.at(offClut), grid, clutCount, clut);
    return tag.store(profile, signature);
}

NxoErr nxoSetProfileLutABGrid(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                              const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                              const NxoTransferCurves* outputCurves, int gridPoints, int tableLength,
                              const std::uint16_t* clut)
{
    std::uint8_t grid[16] = {};
    uniformGrid(inputSpace, gridPoints, grid);
    return nxoSetProfileLutAB(profile, signature, inputSpace, inputCurves, outputSpace, outputCurves, nullptr, grid,
                              tableLength, clut);
}

NxoErr nxoSetProfileLut(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                        const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                        const NxoTransferCurves* outputCurves, const std::int32_t* matrix, int gridPoints,
                        int tableLength, const std::uint16_t* clut)
{
    if (profile == nullptr)
        return nxoErrNoProfile;
    if (!nxoIsProfileV4(profile)) {
        const NxoLut16Request request{profile,      signature, inputSpace, inputCurves, outputSpace,
                                      outputCurves, matrix,    gridPoints, tableLength, clut};
        return nxoSetProfileLut16FromCurves(&request);
    }
    std::int32_t withOffsets[12] = {};
    if (matrix != nullptr)
        std::memcpy(withOffsets, matrix, 9 * sizeof *matrix);
    std::uint8_t grid[16] = {};
    uniformGrid(inputSpace, gridPoints, grid);
    return nxoSetProfileLutAB(profile, signature, inputSpace, inputCurves, outputSpace, outputCurves,
                              matrix != nullptr ? withOffsets : nullptr, grid, tableLength, clut);
}
