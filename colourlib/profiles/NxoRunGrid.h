// The whole transform of one, three or four input channels sampled once on a
// grid, for runs of pixels: each pixel then costs one simplex interpolation
// (a line, a tetrahedron, or a 4-simplex of the cube's Kuhn split) instead of
// a walk through every stage.
//
// Each axis places its points where the transform bends along it: a third of
// them evenly, a third by how far the output moves along the neutral axis
// and a third by how far it moves along that channel alone (so dark
// colours, where tone curves are steepest, get more of them). Every point is
// an 8-bit value (a multiple of 257), so 8-bit pixels made of points give
// exactly what the stages give.
//
// The grid's error is measured when it is sampled: at the centres of cells
// spread over the whole grid it is compared with the stages, as a colour
// difference the caller gives. A grid that
// misses the bound is sampled again with more points per axis; when the
// densest one misses too, the grid is unusable and runs take the stages.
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
// Runs of fewer pixels take the stages until a longer run has made the grid.
constexpr std::size_t nxoRunGridMinimumRun = 256;
// Fractions of a cell in the interpolation weights.
constexpr int nxoRunGridFractionBits = 14;

// Where one input value falls: the offset of its cell's first node in the
// node words, and the fraction of the cell (0 to 1 << nxoRunGridFractionBits).
struct NxoRunGridCell {
    std::uint32_t offset;
    std::uint32_t fraction;
};

struct NxoRunGridAxis {
    // The input word of each point, rising from 0 to 65535.
    std::vector<int> points;
    // Per input word and per 8-bit value.
    std::vector<NxoRunGridCell> cellOfWord;
    std::array<NxoRunGridCell, 256> cellOfByte{};
};

// The difference between two results of the transform (output words), in
// the bound's unit.
using NxoRunGridDifference = std::function<double(const std::uint16_t*, const std::uint16_t*)>;

// How far the grid may miss the stages: at worst and on average over the
// cells tested.
struct NxoRunGridBound {
    double worst;
    double mean;
    NxoRunGridDifference difference;
};

struct NxoRunGrid {
    // false when no grid met the bound or some node could not be evaluated:
    // runs then take the stages.
    bool usable = false;
    // The transform's single-profile flag when the grid was sampled.
    std::int32_t singleProfile = 0;
    int inputs = 0;
    int outputs = 0;
    bool labOutput = false;
    // What the test of the sampled grid found (the bound's unit).
    double worstError = 0.0;
    double meanError = 0.0;
    std::array<NxoRunGridAxis, nxoRunGridMaxInputs> axes;
    // Node words between neighbouring points of each axis.
    std::array<std::uint32_t, nxoRunGridMaxInputs> strides{};
    // outputs words per node, input 0 slowest.
    std::vector<std::uint16_t> nodes;
    // Where either exists no grid is sampled: runs whose stages compile
    // take the chain run (NxoChainRun.h), but 16-bit runs of a matrix/TRC
    // pair take the matrix/TRC run.
    std::unique_ptr<NxoMatrixShaperRun> matrixShaper;
    std::unique_ptr<NxoChainRun> chain;
};

using NxoRunGridExact = std::function<NxoErr(const std::uint16_t*, std::uint16_t*)>;

// Samples exact (inputs words to outputs words) at every node of the
// smallest grid that meets bound. The grid is unusable when none does, when
// exact fails anywhere, or for inputs other than 1, 3 and 4 and outputs
// outside 1..10; null without memory.
NxoRunGrid* nxoNewRunGrid(int inputs, int outputs, bool labOutput, std::int32_t singleProfile,
                          const NxoRunGridBound& bound, const NxoRunGridExact& exact);
void nxoDeleteRunGrid(NxoRunGrid* grid);
// count pixels through a usable grid: 8-bit bytes (read as b * 257, written
// as the high byte, or word / 257 for Lab) or 16-bit words; strides count
// channels, extra channels included. Each pixel is read before it is
// written, so input and output may be the same buffer.
void nxoRunGridApply8(const NxoRunGrid& grid, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count);
void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count);
