#include "profile_prediction.h"

#include "verify_error.h"

#include <lcms2.h>

#include <cmath>

namespace huemaro::verify {

namespace {

std::optional<std::array<double, 9>> inverse(const double* m)
{
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return std::nullopt;
    return std::array<double, 9>{
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

} // namespace

ProfilePrediction::ProfilePrediction(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        throw VerifyError("cannot read the profile " + path);
    profile_ = profile;
    if (cmsGetColorSpace(profile) != cmsSigRgbData || cmsGetDeviceClass(profile) != cmsSigDisplayClass) {
        cmsCloseProfile(profile);
        throw VerifyError("not an RGB display profile: " + path);
    }
    if (const auto* chad = static_cast<const double*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag)))
        fromPcs_ = inverse(chad);
    const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    mediaWhite_ = wtpt ? Vec3{wtpt->X, wtpt->Y, wtpt->Z} : Vec3{cmsD50_XYZ()->X, 1.0, cmsD50_XYZ()->Z};
    if (const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag)))
        if (lumi->Y > 0.0)
            luminance_ = lumi->Y;

    xyzProfile_ = cmsCreateXYZProfile();
    transform_ = cmsCreateTransform(profile, TYPE_RGB_DBL, xyzProfile_, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (!transform_) {
        cmsCloseProfile(xyzProfile_);
        cmsCloseProfile(profile);
        throw VerifyError("LittleCMS cannot build a transform from the profile " + path);
    }
}

ProfilePrediction::~ProfilePrediction()
{
    cmsDeleteTransform(transform_);
    cmsCloseProfile(xyzProfile_);
    cmsCloseProfile(profile_);
}

// PCS XYZ (D50-relative) back to the display's own colours: the inverse of the
// profile's 'chad'; a profile without one is taken to adapt from its media white.
Vec3 ProfilePrediction::unadapt(const Vec3& pcs) const
{
    if (fromPcs_) {
        const auto& m = *fromPcs_;
        return {m[0] * pcs[0] + m[1] * pcs[1] + m[2] * pcs[2], m[3] * pcs[0] + m[4] * pcs[1] + m[5] * pcs[2],
                m[6] * pcs[0] + m[7] * pcs[1] + m[8] * pcs[2]};
    }
    const cmsCIEXYZ value{pcs[0], pcs[1], pcs[2]}, white{mediaWhite_[0], mediaWhite_[1], mediaWhite_[2]};
    cmsCIEXYZ out;
    if (!cmsAdaptToIlluminant(&out, cmsD50_XYZ(), &white, &value))
        return pcs;
    return {out.X, out.Y, out.Z};
}

Vec3 ProfilePrediction::predictRelative(int r8, int g8, int b8) const
{
    const double rgb[3] = {r8 / 255.0, g8 / 255.0, b8 / 255.0};
    cmsCIEXYZ pcs;
    cmsDoTransform(transform_, rgb, &pcs, 1);
    return unadapt({pcs.X, pcs.Y, pcs.Z});
}

Vec3 ProfilePrediction::whiteRelative() const
{
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    return unadapt({d50->X, d50->Y, d50->Z});
}

} // namespace huemaro::verify
