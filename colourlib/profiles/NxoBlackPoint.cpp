/*
 * Estimates black points and scales colours between blacks in XYZ. estimateBlackPoint picks a
 * printer or scanner estimate by device class. Each estimate builds a one-profile transform to Lab
 * through the Narrow or Wide handle set, translates one colour, and passes its lightness to
 * neutralBlack, which makes a D50 XYZ black of (L, 0, 0). scale maps the PCS black onto a black
 * point, or back, with D50 white fixed, and applyScale does the same on one pixel's engine words.
 */
#include "profiles/NxoBlackPoint.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "profiles/NxoEngineProfileApi.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoStage.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
// The D50 white on the 0..100 scale; black points are clamped below it and must lie below it.
constexpr double d50[3] = {96.42, 100.0, 82.49};

// The transform operations of one handle variant.
template <typename TransformType, typename ProfileType, auto createFn, auto buildFn, auto translateFn, auto deleteFn>
struct Handles {
    using Transform = TransformType;
    using Profile = ProfileType;
    static Transform* create() { return createFn(); }
    // A transform of one profile: the profile's address is passed as a list of one.
    static NxoErr build(Transform* t, std::uint32_t in, std::uint32_t out, Profile* p, const std::int16_t* intents)
    {
        return buildFn(t, in, out, 1, &p, intents);
    }
    static NxoErr translate(const Transform* t, const double* in, double* out) { return translateFn(t, in, out); }
    static void destroy(Transform* t) { deleteFn(t); }
};

using Narrow =
    Handles<NxoTransform, NxoProfile, nxoCreateTransform, nxoBuildTransform, nxoTranslateValues, nxoDeleteTransform>;
using Wide = Handles<NxoTransformW, NxoProfileW, nxoCreateTransformW, nxoBuildTransformW, nxoTranslateValuesW,
                     nxoDeleteTransformW>;

// (L, 0, 0) to XYZ, each channel clipped to 0 .. white - 1.
NxoErr neutralBlack(double lightness, NxoErr err, double* blackPoint)
{
    // An error from an earlier step skips the conversion and gives (0, 0, 0). Each channel is
    // clamped to one below the white, so scale's bp < W test always holds for an estimate. For
    // example, L = 0 gives XYZ (0, 0, 0).
    double v[3] = {lightness, 0.0, 0.0};
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(lab, v, xyz, v);
    if (err != nxoNoErr)
        v[0] = v[1] = v[2] = 0.0;
    for (int i = 0; i < 3; ++i)
        blackPoint[i] = std::clamp(v[i], 0.0, d50[i] - 1.0);
    return err;
}

// Lab of one colour through a media-relative transform of the one profile.
template <typename Api>
NxoErr measure(typename Api::Profile* profile, std::uint32_t inSpace, const double* in, double* labOut)
{
    typename Api::Transform* t = Api::create();
    if (t == nullptr)
        return nxoErrNoMemory;
    // Intent 1 for the transform's entries.
    const std::int16_t relative[2] = {1, 1};
    NxoErr err = Api::build(t, inSpace, lab, profile, relative);
    if (err == nxoNoErr)
        err = Api::translate(t, in, labOut);
    Api::destroy(t);
    return err;
}

template <typename Api>
NxoErr printerBlackPoint(typename Api::Profile* profile, double* blackPoint)
{
    if (profile == nullptr || blackPoint == nullptr)
        return nxoErrBadArgument;
    const double black[3] = {0.0, 0.0, 0.0};
    double out[nxoMaxStageChannels] = {};
    const NxoErr err = measure<Api>(profile, lab, black, out);
    // Only L of the printed black is kept, clamped to 0..50. Dropping a and b makes the black
    // neutral.
    return neutralBlack(std::clamp(out[0], 0.0, 50.0), err, blackPoint);
}

template <typename Api>
NxoErr scannerBlackPoint(typename Api::Profile* profile, double* blackPoint)
{
    if (profile == nullptr || blackPoint == nullptr)
        return nxoErrBadArgument;
    // The engine's CMYK and grey words count ink: their darkest colour is
    // full ink.
    const std::uint32_t space = nxo_engine::colorSpace(profile);
    const double darkest = space == nxoSig('C', 'M', 'Y', 'K') || space == nxoSig('G', 'R', 'A', 'Y') ? 100.0 : 0.0;
    double in[nxoMaxStageChannels];
    std::fill(in, in + nxoMaxStageChannels, darkest);
    double out[nxoMaxStageChannels] = {};
    const NxoErr err = measure<Api>(profile, 0, in, out);
    // The transform's first output is taken as L. A result lighter than 60 on any XYZ channel is
    // discarded to (0, 0, 0), which means no compensation, while the error is still returned.
    const NxoErr result = neutralBlack(out[0], err, blackPoint);
    if (blackPoint[0] > 60.0 || blackPoint[1] > 60.0 || blackPoint[2] > 60.0)
        blackPoint[0] = blackPoint[1] = blackPoint[2] = 0.0;
    return result;
}

