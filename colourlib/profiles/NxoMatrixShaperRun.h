// 8-bit runs of an RGB-to-RGB transform of two matrix/TRC stages (source
// forward, destination inverse) at a colorimetric intent without black-point
// compensation: the source TRCs as tables of the 256 byte values, the
// primaries, the adaptation and the inverted destination primaries as one
// 3x3 matrix, and the destination's inverse TRCs as dense tables of bytes.
//
// The stages clamp the XYZ between them to [0, 2] and the adapted XYZ to
// positive values; one matrix stands for them only where those clamps never
// act (primaries and adapted primaries without negative parts), which is
// checked when the run is set up.
#pragma once

#include "profiles/NxoStage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct NxoMatrixShaperRun {
    std::array<std::array<float, 256>, 3> linear{};
    std::array<float, 9> matrix{};
    // Bytes of each output channel for linear values i / 65535.
    std::array<std::vector<std::uint8_t>, 3> encode;
};

// The run for a source and destination record and the adaptation matrix
// applied between them (null: none); null where one matrix cannot stand
// for the stages, a curve cannot be evaluated, or without memory.
std::unique_ptr<NxoMatrixShaperRun> nxoNewMatrixShaperRun(const NxoMatrixTrcRecord& source,
                                                          const NxoMatrixTrcRecord& destination,
                                                          const double* adaptation);
void nxoMatrixShaperRunApply(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                             std::uint8_t* out, std::size_t outStride, std::size_t count);
