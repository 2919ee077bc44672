// Writing and editing the lookup-table tags of ICC profiles: lut16 ('mft2')
// for profiles before version 4, lutAToB ('mAB ') and lutBToA ('mBA ') for
// version 4, and entry access to lut8 ('mft1') and lut16 tables.
//
// The writers take the caller's tables or sample each channel's value range
// in the engine's words (nxoChannelMinimum .. nxoEngineChannelMaximum of the
// colour-space signature), optionally through transfer curves: forwards on
// the tag's input side, inversely on its output side. A CLUT is given in the
// engine's words (nxoEncodeEngineColor16: Lab L 0..100, a and b -128..127)
// and its grid nodes lie on them; the tables convert Lab between those and
// the file's ICC encoding (version 2: L 0..100.390625, a and b
// -128..127.996; version 4 is the engine's own).
//
// Matrices are s15Fixed16 numbers. A tag is built whole before it enters
// the handle (in host order, as every loaded tag): a writer that fails
// leaves the profile as it was.
#pragma once

#include "colour/NxoSignatures.h"
#include "print/NxoTransferCurves.h"
#include "profiles/NxoProfile.h"

#include <cstdint>

// The most entries a lut16 table, or a curve of a version-4 tag, may have.
constexpr int nxoMaxLutEntries = 4096;
// The most channels either side of a tag may have (as the engine reads them).
constexpr int nxoMaxLutChannels = 10;

// Table lengths: n / 255 (or 257) rounded to the nearest integer, times 255
// (257), and 2 when that is below 3; the power of 2 nearest to n in the log
// (2 below 2). nxoPad4 rounds up to a multiple of 4.
int nxoLutEntriesRound255(int n);
int nxoLutEntriesRound257(int n);
int nxoLutEntriesPow2(int n);
std::uint32_t nxoPad4(std::uint32_t n);
// 1 for null or the identity with zero offsets (12 numbers).
int nxoIsIdentityLutMatrix(const std::int32_t* matrix);
// CLUT bytes of a lut16: output channels x 2 x grid ^ input channels.
std::uint64_t nxoLutClutSize(NxoSignature inputSpace, NxoSignature outputSpace, int gridPoints);

// A lut16 from the caller's tables: per channel inputEntries (and
// outputEntries) 16-bit values, channel after channel; the matrix (9
// numbers, null: identity); the CLUT (nxoLutClutSize bytes of 16-bit
// entries, null: zero). 20703 for a null handle; 20003 for null tables, a
// table length outside 2..4096, a grid outside 2..255 or a space of more
// than 10 channels.
NxoErr nxoSetProfileLut16(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace, int inputEntries,
                          const std::uint16_t* inputTables, NxoSignature outputSpace, int outputEntries,
                          const std::uint16_t* outputTables, const std::int32_t* matrix, int gridPoints,
                          const std::uint16_t* clut);

struct NxoLut16Request {
    NxoProfile* profile;
    std::uint32_t signature;
    NxoSignature inputSpace;
    const NxoTransferCurves* inputCurves; // or null
    NxoSignature outputSpace;
    const NxoTransferCurves* outputCurves; // or null
    const std::int32_t* matrix;            // 9 numbers or null
    int gridPoints;
    int tableLength; // requested; see nxoLut16TableLength
    const std::uint16_t* clut;
};
// The table length a lut16 sampled from ranges takes: for a 'Lab ' input
// nxoLutEntriesRound257(r), at least 257; else nxoLutEntriesRound255(r) + 1.
int nxoLut16TableLength(NxoSignature inputSpace, int requested);
// A lut16 whose input and output tables sample the channel ranges. 20703,
// 20003 as nxoSetProfileLut16 (a length over 4096 included); a curve's code.
NxoErr nxoSetProfileLut16FromCurves(const NxoLut16Request* request);

