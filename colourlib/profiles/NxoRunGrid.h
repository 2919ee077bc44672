// The whole transform of one, three or four input channels sampled once on a
// grid, for runs of pixels: each pixel then costs one simplex interpolation
// (a line, a tetrahedron, or a 4-simplex of the cube's Kuhn split) in fixed
// point instead of a walk through every stage.
//
// Each axis places its points where the transform bends along it: a third of
// them evenly, a third by how far the output moves along the neutral axis
// and a third by how far it moves along that channel alone (so dark
// colours, where tone curves are steepest, get more of them). Every point is
// an 8-bit value (a multiple of 257). Per axis, tables give the cell and the
// fraction of every byte and word: the channel's shaper curve before a grid
// of evenly spaced cells.
//
// The grid's error is measured when it is sampled, against the exact
// result, as a colour difference the caller gives: 16-bit words at the
// centres of cells spread over the whole grid (every cell of the neutral
// axis among them) and at random words, and 8-bit results (bytes of both,
// where a word a hair across a step changes the byte) at the middle bytes
// of the same cells and at random bytes; one that meets the bound there is
// then measured at every cell's middle (word, or byte) against
// worstMiddle, where that is finite: a fold of the transform (a clamp
// acting inside the cube) may cross only a few cells, which the tests drawn
// at random miss. A grid that misses the bound for either is sampled again
// with more points per axis; where the densest one misses too, runs of that
// width take the exact path.
#pragma once

#include "foundation/NxoResult.h"
#include "profiles/NxoChainRun.h"
#include "profiles/NxoMatrixShaperRun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

constexpr int nxoRunGridMaxInputs = 4;
// Runs of fewer pixels take the stages until a longer run has compiled them
// (or made the matrix/TRC run); the grid is sampled by the first run of at
// least nxoRunGridSampleRun pixels, which repays it.
constexpr std::size_t nxoRunGridMinimumRun = 256;
constexpr std::size_t nxoRunGridSampleRun = 65536;
// Fractions of a cell in the interpolation weights.
constexpr int nxoRunGridFractionBits = 14;
constexpr int nxoRunGridCellShift = nxoRunGridFractionBits + 1;

// Where one input value falls: the offset of its cell's first node in the
// node words, and the fraction of the cell (0 to 1 << nxoRunGridFractionBits).
struct NxoRunGridCell {
    std::uint32_t offset;
    std::uint32_t fraction;
};

struct NxoRunGridAxis {
    // The input word of each point, rising from 0 to 65535.
    std::vector<int> points;
    // Per input word: the cell's index shifted by nxoRunGridCellShift, plus
    // the fraction (compact, so the table stays in cache).
    std::vector<std::uint32_t> cellOfWord;
    // Per 8-bit value.
    std::array<NxoRunGridCell, 256> cellOfByte{};
};

// The differences between count pairs of results of the transform (output
// words, one pixel after the other), in the bound's unit.
using NxoRunGridDifference =
    std::function<void(const std::uint16_t* a, const std::uint16_t* b, std::size_t count, double* differences)>;

// How far the grid may miss the exact result: at worst and on average over
// the points tested; 8-bit results at worst by worst8 (they differ by a
// byte's step wherever a word lies a hair from a step); at any cell's
// middle by worstMiddle (not tested where it is infinite).
struct NxoRunGridBound {
    double worst;
    double worst8;
    double mean;
    double worstMiddle;
    NxoRunGridDifference difference;
};

struct NxoRunGrid {
    // Whether 16-bit and 8-bit runs may take the grid: false where no grid
    // met the bound for that width or some node could not be evaluated
    // (runs then take the exact path).
    bool usable = false;
    bool usable8 = false;
    // The transform's single-profile flag when the grid was sampled.
    std::int32_t singleProfile = 0;
    int inputs = 0;
    int outputs = 0;
    bool labOutput = false;
    // What the test of the last grid sampled found (the bound's unit), for
    // words and for bytes.
    double worstError = 0.0;
    double meanError = 0.0;
    double worstError8 = 0.0;
    double meanError8 = 0.0;
    std::array<NxoRunGridAxis, nxoRunGridMaxInputs> axes;
    // Node words between neighbouring points of each axis.
    std::array<std::uint32_t, nxoRunGridMaxInputs> strides{};
    // outputs words per node, input 0 slowest.
    std::vector<std::uint16_t> nodes;
    // What a transform's runs take: the chain run (NxoChainRun.h), where the
    // stages compile, made on the first run of at least
    // nxoRunGridMinimumRun pixels; on the first run of at least
    // nxoRunGridSampleRun pixels (sampleTried), a matrix/TRC pair's own run
    // (NxoMatrixShaperRun.h), or else a grid sampled from the chain, in
    // sampled. Each is written once and then only read. A width neither
    // meets the bound for takes the chain (or the stages).
    std::unique_ptr<NxoMatrixShaperRun> matrixShaper;
    std::unique_ptr<NxoChainRun> chain;
    // Whether the matrix/TRC run meets the grid's bound against the exact
    // result, measured at random bytes and words when it is made, for
    // 8-bit and 16-bit runs (which take the chain or the stages otherwise).
    bool matrixShaperBytes = false;
    bool matrixShaperWords = false;
    bool sampleTried = false;
    std::unique_ptr<NxoRunGrid> sampled;
    // Where the chain inverts TRCs and the grid is not taken: the chain
    // with those inverses sampled (nxoCompileSampledChainRun), made then
    // too, and whether it meets the grid's bound for 8-bit and 16-bit runs
    // (measured as the matrix/TRC run is).
    std::unique_ptr<NxoChainRun> sampledChain;
    bool sampledChainBytes = false;
    bool sampledChainWords = false;
};

// The exact result of count pixels (inputs words each, one after the other)
// as outputs words each; for bytes, the 8-bit result, inputs and results as
// words (byte * 257).
using NxoRunGridExact =
    std::function<NxoErr(const std::uint16_t* in, std::uint16_t* out, std::size_t count, bool bytes)>;

// The largest error and the mean error of count results against the exact
// ones (outputs words each) by bound's difference.
void nxoRunGridErrors(const NxoRunGridBound& bound, const std::uint16_t* results, const std::uint16_t* exact,
                      std::size_t count, double* worst, double* mean);
// Words as an 8-bit run writes them (the high byte, or word / 257 for Lab)
// and reads them back (byte * 257).
void nxoRunGridToBytes(bool lab, std::uint16_t* words, std::size_t count);

// Samples exact at every node of the smallest grid that meets bound (for
// 16-bit and 8-bit runs each). Neither width is usable when no grid does,
// when exact fails anywhere, or for inputs other than 1, 3 and 4 and outputs
// outside 1..10; null without memory.
NxoRunGrid* nxoNewRunGrid(int inputs, int outputs, bool labOutput, std::int32_t singleProfile,
                          const NxoRunGridBound& bound, const NxoRunGridExact& exact);
void nxoDeleteRunGrid(NxoRunGrid* grid);
// count pixels through a grid usable at that width: 8-bit bytes (read as b * 257, written
// as the high byte, or word / 257 for Lab) or 16-bit words; strides count
// channels, extra channels included. Each pixel is read before it is
// written, so input and output may be the same buffer.
void nxoRunGridApply8(const NxoRunGrid& grid, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count);
void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count);
