/*
 * Creates, initialises and frees stage records, where the stage's kind says which member of the
 * block union holds curve sets to release. A stand-alone stage starts as kind 0 with no profile,
 * so it owns no curves until a setup fills a block and sets the kind. The same template frees both
 * stage types.
 */
#include "profiles/NxoStage.h"

#include "foundation/NxoMemory.h"

#include <cstring>

namespace {

// The kind tag picks which union member is read, so it must match the block last filled. Kinds 0
// and 6 own no curves and fall through; a null stage is ignored.
template <typename Stage>
void freeStageData(Stage* stage)
{
    if (stage == nullptr)
        return;
    switch (stage->kind) {
    case nxoStageKindMatrixForward:
    case nxoStageKindMatrixInverse:
        for (NxoCurveSet& trc : stage->block.matrixTrc.trc)
            nxoFreeCurveSet(&trc);
        break;
    case nxoStageKindGrayForward:
    case nxoStageKindGrayInverse:
        nxoFreeCurveSet(&stage->block.gray.trc);
        break;
    case nxoStageKindLut:
        nxoFreeCurveSet(&stage->block.lut.inputCurves);
        nxoFreeCurveSet(&stage->block.lut.outputCurves);
        nxoFreeCurveSet(&stage->block.lut.mCurves);
        break;
    default:
        break;
    }
}

} // namespace

NxoErr nxoNewStage(NxoStage** stage)
{
    if (stage == nullptr)
        return nxoErrBadArgument;
    *stage = static_cast<NxoStage*>(nxoAllocPtr(sizeof(NxoStage)));
    if (*stage == nullptr)
        return nxoErrNoMemory;
    // Zeroing leaves kind 0, a null profile and adaptation off. Only the media white and the
    // adaptation matrix's diagonal get values below.
    std::memset(*stage, 0, sizeof(NxoStage));
    (*stage)->mediaWhite[0] = 96.42;
    (*stage)->mediaWhite[1] = 100.0;
    (*stage)->mediaWhite[2] = 82.49;
    // Indices 0, 4 and 8 are the diagonal of the row-major 3 x 3, so the adaptation matrix starts
    // as the identity.
    for (int i = 0; i < 3; ++i)
        (*stage)->adaptationMatrix[4 * i] = 1.0;
    return nxoNoErr;
}

void nxoFreeStageData(NxoStage* stage)
{
    freeStageData(stage);
}

void nxoFreeStageDataW(NxoStageW* stage)
{
    freeStageData(stage);
}

void nxoFreeStage(NxoStage* stage)
{
    if (stage == nullptr)
        return;
    // The curve data is reachable only through the record, so it is released before the record
    // itself.
    nxoFreeStageData(stage);
    nxoFreePtr(stage);
}
