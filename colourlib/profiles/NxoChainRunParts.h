// What the two ways of running a compiled chain share: blocks whose rows
// are pixels (NxoChainRun.cpp), or, with AVX2 and fused multiply-adds,
// blocks whose rows are channels (NxoChainRunRows.cpp). Both take the same
// operations on the same values, so both give the stages' words.
#pragma once

#include "profiles/NxoChainRun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels a block holds.
constexpr std::size_t nxoChainBlock = 256;

// A block whose rows are pixels.
using NxoChainPixels = double[nxoChainBlock][nxoMaxStageChannels];

// Whether runs take blocks of channel rows: where the processor has AVX2
// and fused multiply-adds, and tests have not turned AVX2 off.
bool nxoChainRunTakesRows();
// Whether those rows' operations take eight values a vector: where the
// processor has AVX-512 (its foundation and byte-and-word instructions) as
// well.
bool nxoChainRunTakesEights();

// One operation on the first n pixels of a block whose rows are pixels
// (bytes: the run's results become bytes), as runs without AVX2 take it.
void nxoChainApplyToPixels(const NxoChainOp& op, NxoChainPixels& pixels, std::size_t n, bool bytes);

// The full scale of the engine's XYZ words (0 to 100 scale).
double nxoChainXyzFull();

// The CIELAB function of every XYZ word over D50's X, Y and Z, as the
// stages take it.
const std::array<std::vector<double>, 3>& nxoChainLabFOfWords();

// Channel c of an InverseCurves operation at one value: sampled where the
// run has the curve's samples (and, in runs of bytes, the word lies clear of
// a byte's step, or the step's linear value settles the byte), else
// evaluated as the stages evaluate it.
double nxoChainInverse(const NxoChainOp& op, std::size_t c, double x, bool bytes);

// w / 65535 for a word w, without a division and to the same bit:
// 1 / 65535 is 2^-16 + 2^-32 + 2^-48 + ... in binary, so w times the first
// three terms is exact, the rest adds below the last bit, and the quotient
// (w's bits repeated) never lies near a rounding tie.
constexpr double nxoWordUnitHigh = 0x1.00010001p-16;
constexpr double nxoWordUnitLow = 0x1.000100010001p-64;

inline double nxoUnitOfWord(std::uint32_t w)
{
    const auto x = static_cast<double>(w);
    return x * nxoWordUnitHigh + x * nxoWordUnitLow;
}

// The run in blocks of channel rows, with AVX2 and fused multiply-adds
// (nxoChainRunApply8/16's arguments).
void nxoChainRunRows8(const NxoChainRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count);
void nxoChainRunRows16(const NxoChainRun& run, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count);
