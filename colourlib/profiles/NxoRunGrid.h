// The whole transform of three input channels sampled once on a grid, for
// runs of pixels: each pixel then costs one tetrahedral interpolation
// instead of a walk through every stage.
//
// The grid has 52 points per axis, 1285 engine words apart (65535 =
// 51 * 1285), so that every fifth 8-bit value (b * 257) falls on a node,
// where the grid gives exactly what the stages give.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int nxoRunGridPoints = 52;
constexpr int nxoRunGridStep = 1285;

struct NxoRunGrid {
    // 0 when some node could not be evaluated: runs then take the stages.
    bool usable = false;
    // The transform's single-profile flag when the grid was sampled.
    std::int32_t singleProfile = 0;
    int outputs = 0;
    bool labOutput = false;
    // outputs words per node, red slowest, blue fastest.
    std::vector<std::uint16_t> nodes;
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