template <typename Api>
NxoErr estimateBlackPoint(typename Api::Profile* profile, double* blackPoint)
{
    if (profile == nullptr || blackPoint == nullptr)
        return nxoErrBadArgument;
    // Cleared first, so classes other than 'scnr' and 'prtr' succeed with no compensation.
    blackPoint[0] = blackPoint[1] = blackPoint[2] = 0.0;
    const std::uint32_t deviceClass = nxo_engine::deviceClass(profile);
    if (deviceClass == nxoSig('s', 'c', 'n', 'r'))
        return scannerBlackPoint<Api>(profile, blackPoint);
    if (deviceClass == nxoSig('p', 'r', 't', 'r'))
        return printerBlackPoint<Api>(profile, blackPoint);
    return nxoNoErr;
}

bool noBlackPoint(const double* bp)
{
    // Only an exact (0, 0, 0) counts as no black point.
    return bp[0] == 0.0 && bp[1] == 0.0 && bp[2] == 0.0;
}

// In XYZ: compress (X' = bp + (W - bp) X / W) or expand (the inverse).
NxoErr scale(std::uint32_t signature, const double* in, double* out, const double* bp, bool compress)
{
    if (in == nullptr || out == nullptr || bp == nullptr)
        return nxoErrBadArgument;
    // A channel at or above the white, or NaN, is refused: expansion divides by W - bp.
    for (int i = 0; i < 3; ++i)
        if (!(bp[i] < d50[i]))
            return nxoErrBadArgument;
    double v[3];
    NxoErr err = nxoConvertColorimetric(signature, in, xyz, v);
    if (err != nxoNoErr)
        return err;
    for (int i = 0; i < 3; ++i)
        v[i] = compress ? bp[i] + (d50[i] - bp[i]) * v[i] / d50[i] : (v[i] - bp[i]) * d50[i] / (d50[i] - bp[i]);
    return nxoConvertColorimetric(xyz, v, signature, out);
}

NxoErr applyScale(std::uint32_t signature, const std::uint16_t* pixel, std::uint16_t* out, const double* bp,
                  bool compress)
{
    if (pixel == nullptr || out == nullptr || bp == nullptr)
        return nxoErrBadArgument;
    std::uint16_t words[nxoMaxStageChannels];
    // The pixel must hold nxoMaxStageChannels words. Copying through words first lets out be the
    // same buffer as pixel, and leaves the channels the scaling does not touch in out.
    std::memcpy(words, pixel, sizeof words);
    std::memcpy(out, words, sizeof words);
    if (noBlackPoint(bp))
        return nxoNoErr;
    double v[3];
    // The first three channels are decoded to the signature's doubles and scaled in place; a
    // failure leaves out holding the copied words.
    nxoDecodeEngineColor16(signature, words, v);
    const NxoErr err = scale(signature, v, v, bp, compress);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(signature, v, out);
}

} // namespace

// Each public pair shares one template, the Narrow and Wide handle sets differing only in their
// types and engine calls.
NxoErr nxoEstimateBlackPoint(NxoProfile* profile, double* blackPoint)
{
    return estimateBlackPoint<Narrow>(profile, blackPoint);
}

NxoErr nxoEstimateBlackPointW(NxoProfileW* profile, double* blackPoint)
{
    return estimateBlackPoint<Wide>(profile, blackPoint);
}

NxoErr nxoPrinterBlackPoint(NxoProfile* profile, double* blackPoint)
{
    return printerBlackPoint<Narrow>(profile, blackPoint);
}

NxoErr nxoPrinterBlackPointW(NxoProfileW* profile, double* blackPoint)
{
    return printerBlackPoint<Wide>(profile, blackPoint);
}

NxoErr nxoScannerBlackPoint(NxoProfile* profile, double* blackPoint)
{
    return scannerBlackPoint<Narrow>(profile, blackPoint);
}

NxoErr nxoScannerBlackPointW(NxoProfileW* profile, double* blackPoint)
{
    return scannerBlackPoint<Wide>(profile, blackPoint);
}

NxoErr nxoCompressToBlackPoint(std::uint32_t signature, const double* in, double* out, const double* blackPoint)
{
    return scale(signature, in, out, blackPoint, true);
}

NxoErr nxoExpandFromBlackPoint(std::uint32_t signature, const double* in, double* out, const double* blackPoint)
{
    return scale(signature, in, out, blackPoint, false);
}

NxoErr nxoApplyBlackPointCompression(std::uint32_t signature, const std::uint16_t* pixel, std::uint16_t* out,
                                     const double* blackPoint)
{
    return applyScale(signature, pixel, out, blackPoint, true);
}

NxoErr nxoApplyBlackPointExpansion(std::uint32_t signature, const std::uint16_t* pixel, std::uint16_t* out,
                                   const double* blackPoint)
{
    return applyScale(signature, pixel, out, blackPoint, false);
}
