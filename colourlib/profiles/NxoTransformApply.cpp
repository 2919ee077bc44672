#include "profiles/NxoTransformApply.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoSignatures.h"
#include "profiles/NxoEngineProfileApi.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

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

// The side flags of stage i of count for the three leave-out flags; the
// last stage's body knows when its words become bytes.
int sidesOf(int i, int count, bool noFirstInput, bool noBody, bool noLastOutput, int format)
{
    int sides = nxoSideInput | nxoSideBody | nxoSideOutput;
    if (noFirstInput && i == 0)
        sides &= ~nxoSideInput;
    if (noBody)
        sides &= ~nxoSideBody;
    if (noLastOutput && i == count - 1)
        sides &= ~nxoSideOutput;
    if (format == 1 && i == count - 1 && (sides & nxoSideBody) != 0)
        sides |= nxoSideBytes;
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
                                     sidesOf(i, count, noFirstInput, noBody, noLastOutput, format), t->singleProfile);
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

// count pixels exactly: through the compiled chain where there is one
// (what single pixels give, computed in blocks), else pixel by pixel;
// 16-bit words or 8-bit bytes as Pixel is.
template <typename Transform, typename Pixel>
NxoErr exactPixels(const Transform* t, const NxoChainRun* chain, const Pixel* in, Pixel* out, std::size_t count)
{
    const auto inputs = static_cast<std::size_t>(channelsOf(t->inputSpace));
    const auto outputs = static_cast<std::size_t>(channelsOf(t->outputSpace));
    if (chain != nullptr) {
        if constexpr (sizeof(Pixel) == 1)
            nxoChainRunApply8(*chain, in, inputs, out, outputs, count);
        else
            nxoChainRunApply16(*chain, in, inputs, out, outputs, count);
        return nxoNoErr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Pixel pixel[nxoMaxStageChannels] = {};
        std::copy(in + i * inputs, in + (i + 1) * inputs, pixel);
        const NxoErr err = translateEx(pixel, pixel, t, sizeof(Pixel), 0);
        if (err != nxoNoErr)
            return err;
        std::copy(pixel, pixel + outputs, out + i * outputs);
    }
    return nxoNoErr;
}

// Whether a stage scales a version-2 perceptual black: the clamps to the
// encodings' ranges beside that scaling fold the transform across a few
// dark cells of a grid, which the inputs drawn at random miss.
template <typename Transform>
bool scalesVersion2Black(const Transform* t)
{
    if (t->singleProfile != 0)
        return false;
    for (int i = 0; i < std::min<int>(t->stageCount, nxoMaxTransformStages); ++i) {
        const auto& s = t->stages[i];
        const bool scales = s.kind == nxoStageKindMatrixForward || s.kind == nxoStageKindMatrixInverse
                                ? s.block.matrixTrc.version2 && s.block.matrixTrc.perceptual
                            : s.kind == nxoStageKindGrayForward || s.kind == nxoStageKindGrayInverse
                                ? s.block.gray.version2 && s.block.gray.perceptual
                            : s.kind == nxoStageKindLut
                                ? s.block.lut.table && s.block.lut.version2 && s.block.lut.perceptual
                                : false;
        if (scales)
            return true;
    }
    return false;
}

// Whether the last stage inverts TRCs whose bytes may lie across a step or
// clip from their words' high bytes.
template <typename Transform>
bool bytesBesideEdges(const Transform* t)
{
    const int count = std::clamp<int>(t->stageCount, 0, nxoMaxTransformStages);
    if (count == 0 || t->stages[count - 1].kind != nxoStageKindMatrixInverse)
        return false;
    const NxoCurveSet* trc = t->stages[count - 1].block.matrixTrc.trc;
    return std::any_of(trc, trc + 3, [](const NxoCurveSet& c) { return nxoInverseBytesBesideEdges(&c); });
}

