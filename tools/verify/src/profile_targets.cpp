/*
 * Reads the display-profile parameters that the engine stores as a CxF3 document inside a profile
 * and turns them into ProfileTargets, then turns those targets into a reference tone response and
 * a printable tone name. readProfileTargets fetches the document text through the engine, parses
 * it in a stream, and copies the white, tone curve, gamma, luminance target and CIECAM02 flag out
 * of a parameters object. The stream and the parameters are released by unique_ptr deleters on
 * every return and throw. targetResponse and toneName only read a ProfileTargets and make no
 * engine calls.
 */
#include "profile_targets.h"

#include "engine_text.h"
#include "verify_error.h"

#include "vireon/vireon.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace huemaro::verify {

namespace {

// Lets unique_ptr hand the parameters object back to the engine's release call however
// readProfileTargets leaves, including through a VerifyError thrown by checkEngine.
struct ParamsDeleter {
    void operator()(CVProfileDisplayParams* p) const { CVProfileDisplayParamsRelease(p); }
};
struct StreamDeleter {
    void operator()(CVCxf3Stream* s) const { CVCxf3CloseStream(s); }
};

// The white of an illuminant code as the engine aims at it.
void setWhite(ProfileTargets& targets, int illuminant)
{
    // Named illuminants get their standard xy chromaticities. D93 is taken from the LittleCMS
    // daylight locus at 9300 K. Any other code clears the target, so checkWhite falls back to the
    // profile's own white and the report says "native".
    switch (illuminant) {
    case CV_WHITE_D50:
        targets.white = Xy{0.3457, 0.3585};
        targets.whiteName = "D50";
        return;
    case CV_WHITE_D55:
        targets.white = Xy{0.3324, 0.3474};
        targets.whiteName = "D55";
        return;
    case CV_WHITE_D65:
        targets.white = Xy{0.3127, 0.3290};
        targets.whiteName = "D65";
        return;
    case CV_WHITE_D75:
        targets.white = Xy{0.2990, 0.3149};
        targets.whiteName = "D75";
        return;
    case CV_WHITE_D93: {
        cmsCIExyY xyY;
        cmsWhitePointFromTemp(&xyY, 9300.0);
        targets.white = Xy{xyY.x, xyY.y};
        targets.whiteName = "D93";
        return;
    }
    default:
        targets.white.reset();
        targets.whiteName = "native";
        return;
    }
}

} // namespace

std::optional<ProfileTargets> readProfileTargets(const std::string& profilePath)
{
    int error = 0;
    EngineString path(profilePath);
    EngineString document(CVProfileGetCxfDataBuffer(path.get(), &error));
    // A profile with no embedded document gives nullopt here instead of an exception, so
    // compareWithProfile uses the profile's own white and reports no gamma target.
    if (error == CV_ERR_TAG_MISSING)
        return std::nullopt;
    checkEngine(error, "CVProfileGetCxfDataBuffer");

    std::unique_ptr<CVCxf3Stream, StreamDeleter> stream(CVCxf3OpenStream(&error));
    checkEngine(error, "CVCxf3OpenStream");
    // The engine string is converted to UTF-8 and its byte count is passed as an int, so the
    // stream reads exactly those bytes.
    const std::string text = document.utf8();
    CVCxf3ReadStream(stream.get(), text.data(), static_cast<int>(text.size()), &error);
    checkEngine(error, "CVCxf3ReadStream");
    std::unique_ptr<CVProfileDisplayParams, ParamsDeleter> params(CVProfileDisplayParamsCreate(&error));
    checkEngine(error, "CVProfileDisplayParamsCreate");
    CVCxf3GetDisplayProfileParams(stream.get(), params.get(), &error);
    // A readable document that holds no display-profile parameters is also answered with nullopt,
    // not an error.
    if (error == CV_ERR_CXF3_CONTENT)
        return std::nullopt;
    checkEngine(error, "CVCxf3GetDisplayProfileParams");

    ProfileTargets targets;
    // The getters from here on are passed nullptr for their error argument, and their values are
    // taken as returned.
    setWhite(targets, CVProfileDisplayParamsGetWhitePointCIEIlluminant(params.get(), nullptr));
    const int tone = CVProfileDisplayParamsGetToneCurve(params.get(), nullptr);
    // Any tone code other than sRGB or L* is treated as a plain gamma. The gamma exponent is read
    // for every tone, not only for Gamma.
    targets.tone = tone == CV_TONE_SRGB    ? ToneTarget::SRGB
                   : tone == CV_TONE_LSTAR ? ToneTarget::LStar
                                           : ToneTarget::Gamma;
    targets.gamma = CVProfileDisplayParamsGetGamma(params.get(), nullptr);
    // Luminance stays empty unless the run aimed at an explicit target, so the report prints its
    // luminance line only then.
    if (CVProfileDisplayParamsGetLuminanceType(params.get(), nullptr) == CV_LUMINANCE_TARGET)
        targets.luminance = CVProfileDisplayParamsGetTargetLuminance(params.get(), nullptr);
    // CIECAM02 counts only when the flag is set and the stored ambient is zero or more. With it,
    // checkGamma gives a target name but no numeric target.
    targets.ciecam02 = CVProfileDisplayParamsGetUseCIECAM02(params.get(), nullptr) != 0
                       && CVProfileDisplayParamsGetAmbient(params.get(), nullptr) >= 0.0;
    return targets;
}

// Maps a drive level to the relative luminance the tone target asks for, after clamping the level
// to 0..1. For example, level 0.5 with gamma 2.2 gives 0.5^2.2 ≈ 0.218.
double targetResponse(const ProfileTargets& targets, double level)
{
    const double v = std::clamp(level, 0.0, 1.0);
    switch (targets.tone) {
    case ToneTarget::SRGB:
        // This is the sRGB decoding curve: linear up to 0.04045, then the 2.4 power segment. Level
        // 0.5 gives about 0.214.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    case ToneTarget::LStar: {
        // The level is scaled to L* 0..100 and inverted to luminance, using a cube above L* 8 and
        // the linear part below. Level 0.5 gives L* 50 and (66/116)^3 ≈ 0.184.
        const double l = 100.0 * v;
        return l > 8.0 ? std::pow((l + 16.0) / 116.0, 3.0) : l * 27.0 / 24389.0;
    }
    case ToneTarget::Gamma:
        break;
    }
    return std::pow(v, targets.gamma);
}

std::string toneName(const ProfileTargets& targets)
{
    switch (targets.tone) {
    case ToneTarget::SRGB:
        return "sRGB tone curve";
    case ToneTarget::LStar:
        return "L* tone curve";
    case ToneTarget::Gamma:
        break;
    }
    // Formats, for example, gamma 2.2 as "gamma 2.20", the name that checkGamma and the report
    // show. snprintf truncates anything past 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "gamma %.2f", targets.gamma);
    return text;
}

} // namespace huemaro::verify
