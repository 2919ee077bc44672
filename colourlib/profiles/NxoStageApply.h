// One pixel through one stage of the colour-management engine, and the
// set-up of the matrix/TRC and grey stages.
//
// Inside a transform a colour travels as up to 10 unsigned 16-bit words in
// the engine encoding of its current space (nxoEncodeEngineColor16). Around
// its body a stage brings the incoming colour into the space it expects,
// scales between the media white and the PCS white for the absolute
// intents (3 and 1028), compensates the black point for intent 4 (into
// an inverse stage, out of a forward one) and applies the pair's
// chromatic-adaptation matrix.
// The side flags (nxoSideInput, nxoSideBody, nxoSideOutput) let a caller
// run only parts of a stage; a whole stage runs with all three.
#pragma once

#include "profiles/NxoStage.h"

#include <cstdint>

// Runs one pixel (10 words) through the stage into out. incoming is the
// space the words are in (0: the one the stage expects); *after receives
// the space of out. The words are copied to out and *after is set even when
// a step fails; the first failure is returned. Nothing happens for a null
// stage or a stage without profile (other than a conversion).
NxoErr nxoApplyStage(const NxoStage* stage, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                     std::uint32_t* after, int sides, int singleProfile);
NxoErr nxoApplyStageW(const NxoStageW* stage, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                      std::uint32_t* after, int sides, int singleProfile);
// The body by kind, then the adaptation matrix; 6001 for a kind outside 1..5.
NxoErr nxoEvalStage(const NxoStage* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile);
NxoErr nxoEvalStageW(const NxoStageW* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile);
// The spaces the stage takes and yields for these side flags; 20003 for a
// null stage or one without profile.
NxoErr nxoStageSpaces(const NxoStage* stage, std::uint32_t* input, std::uint32_t* output, int sides);
NxoErr nxoStageSpacesW(const NxoStageW* stage, std::uint32_t* input, std::uint32_t* output, int sides);
// Fills the record from the profile's primaries and TRCs for direction 0
// (RGB to XYZ) or 1. 20104 when the primaries matrix of an inverse stage
// cannot be inverted; on failure no curve memory is left.
NxoErr nxoSetupMatrixTrcStage(NxoMatrixTrcRecord* record, NxoProfile* profile, int direction, int intent);
NxoErr nxoSetupMatrixTrcStageW(NxoMatrixTrcRecord* record, NxoProfileW* profile, int direction, int intent);
NxoErr nxoSetupGrayStage(NxoGrayRecord* record, NxoProfile* profile, int direction, int intent);
NxoErr nxoSetupGrayStageW(NxoGrayRecord* record, NxoProfileW* profile, int direction, int intent);
// Words of a colorimetric space: to XYZ, times whiteB / whiteA channel by
// channel (whites on the 0 to 100 scale), back.
NxoErr nxoScaleColorByWhites(std::uint32_t signature, std::uint16_t* words, const double* whiteA, const double* whiteB);