// The exact 8-bit result, inputs and results as words (byte * 257): the
// high bytes of the exact words of the bytes, or where those may lie
// across an edge from the bytes (bytesBesideEdges), the exact bytes.
template <typename Transform>
NxoErr exactByteWords(const Transform* t, const NxoChainRun* chain, const std::uint16_t* in, std::uint16_t* out,
                      std::size_t count)
{
    const std::size_t outputs = count * static_cast<std::size_t>(channelsOf(t->outputSpace));
    if (!bytesBesideEdges(t)) {
        const NxoErr err = exactPixels(t, chain, in, out, count);
        nxoRunGridToBytes(t->outputSpace == lab, out, outputs);
        return err;
    }
    std::vector<std::uint8_t> results(outputs);
    std::vector<std::uint8_t> bytes(count * static_cast<std::size_t>(channelsOf(t->inputSpace)));
    std::transform(in, in + bytes.size(), bytes.begin(), [](std::uint16_t w) { return w / 257; });
    const NxoErr err = exactPixels(t, chain, bytes.data(), results.data(), count);
    std::transform(results.begin(), results.end(), out, [](std::uint8_t b) { return b * 257; });
    return err;
}

// How far a grid may miss the exact result: as a colour difference (CIE94)
// of the two results, read as Lab through the last profile where the output
// is a device space; where nothing reads it, in 8-bit steps of the words.
// Well within what a user sees; 8-bit results may differ by a byte's step
// (where a word lies a hair from a step), which in places shows as more than
// the bound: such runs take the exact path. Where a stage scales a
// version-2 perceptual black, every cell's middle is tested too: it may miss
// by more than the inputs drawn at random, but never by more than runs may
// stray from single pixels.
template <typename Transform>
NxoRunGridBound runGridBound(const Transform* t)
{
    constexpr double worst = 0.2;
    constexpr double worst8 = 0.25;
    constexpr double mean = 0.01;
    const double worstMiddle = scalesVersion2Black(t) ? 0.5 : HUGE_VAL;
    const std::uint32_t space = t->outputSpace;
    if (nxoIsColorimetricSignature(space))
        return {worst, worst8, mean, worstMiddle,
                [space](const std::uint16_t* a, const std::uint16_t* b, std::size_t n, double* d) {
                    for (std::size_t i = 0; i < n; ++i)
                        d[i] = colourDifference(space, a + 3 * i, b + 3 * i);
                }};
    const auto& last = t->stages[std::min<int>(t->stageCount, nxoMaxTransformStages) - 1];
    auto profile = last.profile;
    const std::int16_t relative = 1;
    const std::shared_ptr<Transform> meter(createTransformLike(t), [](Transform* m) { deleteTransformLike(m); });
    const int outputs = channelsOf(space);
    if (last.direction == 1 && profile != nullptr && meter != nullptr
        && buildTransform(meter.get(), lab, &profile, &relative) == nxoNoErr) {
        const std::shared_ptr<NxoChainRun> chain = nxoCompileChainRun(*meter);
        return {worst, worst8, mean, worstMiddle,
                [meter, chain, outputs](const std::uint16_t* a, const std::uint16_t* b, std::size_t n, double* d) {
                    std::vector<std::uint16_t> x(3 * n);
                    std::vector<std::uint16_t> y(3 * n);
                    exactPixels(meter.get(), chain.get(), a, x.data(), n);
                    exactPixels(meter.get(), chain.get(), b, y.data(), n);
                    for (std::size_t i = 0; i < n; ++i)
                        d[i] = colourDifference(lab, &x[3 * i], &y[3 * i]);
                }};
    }
    return {worst, worst8, mean, worstMiddle,
            [outputs](const std::uint16_t* a, const std::uint16_t* b, std::size_t n, double* d) {
                for (std::size_t i = 0; i < n; ++i) {
                    int steps = 0;
                    for (int k = 0; k < outputs; ++k)
                        steps = std::max(steps, std::abs(a[i * outputs + k] - b[i * outputs + k]));
                    d[i] = steps / 256.0;
                }
            }};
}

