// Transforms of the colour-management engine: a chain of ICC profiles and
// rendering intents built once into an ordered list of at most 10 stages,
// then applied pixel by pixel (NxoTransformApply.h).
//
// A chain of a source and a destination profile yields the source forward
// (device to PCS) and the destination inverse; a middle profile that ends
// in a device space runs inverse and forward again (a proofing round trip);
// a colorimetric input or output space adds a conversion stage at that end.
//
// Intents: 0 perceptual, 1 media-relative, 2 saturation, 3 absolute
// colorimetric, 4 media-relative with black-point compensation, 1028
// perceptual with media-white scaling; -1 in the intent array takes the
// profile header's intent.
//
// Both handle variants have their own transform type and operations (names
// ending in W); a transform is built, applied and deleted with one variant.
//
// Where the results differ from LittleCMS's by design (the oracle tests keep
// these out of their comparisons):
// - Absolute colorimetric: a version-2 profile's colours are scaled by its
//   'wtpt'; LittleCMS takes a version-2 display profile's media white as D50
//   and gives the media-relative result.
// - Tables of four or more inputs are interpolated multilinearly over all
//   corners; LittleCMS blends two tetrahedral interpolations along the last
//   input (about 0.1 CIEDE2000 mean on Ghostscript's CMYK profiles).
// - Perceptual: a version-2 profile's PCS black is scaled to the version-4
//   perceptual reference black and back, which LittleCMS does not do.
// - Saturation: LittleCMS applies black-point compensation when a version-4
//   profile is involved; the engine compensates only for intent 4
//   (Ghostscript's default_cmyk.icc to sRGB: 3.0 CIEDE2000 mean).
#pragma once

#include "profiles/NxoStage.h"

struct NxoRunGrid;

#include <cstdint>

constexpr int nxoMaxTransformStages = 10;

// Called before every stage with (stage index, stage count, current space,
// the pixel's 10 words, user data) and once after the last stage with
// (count, count, final space, ...); it may change the words. Its result is
// not used.
using NxoStageCallback = NxoErr (*)(std::uint16_t index, std::uint16_t count, std::uint32_t space, std::uint16_t* pixel,
                                    void* userData);
// Called once with the user data when the transform is deleted.
using NxoCleanupCallback = NxoErr (*)(void* userData);

template <typename Profile>
struct NxoTransformOf {
    std::uint32_t inputSpace;
    std::uint32_t outputSpace;
    std::int16_t stageCount;
    NxoStageOf<Profile> stages[nxoMaxTransformStages];
    NxoStageCallback stageCallback;
    NxoCleanupCallback cleanupCallback;
    void* userData;
    std::int32_t neutralGray;      // make the first colorimetric colour of a pixel neutral
    std::int32_t profilesBorrowed; // 1 while the handles belong to the caller
    std::int16_t userWord;         // the caller's; not used by the engine
    std::int32_t singleProfile;    // one profile: no version-2 perceptual black scaling
    // Made by the first long runs of pixels (NxoRunGrid.h); dropped when the
    // stages are freed or built again. A caller that changes a stage in place
    // frees the stages first.
    NxoRunGrid* runGrid;
};

using NxoTransform = NxoTransformOf<NxoProfile>;
using NxoTransformW = NxoTransformOf<NxoProfileW>;

// A new empty transform (every stage's media white D50), or null without
// memory.
NxoTransform* nxoCreateTransform();
NxoTransformW* nxoCreateTransformW();
// Calls the clean-up callback, frees the stages (and the handles the
// transform owns) and the transform; 2001 for null.
NxoErr nxoDeleteTransform(NxoTransform* transform);
NxoErr nxoDeleteTransformW(NxoTransformW* transform);
// Frees every stage's curve memory and, when the transform owns them, the
// profile handles (a handle shared by neighbouring stages once); 2001 for
// null.
NxoErr nxoFreeTransformStages(NxoTransform* transform);
NxoErr nxoFreeTransformStagesW(NxoTransformW* transform);
// Builds the stages of a fresh transform from count handles (which stay the
// caller's and must outlive the transform) and count intents (or null).
// inputSpace / outputSpace 0 take the spaces from the profiles. 20003 for
// a null transform, a null handle or a count below 1; the class checks
// 5008, 5030.., 5040.., 5050..; 6003 for a chain whose spaces do not join;
// 6010 beyond 10 stages; 20704 when the chain cannot reach the output
// space. On failure no stage memory is left.
NxoErr nxoBuildTransform(NxoTransform* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                         std::int16_t count, NxoProfile** profiles, const std::int16_t* intents);
NxoErr nxoBuildTransformW(NxoTransformW* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                          std::int16_t count, NxoProfileW** profiles, const std::int16_t* intents);
// The same from count file specifications; on success the transform owns
// the handles, on failure they are closed.
NxoErr nxoBuildTransformFromFiles(NxoTransform* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                                  std::int16_t count, NxoFileSpec* specs, const std::int16_t* intents);
NxoErr nxoBuildTransformFromFilesW(NxoTransformW* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                                   std::int16_t count, NxoFileSpecW* specs, const std::int16_t* intents);
// Sets up one stage from a profile, a direction (0 device to PCS) and an
// intent: media white, kind by device class, the kind's record.
NxoErr nxoSetupStage(NxoStage* stage, NxoProfile* profile, int direction, int intent);
NxoErr nxoSetupStageW(NxoStageW* stage, NxoProfileW* profile, int direction, int intent);
// Frees the stage's kind memory, then sets it up again.
NxoErr nxoResetStage(NxoStage* stage, NxoProfile* profile, int direction, int intent);

void nxoSetTransformCallbacks(NxoTransform* transform, NxoStageCallback stage, NxoCleanupCallback cleanup,
                              void* userData);
void nxoSetTransformCallbacksW(NxoTransformW* transform, NxoStageCallback stage, NxoCleanupCallback cleanup,
                               void* userData);
int nxoTransformHasStageCallback(const NxoTransform* transform);
void nxoSetTransformNeutralGray(NxoTransform* transform, std::int32_t flag);
void nxoSetTransformUserWord(NxoTransform* transform, std::int16_t value);
std::int16_t nxoTransformUserWord(const NxoTransform* transform);
void nxoSetTransformSingleProfile(NxoTransform* transform, std::int32_t flag);
void nxoSetTransformSingleProfileW(NxoTransformW* transform, std::int32_t flag);
// Spaces and their channel counts (0 for a null transform).
std::uint32_t nxoTransformInputSpace(const NxoTransform* transform);
std::uint32_t nxoTransformOutputSpace(const NxoTransform* transform);
int nxoTransformInputChannels(const NxoTransform* transform);
int nxoTransformOutputChannels(const NxoTransform* transform);
