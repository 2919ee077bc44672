// Runs of an RGB-to-RGB transform of two matrix/TRC stages (source forward,
// destination inverse) at intents 0 to 3: the source TRCs as tables, every
// step between them (primaries, version-2 perceptual black scaling, the
// pair's adaptation, absolute white scaling, the inverted destination
// primaries) folded into one 3x3 matrix and an offset, and the destination's
// inverse TRCs as dense tables of words.
//
// - 16-bit runs: the source TRCs sampled at 4097 points and interpolated
//   linearly (a smooth curve or a table of fewer points moves by far less
//   than a word between them), the inverse TRC of every linear value
//   i / 65535 interpolated between neighbours and rounded to a word once.
// - 8-bit runs, in fixed point: the TRCs at the 256 byte values (as the
//   stage reads them) already multiplied by the matrix's columns, so a pixel
//   costs nine table reads and additions, and the linear value to the
//   nearest 1 / 65535, whose byte (the high byte of the inverse TRC's
//   rounded word) is read from a table. Single pixels round the XYZ between
//   the stages to words; both roundings move the linear value by about a
//   word, which moves a byte only where the word lies at a step. Where
//   nothing acts between the two bodies (no adaptation, white or black
//   scaling) the 8-bit run is exact (exact8): pixels whose linear word lies
//   near a step take the stages' arithmetic up to the destination's linear
//   values (the TRCs at the 256 byte values, the source primaries, the XYZ
//   words), then each output byte from the linear values where the inverse
//   TRC's rounded word reaches the next multiple of 256, found once by
//   bisection: the bytes single pixels give.
//
// The stages clamp the XYZ between them to their encodings' ranges and the
// adapted XYZ to positive values; one affine map stands for them only where
// those clamps never act on any colour of the RGB cube, which is checked at
// its corners when the run is set up.
#pragma once

#include "profiles/NxoStage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int nxoMatrixShaperRunPoints = 4097;

// Fractional bits of the 8-bit run's linear values (in words).
constexpr int nxoMatrixShaperRunBits = 4;

struct NxoMatrixShaperRun {
    std::array<std::array<float, nxoMatrixShaperRunPoints + 1>, 3> linear16{};
    std::array<float, 9> matrix{};
    std::array<float, 3> offset{};
    // 65537 words per output channel (the last repeats 65535's).
    std::array<std::vector<std::uint16_t>, 3> encode;
    // 8-bit runs: per input channel and byte, the three outputs' linear
    // words in fixed point (a fourth for alignment); the offset, rounding
    // included; the byte of each linear word per output channel.
    std::array<std::array<std::array<std::int32_t, 4>, 256>, 3> columns8{};
    std::array<std::int32_t, 3> offset8{};
    std::array<std::vector<std::uint8_t>, 3> bytes;
    // The exact 8-bit run; exact8 false where it does not stand for the
    // stages.
    bool exact8 = false;
    std::array<std::array<double, 256>, 3> linear8{};
    std::array<double, 9> sourceMatrix{};
    std::array<double, 9> destinationMatrix{};
    // Per output channel: the least linear value giving byte k (k = 1 to
    // 255), and the byte at each linear value i / 4096 as a first guess.
    std::array<std::array<double, 257>, 3> byteFrom{};
    std::array<std::array<std::uint8_t, 4097>, 3> byteGuess{};
    // Per output channel and linear word: 1 near a step of the bytes, where
    // an exact 8-bit run takes the exact arithmetic.
    std::array<std::vector<std::uint8_t>, 3> nearStep;
};

// What the two stages do around their bodies at the chain's intents.
struct NxoMatrixShaperSteps {
    int sourceIntent;
    int destinationIntent;
    int singleProfile;
    const double* sourceWhite;      // media white, 0 to 100 scale
    const double* destinationWhite; // media white, 0 to 100 scale
    const double* adaptation;       // the pair's adaptation matrix, or null
};

// The run for a source and destination record; null for intents outside
// 0..3, where one affine map cannot stand for the stages, a curve cannot be
// evaluated, or without memory.
std::unique_ptr<NxoMatrixShaperRun> nxoNewMatrixShaperRun(const NxoMatrixTrcRecord& source,
                                                          const NxoMatrixTrcRecord& destination,
                                                          const NxoMatrixShaperSteps& steps);
void nxoMatrixShaperRunApply8(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                              std::uint8_t* out, std::size_t outStride, std::size_t count);
void nxoMatrixShaperRunApply16(const NxoMatrixShaperRun& run, const std::uint16_t* in, std::size_t inStride,
                               std::uint16_t* out, std::size_t outStride, std::size_t count);