// Measures a run (run8 and run16 take count pixels of the transform's
// channels, one after the other) against the exact result at random bytes
// and words (the same whatever the machine), by the grid's bound: whether it
// meets it for bytes and for words.
template <typename Transform, typename Run8, typename Run16>
void measureRun(const Transform* t, const NxoChainRun* exact, Run8 run8, Run16 run16, bool* bytesMeet, bool* wordsMeet)
{
    constexpr std::size_t tests = 4096;
    const NxoRunGridBound bound = runGridBound(t);
    const auto inputs = static_cast<std::size_t>(channelsOf(t->inputSpace));
    const auto outputs = static_cast<std::size_t>(channelsOf(t->outputSpace));
    std::vector<std::uint8_t> bytes(inputs * tests);
    std::vector<std::uint16_t> words(inputs * tests);
    std::uint32_t random = 2024;
    for (std::size_t i = 0; i < inputs * tests; ++i) {
        random = random * 1664525u + 1013904223u;
        bytes[i] = static_cast<std::uint8_t>(random >> 24);
        words[i] = static_cast<std::uint16_t>(random >> 8);
    }
    std::vector<std::uint16_t> ours(outputs * tests);
    std::vector<std::uint16_t> theirs(outputs * tests);
    double worst = 0.0;
    double mean = 0.0;
    // 8-bit: the run's bytes against the exact bytes, as words.
    std::vector<std::uint8_t> results(outputs * tests);
    run8(bytes.data(), results.data(), tests);
    std::transform(results.begin(), results.end(), ours.begin(), [](std::uint8_t b) { return b * 257; });
    std::transform(bytes.begin(), bytes.end(), words.begin(), [](std::uint8_t b) { return b * 257; });
    if (exactByteWords(t, exact, words.data(), theirs.data(), tests) != nxoNoErr)
        return;
    nxoRunGridErrors(bound, ours.data(), theirs.data(), tests, &worst, &mean);
    *bytesMeet = worst <= bound.worst8 && mean <= bound.mean;
    for (std::size_t i = 0; i < inputs * tests; ++i) {
        random = random * 1664525u + 1013904223u;
        words[i] = static_cast<std::uint16_t>(random >> 8);
    }
    run16(words.data(), ours.data(), tests);
    if (exactPixels(t, exact, words.data(), theirs.data(), tests) != nxoNoErr)
        return;
    nxoRunGridErrors(bound, ours.data(), theirs.data(), tests, &worst, &mean);
    *wordsMeet = worst <= bound.worst && mean <= bound.mean;
}

template <typename Transform>
void measureMatrixShaper(const Transform* t, NxoRunGrid* g)
{
    const NxoMatrixShaperRun& run = *g->matrixShaper;
    measureRun(
        t, g->chain.get(),
        [&run](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
            nxoMatrixShaperRunApply8(run, in, 3, out, 3, n);
        },
        [&run](const std::uint16_t* in, std::uint16_t* out, std::size_t n) {
            nxoMatrixShaperRunApply16(run, in, 3, out, 3, n);
        },
        &g->matrixShaperBytes, &g->matrixShaperWords);
    g->matrixShaperWords = g->matrixShaperWords && nxoMatrixShaperRunTakesWords(run);
}

// The chain with its inverse TRCs sampled, where the grid is not taken at
// some width, and whether it meets the bound at each.
template <typename Transform>
void makeSampledChain(const Transform* t, NxoRunGrid* g)
{
    const NxoRunGrid* grid = g->sampled.get();
    if (g->chain == nullptr || (grid != nullptr && grid->usable && grid->usable8))
        return;
    g->sampledChain = nxoCompileSampledChainRun(*t);
    if (g->sampledChain == nullptr)
        return;
    const NxoChainRun& run = *g->sampledChain;
    const auto inputs = static_cast<std::size_t>(run.inputs);
    const auto outputs = static_cast<std::size_t>(run.outputs);
    measureRun(
        t, g->chain.get(),
        [&run, inputs, outputs](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
            nxoChainRunApply8(run, in, inputs, out, outputs, n);
        },
        [&run, inputs, outputs](const std::uint16_t* in, std::uint16_t* out, std::size_t n) {
            nxoChainRunApply16(run, in, inputs, out, outputs, n);
        },
        &g->sampledChainBytes, &g->sampledChainWords);
}

// What runs of one width take: a matrix/TRC run, a sampled grid or a
// compiled chain (one of them), or nothing (the stages).
struct RunPath {
    const NxoMatrixShaperRun* matrixShaper = nullptr;
    const NxoRunGrid* grid = nullptr;
    const NxoChainRun* chain = nullptr;
};