// A version-4 tag: 'mAB ' for 'A2B0'..'A2B2', else 'mBA '. B curves always;
// CLUT and A curves when clut or the device side's curves are given (a
// null clut is zero); the matrix (12 numbers) unless it is the identity; M
// curves (straight ramps) when both matrix and CLUT are there. gridPoints
// holds 16 bytes, one per input channel (each 2..255 when there is a
// CLUT). 20703, 20003 (and a curve's code) as above.
NxoErr nxoSetProfileLutAB(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                          const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                          const NxoTransferCurves* outputCurves, const std::int32_t* matrix,
                          const std::uint8_t* gridPoints, int tableLength, const std::uint16_t* clut);
// The same without a matrix and with one grid-point count for every input.
NxoErr nxoSetProfileLutABGrid(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                              const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                              const NxoTransferCurves* outputCurves, int gridPoints, int tableLength,
                              const std::uint16_t* clut);
// lut16 before version 4, else lutAToB / lutBToA with the 3 x 3 matrix (or
// none) and zero offsets.
NxoErr nxoSetProfileLut(NxoProfile* profile, std::uint32_t signature, NxoSignature inputSpace,
                        const NxoTransferCurves* inputCurves, NxoSignature outputSpace,
                        const NxoTransferCurves* outputCurves, const std::int32_t* matrix, int gridPoints,
                        int tableLength, const std::uint16_t* clut);

// The elements of a version-4 tag, into zero-filled bytes in host order.
// A curve element of m entries for channel k of the space ('curv', 0, m,
// the entries; nxoPad4(12 + 2 m) bytes): the channel's range in the engine's
// words sampled through the curve, forwards or (inverse non-zero) inversely,
// straight without curves, and quantised to 16 bits over that range. A
// curve's code.
NxoErr nxoWriteLutABCurve(std::uint8_t* element, NxoSignature space, int k, int m, const NxoTransferCurves* curves,
                          int inverse);
// One such element per channel of the space, one after the other.
NxoErr nxoWriteLutABCurves(std::uint8_t* elements, NxoSignature space, int m, const NxoTransferCurves* curves,
                           int inverse);
// The CLUT element: the 16 grid-point bytes, precision 2, three zero bytes
// and the entries (left zero for a null clut).
void nxoWriteLutABClut(std::uint8_t* element, const std::uint8_t* gridPoints, std::uint64_t entries,
                       const std::uint16_t* clut);

// Entry access to 'mft1' and 'mft2' tags as loaded (host order); lut8
// entries are read as byte x 257 and written as their high byte. 20003 for
// a null handle or values, or an index outside the table; 20005 for
// another tag type; 5005 for an absent tag; 5015 for a table that runs
// past the tag's end. Each output of the header is optional.
NxoErr nxoGetProfileLutHeader(NxoProfile* profile, std::uint32_t signature, int* inputs, int* outputs,
                              int* inputEntries, int* outputEntries, int* gridPoints, std::int32_t* matrix);
NxoErr nxoGetProfileLutHeaderW(NxoProfileW* profile, std::uint32_t signature, int* inputs, int* outputs,
                               int* inputEntries, int* outputEntries, int* gridPoints, std::int32_t* matrix);
// The CLUT entries in order, at most maxCount of them.
NxoErr nxoGetProfileLutClut(NxoProfile* profile, std::uint32_t signature, std::uint16_t* values,
                            std::uint32_t maxCount);
NxoErr nxoGetProfileLutClutW(NxoProfileW* profile, std::uint32_t signature, std::uint16_t* values,
                             std::uint32_t maxCount);
// Entry index of every input (output) table: one value per channel.
NxoErr nxoGetLutInputEntry(NxoProfile* profile, std::uint32_t signature, int index, std::uint16_t* values);
NxoErr nxoGetLutInputEntryW(NxoProfileW* profile, std::uint32_t signature, int index, std::uint16_t* values);
NxoErr nxoSetLutInputEntry(NxoProfile* profile, std::uint32_t signature, int index, const std::uint16_t* values);
NxoErr nxoGetLutOutputEntry(NxoProfile* profile, std::uint32_t signature, int index, std::uint16_t* values);
NxoErr nxoGetLutOutputEntryW(NxoProfileW* profile, std::uint32_t signature, int index, std::uint16_t* values);
NxoErr nxoSetLutOutputEntry(NxoProfile* profile, std::uint32_t signature, int index, const std::uint16_t* values);
