#include "profiles/NxoTransformApply.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoSignatures.h"
#include "profiles/NxoEngineProfileApi.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

NxoTransform* createTransformLike(const NxoTransform*)
{
    return nxoCreateTransform();
}

NxoTransformW* createTransformLike(const NxoTransformW*)
{
    return nxoCreateTransformW();
}

void deleteTransformLike(NxoTransform* t)
{
    nxoDeleteTransform(t);
}

void deleteTransformLike(NxoTransformW* t)
{
    nxoDeleteTransformW(t);
}

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');

// The engine's words of one pixel hold at most 10 channels; codecs of
// spaces with more would run past them.
bool fitsPixel(std::uint32_t space)
{
    return nxoChannelCount(space) <= nxoMaxStageChannels;
}

int channelsOf(std::uint32_t space)
{
    return std::clamp<int>(nxoChannelCount(space), 0, nxoMaxStageChannels);
}

void unpack(const void* in, std::uint32_t space, int format, std::uint16_t* work)
{
    const int n = channelsOf(space);
    if (format == 1) {
        const auto* bytes = static_cast<const std::uint8_t*>(in);
        for (int i = 0; i < n; ++i)
            work[i] = static_cast<std::uint16_t>(bytes[i] * 257);
    } else {
        std::memcpy(work, in, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
    }
}

void pack(const std::uint16_t* work, std::uint32_t space, int n, int format, void* out)
{
    if (format == 1) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        for (int i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(space == lab ? work[i] / 257 : work[i] >> 8);
    } else {
        std::memcpy(out, work, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
    }
}

// The side flags of stage i of count for the three leave-out flags.
int sidesOf(int i, int count, bool noFirstInput, bool noBody, bool noLastOutput)
{
    int sides = nxoSideInput | nxoSideBody | nxoSideOutput;
    if (noFirstInput && i == 0)
        sides &= ~nxoSideInput;
    if (noBody)
        sides &= ~nxoSideBody;
    if (noLastOutput && i == count - 1)
        sides &= ~nxoSideOutput;
    return sides;
}

template <typename Transform>
NxoErr translateParts(const void* in, void* out, const Transform* t, int format, bool noFirstInput, bool noBody,
                      bool noLastOutput)
{
    if (in == nullptr || out == nullptr || t == nullptr)
        return nxoErrBadArgument;
    std::uint16_t work[nxoMaxStageChannels] = {};
    std::uint32_t space = t->inputSpace;
    unpack(in, space, format, work);
    const int count = std::clamp<int>(t->stageCount, 0, nxoMaxTransformStages);
    const auto countWord = static_cast<std::uint16_t>(count);
    bool neutralized = false;
    NxoErr err = nxoNoErr;
    for (int i = 0; i < count && err == nxoNoErr; ++i) {
        if (t->neutralGray && !neutralized && space != 0 && nxoIsColorimetricSignature(space)) {
            nxoNeutralizeColor(space, work);
            neutralized = true;
        }
        if (t->stageCallback != nullptr)
            t->stageCallback(static_cast<std::uint16_t>(i), countWord, space, work, t->userData);
        err = nxo_engine::applyStage(&t->stages[i], work, work, space, &space,
                                     sidesOf(i, count, noFirstInput, noBody, noLastOutput), t->singleProfile);
    }
    if (err == nxoNoErr && t->stageCallback != nullptr)
        t->stageCallback(countWord, countWord, space, work, t->userData);
    // A chain that failed in an inner space may have more channels there
    // than the output buffer holds.
    pack(work, space, std::min(channelsOf(space), channelsOf(t->outputSpace)), format, out);
    return err;
}

template <typename Transform>
NxoErr translateEx(const void* in, void* out, const Transform* t, int format, int partial)
{
    return translateParts(in, out, t, format, partial != 0, false, partial != 0);
}

// One side of one stage: the input side of the first or the output side of
// the last.
template <typename Transform>
NxoErr applyEndSide(const void* in, void* out, const Transform* t, int inFormat, int outFormat, bool first)
{
    if (in == nullptr || out == nullptr || t == nullptr || t->stageCount < 1)
        return nxoErrBadArgument;
    std::uint16_t work[nxoMaxStageChannels] = {};
    std::uint32_t space = first ? t->inputSpace : t->outputSpace;
    unpack(in, space, inFormat, work);
    const auto& stage = t->stages[first ? 0 : std::min<int>(t->stageCount, nxoMaxTransformStages) - 1];
    const NxoErr err = nxo_engine::applyStage(&stage, work, work, first ? 0 : space, &space,
                                              first ? nxoSideInput : nxoSideOutput, t->singleProfile);
    pack(work, space, channelsOf(space), outFormat, out);
    return err;
}

// The run of a transform made of a source matrix/TRC stage and a
// destination one between RGB spaces; null for any other chain.
template <typename Transform>
std::unique_ptr<NxoMatrixShaperRun> matrixShaperRunOf(const Transform* t)
{
    constexpr std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
    if (t->stageCount != 2 || t->inputSpace != rgb || t->outputSpace != rgb)
        return nullptr;
    const auto& source = t->stages[0];
    const auto& destination = t->stages[1];
    if (source.kind != nxoStageKindMatrixForward || destination.kind != nxoStageKindMatrixInverse
        || source.profile == nullptr || destination.profile == nullptr || destination.adaptation != 0)
        return nullptr;
    const NxoMatrixShaperSteps steps{
        source.intent,     destination.intent,     t->singleProfile,
        source.mediaWhite, destination.mediaWhite, source.adaptation != 0 ? source.adaptationMatrix : nullptr};
    return nxoNewMatrixShaperRun(source.block.matrixTrc, destination.block.matrixTrc, steps);
}

NxoErr buildTransform(NxoTransform* t, std::uint32_t out, NxoProfile** profile, const std::int16_t* intent)
{
    return nxoBuildTransform(t, 0, out, 1, profile, intent);
}

NxoErr buildTransform(NxoTransformW* t, std::uint32_t out, NxoProfileW** profile, const std::int16_t* intent)
{
    return nxoBuildTransformW(t, 0, out, 1, profile, intent);
}

// CIE94 between two colours given as words of a colorimetric space.
double colourDifference(std::uint32_t space, const std::uint16_t* a, const std::uint16_t* b)
{
    double x[3];
    double y[3];
    nxoDecodeEngineColor16(space, a, x);
    nxoDecodeEngineColor16(space, b, y);
    return nxoCIE94(space, x, y);
}

// How far a grid may miss the stages: as a colour difference (CIE94) of the
// two results, read as Lab through the last profile where the output is a
// device space; where nothing reads it, in 8-bit steps of the words.
template <typename Transform>
NxoRunGridBound runGridBound(const Transform* t)
{
    constexpr double worst = 0.25;
    constexpr double mean = 0.01;
    const std::uint32_t space = t->outputSpace;
    if (nxoIsColorimetricSignature(space))
        return {worst, mean,
                [space](const std::uint16_t* a, const std::uint16_t* b) { return colourDifference(space, a, b); }};
    const auto& last = t->stages[std::min<int>(t->stageCount, nxoMaxTransformStages) - 1];
    auto profile = last.profile;
    const std::int16_t relative = 1;
    const std::shared_ptr<Transform> meter(createTransformLike(t), [](Transform* m) { deleteTransformLike(m); });
    if (last.direction == 1 && profile != nullptr && meter != nullptr
        && buildTransform(meter.get(), lab, &profile, &relative) == nxoNoErr)
        return {worst, mean, [meter](const std::uint16_t* a, const std::uint16_t* b) {
                    std::uint16_t x[nxoMaxStageChannels] = {};
                    std::uint16_t y[nxoMaxStageChannels] = {};
                    translateEx(a, x, meter.get(), 2, 0);
                    translateEx(b, y, meter.get(), 2, 0);
                    return colourDifference(lab, x, y);
                }};
    const int outputs = channelsOf(space);
    return {worst, mean, [outputs](const std::uint16_t* a, const std::uint16_t* b) {
                int steps = 0;
                for (int k = 0; k < outputs; ++k)
                    steps = std::max(steps, std::abs(a[k] - b[k]));
                return steps / 256.0;
            }};
}

// The grid (or matrix/TRC run) that stands for the whole transform in runs
// of pixels, made on the first run of at least nxoRunGridMinimumRun pixels
// (shorter runs cost less through the stages than a grid costs to sample);
// null where runs take the stages one pixel at a time: other than one, three
// or four input channels, a stage callback or neutral grey (both act on each
// pixel), words that are not aligned, a node the stages refuse (the run then
// reports that pixel's error as before), or no grid that meets the bound.
// Single pixels and values always take the stages, whose results the grid
// approximates between its nodes.
template <typename Transform>
const NxoRunGrid* runGridOf(const Transform* t, int format, const void* in, void* out, std::size_t count)
{
    if (t->stageCallback != nullptr || t->neutralGray != 0)
        return nullptr;
    if (format != 1
        && (reinterpret_cast<std::uintptr_t>(in) % alignof(std::uint16_t) != 0
            || reinterpret_cast<std::uintptr_t>(out) % alignof(std::uint16_t) != 0))
        return nullptr;
    // Transforms are applied through const pointers, possibly from several
    // threads: the one-time sampling is guarded.
    static std::mutex sampling;
    const std::lock_guard<std::mutex> lock(sampling);
    auto* mutableT = const_cast<Transform*>(t);
    if (t->runGrid != nullptr && t->runGrid->singleProfile != t->singleProfile) {
        nxoDeleteRunGrid(t->runGrid);
        mutableT->runGrid = nullptr;
    }
    if (t->runGrid == nullptr && count >= nxoRunGridMinimumRun) {
        auto shaper = matrixShaperRunOf(t);
        auto chain = nxoCompileChainRun(*t);
        if (shaper != nullptr || chain != nullptr) {
            mutableT->runGrid = new (std::nothrow) NxoRunGrid;
            if (t->runGrid != nullptr) {
                mutableT->runGrid->singleProfile = t->singleProfile;
                mutableT->runGrid->matrixShaper = std::move(shaper);
                mutableT->runGrid->chain = std::move(chain);
            }
        } else {
            mutableT->runGrid = nxoNewRunGrid(
                channelsOf(t->inputSpace), channelsOf(t->outputSpace), t->outputSpace == lab, t->singleProfile,
                runGridBound(t),
                [t](const std::uint16_t* words, std::uint16_t* result) { return translateEx(words, result, t, 2, 0); });
        }
    }
    const NxoRunGrid* g = t->runGrid;
    return g != nullptr && (g->usable || g->matrixShaper != nullptr || g->chain != nullptr) ? g : nullptr;
}

// resample: runs may take the transform's grid (single colours never do).
template <typename Transform>
NxoErr translatePixels(const Transform* t, const void* in, void* out, std::size_t count, int inChannels,
                       int outChannels, int inExtra, int outExtra, int format, bool resample)
{
    if (count == 0)
        return nxoNoErr;
    if (t == nullptr || in == nullptr || out == nullptr || inExtra < 0 || outExtra < 0
        || inChannels != channelsOf(t->inputSpace) || outChannels != channelsOf(t->outputSpace))
        return nxoErrBadArgument;
    const std::size_t bytes = format == 1 ? 1 : 2;
    const std::size_t inStride = static_cast<std::size_t>(inChannels + inExtra) * bytes;
    const std::size_t outStride = static_cast<std::size_t>(outChannels + outExtra) * bytes;
    const auto* source = static_cast<const std::uint8_t*>(in);
    auto* destination = static_cast<std::uint8_t*>(out);
    const NxoRunGrid* grid = resample ? runGridOf(t, format, in, out, count) : nullptr;
    // A matrix/TRC pair whose 8-bit run is not exact and whose stages do
    // not compile takes the stages for bytes.
    if (grid != nullptr && format == 1 && grid->matrixShaper != nullptr && !grid->matrixShaper->exact8
        && grid->chain == nullptr)
        grid = nullptr;
    if (grid != nullptr) {
        const auto* words = static_cast<const std::uint16_t*>(in);
        auto* results = static_cast<std::uint16_t*>(out);
        // 8-bit results are bytes of words: only the stages' own words make
        // the same bytes, which these runs give.
        if (format == 1 && grid->matrixShaper != nullptr && grid->matrixShaper->exact8)
            nxoMatrixShaperRunApply8(*grid->matrixShaper, source, inStride, destination, outStride, count);
        else if (format == 1 && grid->chain != nullptr)
            nxoChainRunApply8(*grid->chain, source, inStride, destination, outStride, count);
        else if (grid->matrixShaper != nullptr)
            nxoMatrixShaperRunApply16(*grid->matrixShaper, words, inStride / 2, results, outStride / 2, count);
        else if (grid->chain != nullptr)
            nxoChainRunApply16(*grid->chain, words, inStride / 2, results, outStride / 2, count);
        else if (format == 1)
            nxoRunGridApply8(*grid, source, inStride, destination, outStride, count);
        else
            nxoRunGridApply16(*grid, words, inStride / 2, results, outStride / 2, count);
        return nxoNoErr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const NxoErr err = translateEx(source + i * inStride, destination + i * outStride, t, format, 0);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

// Colours as doubles in runs: encoded a block at a time, through the run
// grid as 16-bit words, decoded.
template <typename Transform>
NxoErr translateValueRun(const Transform* t, const double* in, double* out, std::size_t count)
{
    if (count == 0)
        return nxoNoErr;
    if (t == nullptr || in == nullptr || out == nullptr || !fitsPixel(t->inputSpace) || !fitsPixel(t->outputSpace))
        return nxoErrBadArgument;
    constexpr std::size_t block = 256;
    const int inChannels = channelsOf(t->inputSpace);
    const int outChannels = channelsOf(t->outputSpace);
    std::uint16_t words[block * nxoMaxStageChannels];
    std::uint16_t results[block * nxoMaxStageChannels];
    for (std::size_t done = 0; done < count; done += block) {
        const std::size_t n = std::min(block, count - done);
        const double* from = in + done * static_cast<std::size_t>(inChannels);
        for (std::size_t i = 0; i < n; ++i)
            nxoEncodeEngineColor16(t->inputSpace, from + i * static_cast<std::size_t>(inChannels),
                                   words + i * static_cast<std::size_t>(inChannels));
        const NxoErr err = translatePixels(t, words, results, n, inChannels, outChannels, 0, 0, 2, true);
        double* to = out + done * static_cast<std::size_t>(outChannels);
        for (std::size_t i = 0; i < n; ++i)
            nxoDecodeEngineColor16(t->outputSpace, results + i * static_cast<std::size_t>(outChannels),
                                   to + i * static_cast<std::size_t>(outChannels));
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

template <typename Transform>
NxoErr translateValues(const Transform* t, const double* values, double* out)
{
    if (t == nullptr || values == nullptr || out == nullptr || !fitsPixel(t->inputSpace) || !fitsPixel(t->outputSpace))
        return nxoErrBadArgument;
    std::uint16_t words[nxoMaxStageChannels] = {};
    nxoEncodeEngineColor16(t->inputSpace, values, words);
    const NxoErr err = translateEx(words, words, t, 2, 0);
    nxoDecodeEngineColor16(t->outputSpace, words, out);
    return err;
}

} // namespace

NxoErr nxoTranslatePixel(const void* in, void* out, const NxoTransform* transform, int format)
{
    return translateEx(in, out, transform, format, 0);
}

NxoErr nxoTranslatePixelW(const void* in, void* out, const NxoTransformW* transform, int format)
{
    return translateEx(in, out, transform, format, 0);
}

NxoErr nxoTranslatePixelEx(const void* in, void* out, const NxoTransform* transform, int format, int partial)
{
    return translateEx(in, out, transform, format, partial);
}

NxoErr nxoTranslatePixelExW(const void* in, void* out, const NxoTransformW* transform, int format, int partial)
{
    return translateEx(in, out, transform, format, partial);
}

NxoErr nxoTranslatePixelPartial(const void* in, void* out, const NxoTransform* transform, int format)
{
    return translateEx(in, out, transform, format, 1);
}

NxoErr nxoTranslatePixelPartialW(const void* in, void* out, const NxoTransformW* transform, int format)
{
    return translateEx(in, out, transform, format, 1);
}

NxoErr nxoTranslatePixelParts(const void* in, void* out, const NxoTransform* transform, int format, int noFirstInput,
                              int noBody, int noLastOutput)
{
    return translateParts(in, out, transform, format, noFirstInput != 0, noBody != 0, noLastOutput != 0);
}

NxoErr nxoApplyFirstStageInput(const void* in, void* out, const NxoTransform* transform, int inFormat, int outFormat)
{
    return applyEndSide(in, out, transform, inFormat, outFormat, true);
}

NxoErr nxoApplyFirstStageInputW(const void* in, void* out, const NxoTransformW* transform, int inFormat, int outFormat)
{
    return applyEndSide(in, out, transform, inFormat, outFormat, true);
}

NxoErr nxoApplyLastStageOutput(const void* in, void* out, const NxoTransform* transform, int inFormat, int outFormat)
{
    return applyEndSide(in, out, transform, inFormat, outFormat, false);
}

NxoErr nxoApplyLastStageOutputW(const void* in, void* out, const NxoTransformW* transform, int inFormat, int outFormat)
{
    return applyEndSide(in, out, transform, inFormat, outFormat, false);
}

NxoErr nxoTranslatePixels(const NxoTransform* transform, const void*, const void* in, void* out, std::size_t count,
                          int inChannels, int outChannels, int inExtra, int outExtra, int format)
{
    return translatePixels(transform, in, out, count, inChannels, outChannels, inExtra, outExtra, format, true);
}

NxoErr nxoTranslatePixelsW(const NxoTransformW* transform, const void*, const void* in, void* out, std::size_t count,
                           int inChannels, int outChannels, int inExtra, int outExtra, int format)
{
    return translatePixels(transform, in, out, count, inChannels, outChannels, inExtra, outExtra, format, true);
}

NxoErr nxoTranslateValues(const NxoTransform* transform, const double* values, double* out)
{
    return translateValues(transform, values, out);
}

NxoErr nxoTranslateValuesW(const NxoTransformW* transform, const double* values, double* out)
{
    return translateValues(transform, values, out);
}

NxoErr nxoTranslateValueArray(const NxoTransform* transform, const double* values, double* out)
{
    return translateValues(transform, values, out);
}

NxoErr nxoTranslateValueArrayW(const NxoTransformW* transform, const double* values, double* out)
{
    return translateValues(transform, values, out);
}

NxoErr nxoTranslateValueRun(const NxoTransform* transform, const double* in, double* out, std::size_t count)
{
    return translateValueRun(transform, in, out, count);
}

NxoErr nxoTranslateValueRunW(const NxoTransformW* transform, const double* in, double* out, std::size_t count)
{
    return translateValueRun(transform, in, out, count);
}

NxoErr nxoTranslateColor(const NxoTransform* transform, std::uint32_t inSpace, const double* values,
                         std::uint32_t outSpace, double* out)
{
    if (transform == nullptr || out == nullptr)
        return nxoNoErr;
    if (values == nullptr || !fitsPixel(inSpace) || !fitsPixel(outSpace))
        return nxoErrBadArgument;
    std::uint16_t in[nxoMaxStageChannels] = {};
    std::uint16_t result[nxoMaxStageChannels] = {};
    nxoEncodeEngineColor16(inSpace, values, in);
    const NxoErr err =
        translatePixels(transform, in, result, 1, channelsOf(inSpace), channelsOf(outSpace), 0, 0, 2, false);
    nxoDecodeEngineColor16(outSpace, result, out);
    return err;
}

NxoErr nxoNeutralizeColor(std::uint32_t signature, std::uint16_t* words)
{
    double v[3];
    nxoDecodeEngineColor16(signature, words, v);
    NxoErr err = nxoConvertColorimetric(signature, v, lab, v);
    if (err != nxoNoErr)
        return err;
    v[1] = v[2] = 0.0;
    err = nxoConvertColorimetric(lab, v, signature, v);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(signature, v, words);
}
