// The whole transform of three input channels sampled once on a grid, for
// runs of pixels: each pixel then costs one tetrahedral interpolation
// instead of a walk through every stage.
//
// The grid's points are the same on all three axes and are placed where the
// transform bends: half of them evenly, half by how far its output moves
// along the neutral axis (so dark colours, where tone curves are steepest,
// get more of them). Every point is an 8-bit value (a multiple of 257), so
// 8-bit pixels made of points give exactly what the stages give.
#pragma once

#include "foundation/NxoResult.h"
#include "profiles/NxoMatrixShaperRun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

constexpr int nxoRunGridPoints = 40;
// Fractions of a cell in the interpolation weights.
constexpr int nxoRunGridFractionBits = 14;

struct NxoRunGrid {
    // false when some node could not be evaluated: runs then take the stages.
    bool usable = false;
    // The transform's single-profile flag when the grid was sampled.
    std::int32_t singleProfile = 0;
    int outputs = 0;
    bool labOutput = false;
    // The input word of each point along an axis, rising from 0 to 65535.
    std::array<int, nxoRunGridPoints> points{};
    // Per input word and per 8-bit value: the cell (high 16 bits) and the
    // fraction of it (low 16 bits, 0 to 1 << nxoRunGridFractionBits).
    std::vector<std::uint32_t> cellOfWord;
    std::array<std::uint32_t, 256> cellOfByte{};
    // outputs words per node, red slowest, blue fastest.
    std::vector<std::uint16_t> nodes;
    // 8-bit runs of a matrix/TRC pair take this instead where it exists.
    std::unique_ptr<NxoMatrixShaperRun> matrixShaper8;
};

// Samples exact (three input words to outputs output words) at every node.
// The grid is unusable when exact fails anywhere or outputs is outside
// 1..10; null without memory.
NxoRunGrid* nxoNewRunGrid(int outputs, bool labOutput, std::int32_t singleProfile,
                          const std::function<NxoErr(const std::uint16_t*, std::uint16_t*)>& exact);
void nxoDeleteRunGrid(NxoRunGrid* grid);
// count pixels through a usable grid: 8-bit bytes (read as b * 257, written
// as the high byte, or word / 257 for Lab) or 16-bit words; strides count
// channels, extra channels included. Each pixel is read before it is
// written, so input and output may be the same buffer.
void nxoRunGridApply8(const NxoRunGrid& grid, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count);
void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count);
