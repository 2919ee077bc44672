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
// - 8-bit runs where something acts between the two bodies (adaptation,
//   white or black scaling), in fixed point: the TRCs at the 256 byte values
//   (as the stage reads them) already multiplied by the folded matrix's
//   columns, so a pixel costs nine table reads and additions, and the
//   linear value to the nearest 1 / 65535, whose byte (the stage's: the
//   high byte of the inverse TRC's rounded word but beside a step or clip,
//   nxoEvalCurveInverseByte) is read from a table. The stages round the
//   XYZ in between, so a byte may differ by a step: these runs are measured
//   against the stages when they are made.
// - 8-bit runs where nothing acts between the bodies (exact8) give the
//   stages' bytes. The XYZ words the source stage rounds to are computed in
//   fixed point from the TRCs at the byte values times the source
//   primaries; a pixel whose fixed-point XYZ lies so near a rounding point
//   that its error could cross it takes the stages' arithmetic. The
//   destination's linear values are the primaries' inverse times those
//   words, in floats, whose error is bounded (cellSlack words); a table per
//   linear word gives the byte, or says that a step of the bytes lies
//   within the slack of that word. There one comparison with the step
//   decides, and where the float lies within the slack of the step itself
//   the linear value is computed as the stage computes it, in doubles, and
//   its byte found from the linear values where the stage's byte reaches
//   the next (found once by bisection).
//
// Where the processor has AVX2, exact 8-bit runs take it for most of their
// pixels, eight at a time, with the same arithmetic and so the same bytes.
//
// A destination table that turns (a display that saturates and droops, or
// a measured table's noise) has bytes that rise, jump and fall: its cells
// are found from the stage's own bytes on either side of each value where
// its inverse changes piece, a step's place is the cell's own (a step of
// the bytes lies in one place only), and the bytes no cell settles are
// evaluated. 16-bit runs take it only where the table turns within its
// noise (nxoTableWithinNoise), interpolating each side of a leap of its
// inverse on its own (leapCells); where a table turns further, such a run
// is made only where its 8-bit runs are exact.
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

// Fractional bits of the inexact 8-bit run's linear values (in words) and of
// the exact one's XYZ words.
constexpr int nxoMatrixShaperRunBits = 4;
constexpr int nxoMatrixShaperXyzBits = 13;

// Where an inverse TRC leaps within a cell, as a fraction of it, and its
// words (unrounded) on either side: just before the leap and from it on.
struct NxoMatrixShaperLeap {
    float at;
    float before;
    float from;
};

constexpr std::uint16_t nxoMatrixShaperSeveralLeaps = 0xffff;

struct NxoMatrixShaperRun {
    std::array<std::array<float, nxoMatrixShaperRunPoints + 1>, 3> linear16{};
    std::array<float, 9> matrix{};
    std::array<float, 3> offset{};
    // 65537 words per output channel (the last repeats 65535's).
    std::array<std::vector<std::uint16_t>, 3> encode;
    // Inexact 8-bit runs: per input channel and byte, the three outputs' linear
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
    // Per input channel and byte, the XYZ words (on the source body's 0..2
    // scale) in fixed point, a fourth for alignment.
    std::array<std::array<std::array<std::int32_t, 4>, 256>, 3> xyz8{};
    // The destination's linear words per XYZ word, row-major, and how far
    // the floats computed from them may lie from the stage's values.
    std::array<float, 9> linearPerXyzWord{};
    float cellSlack = 0.0f;
    // Per output channel: the least linear value giving byte k (k = 1 to
    // 255), in linear values and (as floats) in words, and the byte at each
    // linear value i / 4096 as a first guess.
    std::array<std::array<double, 257>, 3> byteFrom{};
    std::array<std::array<float, 257>, 3> stepWord{};
    std::array<std::array<std::uint8_t, 4097>, 3> byteGuess{};
    // Per output channel and linear word i: the byte of every value within
    // cellSlack of i..i + 1, or the byte below a step that lies there and
    // oneStepCell, or severalStepsCell where more than one does.
    std::array<std::vector<std::uint16_t>, 3> cells;
    // Per output channel, the destination stage's curve where it is a table
    // that turns (NxoCurveSet::turns), else null: its bytes are not
    // monotone, so byteFrom and byteGuess are unused, the cells are found
    // from the curve, and a byte no cell settles is evaluated.
    std::array<const NxoCurveSet*, 3> turning{};
    // 16-bit runs: whether they may take the run (not where a destination
    // table turns beyond its noise: a display that saturates), and per
    // output channel whose table turns, where its inverse leaps within a
    // linear word's cell i..i + 1 (nxoTableInverseJumps): its words
    // interpolated across the leap would land between the parts of the
    // table, so each side is interpolated apart. leapCells holds 0 for a
    // cell without a leap, 1 + the index of its leap in leaps, or
    // nxoMatrixShaperSeveralLeaps where more than one lies in it (the
    // inverse is evaluated there).
    bool takesWords = true;
    std::array<std::vector<std::uint16_t>, 3> leapCells;
    std::array<std::vector<NxoMatrixShaperLeap>, 3> leaps;
};

constexpr std::uint16_t nxoMatrixShaperOneStepCell = 0x100;
constexpr std::uint16_t nxoMatrixShaperSeveralStepsCell = 0x200;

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
// 0..3, where one affine map cannot stand for the stages, a source curve
// steps (nxoParametricCurveSteps), a destination curve steps where a byte
// shows it, or turns (nxoCurveTurns) and is parametric, a destination
// table turns beyond its noise and the run's bytes are not exact (exact8),
// a curve cannot be evaluated, or without memory. It holds the
// destination's curves that turn: the record outlives it.
std::unique_ptr<NxoMatrixShaperRun> nxoNewMatrixShaperRun(const NxoMatrixTrcRecord& source,
                                                          const NxoMatrixTrcRecord& destination,
                                                          const NxoMatrixShaperSteps& steps);
// Whether 16-bit runs may take the run (takesWords).
bool nxoMatrixShaperRunTakesWords(const NxoMatrixShaperRun& run);
void nxoMatrixShaperRunApply8(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                              std::uint8_t* out, std::size_t outStride, std::size_t count);
void nxoMatrixShaperRunApply16(const NxoMatrixShaperRun& run, const std::uint16_t* in, std::size_t inStride,
                               std::uint16_t* out, std::size_t outStride, std::size_t count);
// Whether runs may take their AVX2 paths where the processor has AVX2 (by
// default they do); either path gives the same bytes. For tests of both.
void nxoMatrixShaperRunAllowAvx2(bool allow);
