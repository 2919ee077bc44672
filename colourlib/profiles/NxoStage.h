// The stage record of the colour-management engine: one profile used in one
// direction, or a conversion between two colorimetric spaces. The kind-
// specific block holds the record of its kind: matrix/TRC (kinds 1 and 2),
// grey TRC (3 and 4), lookup table (5) or the pair of spaces of a
// conversion (6).
#pragma once

#include "profiles/NxoProfile.h"
#include "profiles/NxoToneCurves.h"

#include <cstdint>

constexpr int nxoMaxStageChannels = 10;
constexpr std::int32_t nxoStageKindMatrixForward = 1;
constexpr std::int32_t nxoStageKindMatrixInverse = 2;
constexpr std::int32_t nxoStageKindGrayForward = 3;
constexpr std::int32_t nxoStageKindGrayInverse = 4;
constexpr std::int32_t nxoStageKindLut = 5;
constexpr std::int32_t nxoStageKindConversion = 6;

// Side flags of one stage application.
constexpr int nxoSideInput = 1;
constexpr int nxoSideBody = 2;
constexpr int nxoSideOutput = 4;
// With the body: the stage's words become 8-bit pixels (their high bytes),
// so an inverse TRC gives each channel its byte (nxoEvalCurveInverseByte).
constexpr int nxoSideBytes = 8;

struct NxoLutRecord {
    std::int32_t version2;   // header version below 4.0
    std::int32_t table;      // 'mft1' or 'mft2'
    std::int32_t perceptual; // intents 0 and 1028
    std::int32_t wide;       // 'mft2', 'mAB ', 'mBA '
    std::int32_t forward;    // device to PCS
    std::uint8_t inputs;
    std::uint8_t outputs;
    std::int32_t matrixFlag;
    double matrix[12]; // 3 x 3 row-major, then three offsets
    NxoCurveSet inputCurves;
    NxoCurveSet outputCurves;
    NxoCurveSet mCurves;
    std::int32_t clutFlag;
    std::int32_t clut16;
    std::uint32_t clutCount;
    const std::uint8_t* clutData; // inside the profile's tag data (host order)
    std::uint8_t grid[nxoMaxStageChannels];
    std::uint32_t strides[nxoMaxStageChannels];
};

// RGB to XYZ through three TRCs and the primaries matrix, or back.
struct NxoMatrixTrcRecord {
    std::int32_t version2;   // header version below 4.0
    std::int32_t perceptual; // intents 0 and 1028
    std::int32_t forward;    // device to PCS
    std::uint32_t pcs;
    double primaries[9]; // red, green, blue X, Y, Z on the 0..1 scale
    double matrix[9];    // row-major, primaries as columns; inverted for the inverse direction
    NxoCurveSet trc[3];
};

// Grey to PCS through the 'kTRC' curve, or back.
struct NxoGrayRecord {
    std::int32_t version2;
    std::int32_t perceptual;
    std::int32_t forward;
    std::uint32_t pcs;
    NxoCurveSet trc;
};

struct NxoConversionPair {
    std::uint32_t from;
    std::uint32_t to;
};

union NxoStageBlock {
    NxoConversionPair conversion;
    NxoMatrixTrcRecord matrixTrc;
    NxoGrayRecord gray;
    NxoLutRecord lut;
};

template <typename Profile>
struct NxoStageOf {
    Profile* profile;
    NxoStageBlock block;
    std::int32_t kind;
    std::int32_t direction; // 0 device to PCS, 1 PCS to device
    std::int16_t intent;
    double mediaWhite[3];
    std::int32_t adaptation;
    double adaptationMatrix[9];
    double blackPoint[3];
};

using NxoStage = NxoStageOf<NxoProfile>;
using NxoStageW = NxoStageOf<NxoProfileW>;

// A stand-alone stage: no profile, kind 0, media white D50. 20003 for a null
// out pointer, 21002 without memory.
NxoErr nxoNewStage(NxoStage** stage);
// Frees the curve values of the stage's kind (the TRCs of kinds 1 to 4, the
// curve sets of kind 5) and clears their pointers.
void nxoFreeStageData(NxoStage* stage);
void nxoFreeStageDataW(NxoStageW* stage);
void nxoFreeStage(NxoStage* stage);