// What stands for the whole transform in runs of pixels: the compiled
// chain, made on the first run of at least nxoRunGridMinimumRun pixels
// (shorter runs cost less through the stages), then on the first run of at
// least nxoRunGridSampleRun pixels a matrix/TRC pair's run, or else a grid
// sampled from the chain (from the stages where they do not compile), and
// where that grid is not taken, the chain with its inverse TRCs sampled;
// each measured against the exact result and taken by the widths it meets
// the bound for. Nothing where runs take the stages one
// pixel at a time: other than one, three or four input channels, a stage
// callback or neutral grey (both act on each pixel), words that are not
// aligned, or a node the stages refuse (the run then reports that pixel's
// error as before). Which path a run takes depends on the runs before it
// and their lengths only. Single pixels and values always take the stages.
template <typename Transform>
RunPath runPathOf(const Transform* t, int format, const void* in, void* out, std::size_t count)
{
    if (t->stageCallback != nullptr || t->neutralGray != 0)
        return {};
    if (format != 1
        && (reinterpret_cast<std::uintptr_t>(in) % alignof(std::uint16_t) != 0
            || reinterpret_cast<std::uintptr_t>(out) % alignof(std::uint16_t) != 0))
        return {};
    // Transforms are applied through const pointers, possibly from several
    // threads: making the paths is guarded, and what a run reads is never
    // changed once made.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    auto* mutableT = const_cast<Transform*>(t);
    if (t->runGrid != nullptr && t->runGrid->singleProfile != t->singleProfile) {
        nxoDeleteRunGrid(t->runGrid);
        mutableT->runGrid = nullptr;
    }
    if (t->runGrid == nullptr && count >= nxoRunGridMinimumRun) {
        mutableT->runGrid = new (std::nothrow) NxoRunGrid;
        if (t->runGrid != nullptr) {
            mutableT->runGrid->singleProfile = t->singleProfile;
            mutableT->runGrid->chain = nxoCompileChainRun(*t);
        }
    }
    NxoRunGrid* g = t->runGrid;
    if (g == nullptr)
        return {};
    if (!g->sampleTried && count >= nxoRunGridSampleRun) {
        g->sampleTried = true;
        g->matrixShaper = matrixShaperRunOf(t);
        const NxoChainRun* exact = g->chain.get();
        if (g->matrixShaper != nullptr)
            measureMatrixShaper(t, g);
        // 16-bit runs that the matrix/TRC run does not serve (refused, not
        // taking words, or missing its bound) are left the other paths.
        if (g->matrixShaper == nullptr || !g->matrixShaperWords) {
            g->sampled.reset(nxoNewRunGrid(
                channelsOf(t->inputSpace), channelsOf(t->outputSpace), t->outputSpace == lab, t->singleProfile,
                runGridBound(t),
                [t, exact](const std::uint16_t* words, std::uint16_t* result, std::size_t n, bool bytes) {
                    return bytes ? exactByteWords(t, exact, words, result, n) : exactPixels(t, exact, words, result, n);
                }));
            makeSampledChain(t, g);
        }
    }
    if (g->matrixShaper != nullptr
        && (format == 1 ? g->matrixShaperBytes || g->matrixShaper->exact8 : g->matrixShaperWords))
        return {g->matrixShaper.get(), nullptr, nullptr};
    const NxoRunGrid* sampled = g->sampled.get();
    if (sampled != nullptr && (format == 1 ? sampled->usable8 : sampled->usable))
        return {nullptr, sampled, nullptr};
    if (g->sampledChain != nullptr && (format == 1 ? g->sampledChainBytes : g->sampledChainWords))
        return {nullptr, nullptr, g->sampledChain.get()};
    return {nullptr, nullptr, g->chain.get()};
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
    const RunPath path = resample ? runPathOf(t, format, in, out, count) : RunPath();
    const auto* words = static_cast<const std::uint16_t*>(in);
    auto* results = static_cast<std::uint16_t*>(out);
    const std::size_t inWords = inStride / 2;
    const std::size_t outWords = outStride / 2;
    if (path.matrixShaper != nullptr) {
        if (format == 1)
            nxoMatrixShaperRunApply8(*path.matrixShaper, source, inStride, destination, outStride, count);
        else
            nxoMatrixShaperRunApply16(*path.matrixShaper, words, inWords, results, outWords, count);
        return nxoNoErr;
    }
    if (path.grid != nullptr) {
        if (format == 1)
            nxoRunGridApply8(*path.grid, source, inStride, destination, outStride, count);
        else
            nxoRunGridApply16(*path.grid, words, inWords, results, outWords, count);
        return nxoNoErr;
    }
    if (path.chain != nullptr) {
        if (format == 1)
            nxoChainRunApply8(*path.chain, source, inStride, destination, outStride, count);
        else
            nxoChainRunApply16(*path.chain, words, inWords, results, outWords, count);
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
