// Runs of pixels through a transform's stages, compiled once into a short
// list of operations that each work on a block of pixels: tone curves as
// tables (the profile's own, or a smooth curve sampled at 4097 points, a
// parametric one that steps at every word;
// inverse TRCs evaluated, or sampled by nxoCompileSampledChainRun),
// matrices with their offsets and clamps, a table's grid interpolated
// multilinearly (specialised for three and four inputs; copied as floats
// where it has three or four outputs and at most 65 536 points), Lab/XYZ
// conversions, and the 16-bit words between stages quantized as the stages
// quantize them (rounded or truncated, at the same scale). Computed in
// doubles, a run gives what single pixels give, but for the smooth curves
// sampled in between.
//
// Compiled: matrix/TRC stages, lookup-table stages ('mft1', 'mft2', 'mAB ',
// 'mBA '), Lab/XYZ conversions (between stages or as a conversion stage),
// the pair's adaptation, absolute white scaling and version-2 perceptual
// black scaling. Not compiled (the transform then has no chain run): grey
// stages, black-point compensation, conversions other than Lab/XYZ, and
// tables the stages would refuse.
//
// 8-bit runs start from tables of what the leading channel-by-channel
// operations make of each byte value. Where the processor has AVX2 and
// fused multiply-adds, blocks hold a row per channel and every operation
// takes four pixels a vector, eight with AVX-512 (NxoChainRunRows.cpp), to
// the same words.
#pragma once

#include "profiles/NxoTransform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct NxoChainCurve {
    // 0 identity, 1 a table of count entries read as the stages read
    // tables (clipped to 0..1), 2 the line of a two-entry 'curv' (not
    // clipped).
    int mode = 0;
    const double* table = nullptr;
    int count = 0;
    // A smooth curve sampled into table: the channel it was sampled from,
    // evaluated itself where 8-bit runs tabulate the byte values.
    const NxoCurveSet* set = nullptr;
    const double* first = nullptr;
    int firstCount = 0;
};

struct NxoChainOp {
    enum class Kind {
        Scale,
        Affine,
        Curves,
        InverseCurves,
        Clut,
        LabToXyz,
        XyzToLab,
        Quantize
    };
    Kind kind = Kind::Scale;
    int channels = 0; // channels read (Clut: inputs)
    // Scale: every channel's word over factor. Quantize: words of
    // clamp(x, 0, top) * factor, rounded or truncated, read back over 65535.
    double factor = 1.0;
    double top = 1.0;
    bool round = true;
    // XyzToLab: the values are words (a quantization precedes it).
    bool fromWords = false;
    // Affine: 3 x 3 row-major, three offsets; results clamped to lo..hi.
    std::array<double, 12> matrix{};
    double lo = 0.0;
    double hi = 0.0;
    bool clampHigh = false;
    std::array<NxoChainCurve, nxoMaxStageChannels> curves{};
    // InverseCurves: the TRCs, and where they are taken sampled, their
    // inverses in words at every linear value i / 65535 (and a 65537th),
    // not a number at the ends of steps where a line between them strays
    // (there the inverse is evaluated).
    std::array<const NxoCurveSet*, 3> inverse{};
    std::array<const float*, 3> inverseSamples{};
    // Where the run ends in these inverses, rounded to words, and a sampled
    // inverse rises: the smallest linear value (0 to 1) whose byte is at
    // least k, for k = 0 to 256 (minus and plus infinity at the ends). An
    // 8-bit run's word near a byte's step is then settled by one comparison.
    std::array<const double*, 3> byteSteps{};
    // InverseCurves: whether the run ends in them, rounded to words (an
    // 8-bit run's bytes are then the curves' bytes, nxoEvalCurveInverseByte),
    // and which curves 8-bit runs evaluate rather than sample: those whose
    // bytes may lie across a step or clip from their words' high bytes.
    bool givesBytes = false;
    std::array<bool, 3> bytesEvaluated{};
    const NxoLutRecord* clut = nullptr;
    // Clut of up to four inputs: each corner's entry offset from the cell's
    // first.
    std::array<std::uint32_t, 16> corners{};
    // A small grid of three or four outputs copied as floats, four a point
    // (the fourth 0 for three outputs), with each input's stride and each
    // corner's offset in those floats; null otherwise.
    const float* points = nullptr;
    // Where that copy has at most 1 024 points, the same as doubles (runs in
    // channel rows then widen nothing).
    const double* widePoints = nullptr;
    std::array<std::uint32_t, 4> pointStrides{};
    std::array<std::uint32_t, 16> pointCorners{};
};

struct NxoChainRun {
    int inputs = 0;
    int outputs = 0;
    bool labOutput = false;
    std::vector<NxoChainOp> ops;
    // The values after the first byteOps operations (maybe none) for each
    // byte value of each input channel (256 per channel).
    std::size_t byteOps = 0;
    std::vector<double> byteValues;
    // Sampled curves the operations point into (their buffers stay where
    // they are as the list grows).
    std::vector<std::vector<double>> sampled;
    std::vector<std::vector<float>> sampledInverses;
    std::vector<std::vector<double>> byteSteps;
    std::vector<std::vector<float>> points;
    std::vector<std::vector<double>> widePoints;
};

// The compiled run of the transform's stages; null where a stage is not
// compiled, or without memory.
std::unique_ptr<NxoChainRun> nxoCompileChainRun(const NxoTransform& transform);
std::unique_ptr<NxoChainRun> nxoCompileChainRun(const NxoTransformW& transform);
// The same with the inverse TRCs of matrix/TRC profiles sampled at every
// linear word and interpolated, instead of evaluated, at several times the
// speed: within a word of the stages' words; in 8-bit runs whose chain ends
// in such an inverse, where the word lies within a word of a byte's step,
// the byte is the stages' own (found from the linear values where the
// bytes step, or evaluated); null where the chain has no such curves or
// does not compile.
std::unique_ptr<NxoChainRun> nxoCompileSampledChainRun(const NxoTransform& transform);
std::unique_ptr<NxoChainRun> nxoCompileSampledChainRun(const NxoTransformW& transform);
// count pixels: 8-bit bytes (read as b * 257, written as the word's high
// byte, or word / 257 for Lab) or 16-bit words; strides count channels.
void nxoChainRunApply8(const NxoChainRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                       std::size_t outStride, std::size_t count);
void nxoChainRunApply16(const NxoChainRun& run, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                        std::size_t outStride, std::size_t count);
// Whether runs may take their AVX2 paths (the channel rows among them) where
// the processor has AVX2 (by default they do); either path gives the same
// words. For tests of both.
void nxoChainRunAllowAvx2(bool allow);
// Whether, with AVX2, runs may also take their AVX-512 paths where the
// processor has AVX-512 (by default they do): the same words again. For
// tests of the AVX2 paths on such processors.
void nxoChainRunAllowAvx512(bool allow);
// The inverse of a TRC at every linear value i / 65535 as rounded words,
// and a 65537th word repeating the last; false where the curve cannot be
// evaluated.
bool nxoSampleInverseCurve(const NxoCurveSet& trc, std::vector<std::uint16_t>* words);
// Whether channel 0 of two TRC sets is one curve.
bool nxoSameCurve(const NxoCurveSet& a, const NxoCurveSet& b);
