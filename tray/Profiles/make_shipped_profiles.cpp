// Writes the profiles that ship beside the tray program into the folder
// given as the only argument: the Lab identity profile "Lab-Profile.icm",
// "sRGB-Profile.icc" and the printer profile "CMYK-Profile.icc". The CMYK
// profile describes an idealised press over sRGB colours: a CMYK value shows
// the sRGB colour ((1-c)(1-k), (1-m)(1-k), (1-y)(1-k)), and its separation
// takes black as 1 - max(r, g, b), so the two tables invert each other
// inside the gamut.
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr char kCopyright[] = "No copyright, use freely";
constexpr cmsUInt32Number kForwardGrid = 11;
constexpr cmsUInt32Number kInverseGrid = 33;

bool setText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    const bool written = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return written;
}

bool describe(cmsHPROFILE profile, const char* description)
{
    return setText(profile, cmsSigProfileDescriptionTag, description)
           && setText(profile, cmsSigCopyrightTag, kCopyright);
}

bool save(cmsHPROFILE profile, const std::string& path)
{
    const bool saved = profile && cmsSaveProfileToFile(profile, path.c_str());
    if (!saved)
        std::fprintf(stderr, "make_shipped_profiles: cannot write %s\n", path.c_str());
    return saved;
}

bool labProfile(const std::string& folder)
{
    cmsHPROFILE profile = cmsCreateLab4Profile(nullptr);
    bool made = profile != nullptr;
    if (made) {
        // Kept abstract: LittleCMS links an abstract Lab identity at either
        // end of a transform, a colour-space class one only as a source.
        made = describe(profile, "Lab-Profile") && save(profile, folder + "/Lab-Profile.icm");
        cmsCloseProfile(profile);
    }
    return made;
}

bool srgbProfile(const std::string& folder)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    const bool made = profile && describe(profile, "sRGB-Profile") && save(profile, folder + "/sRGB-Profile.icc");
    if (profile)
        cmsCloseProfile(profile);
    return made;
}

// The sRGB <-> Lab (D50) transforms the CMYK tables are sampled through.
struct Press {
    cmsHTRANSFORM toLab = nullptr;
    cmsHTRANSFORM fromLab = nullptr;
};

// CMYK (0..1) to Lab, encoded.
int forward(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* press = static_cast<const Press*>(cargo);
    const double k = in[3] / 65535.0;
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = (1.0 - in[i] / 65535.0) * (1.0 - k);
    cmsCIELab lab;
    cmsDoTransform(press->toLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

// Encoded Lab to CMYK.
int inverse(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* press = static_cast<const Press*>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    double rgb[3];
    cmsDoTransform(press->fromLab, &lab, rgb, 1);
    for (double& channel : rgb)
        channel = std::clamp(channel, 0.0, 1.0);
    const double k = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(k < 1.0 ? (1.0 - rgb[i] - k) / (1.0 - k) * 65535.0 + 0.5 : 0.0);
    out[3] = cmsUInt16Number(k * 65535.0 + 0.5);
    return 1;
}

// Identity curves, the table, identity curves: the shape of a version 4
// lookup table ('mAB ' / 'mBA ').
cmsPipeline* sampled(cmsUInt32Number inputs, cmsUInt32Number outputs, cmsUInt32Number grid, cmsSAMPLER16 sampler,
                     Press& press)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr);
    bool made = pipeline && table && cmsStageSampleCLut16bit(table, sampler, &press, 0)
                && cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    if (!made && table)
        cmsStageFree(table); // the table belongs to the pipeline only once it is inserted
    for (const auto& [where, channels] : {std::pair{cmsAT_BEGIN, inputs}, std::pair{cmsAT_END, outputs}}) {
        cmsStage* curves = made ? cmsStageAllocToneCurves(nullptr, channels, nullptr) : nullptr;
        made = curves && cmsPipelineInsertStage(pipeline, where, curves);
        if (!made && curves)
            cmsStageFree(curves);
    }
    if (!made) {
        cmsPipelineFree(pipeline);
        return nullptr;
    }
    return pipeline;
}

bool cmykProfile(const std::string& folder)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Press press;
    press.toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    press.fromLab = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsPipeline* toLab = press.toLab ? sampled(4, 3, kForwardGrid, forward, press) : nullptr;
    cmsPipeline* fromLab = press.fromLab ? sampled(3, 4, kInverseGrid, inverse, press) : nullptr;
    bool made = profile && toLab && fromLab;
    if (made) {
        cmsSetProfileVersion(profile, 4.3);
        cmsSetDeviceClass(profile, cmsSigOutputClass);
        cmsSetColorSpace(profile, cmsSigCmykData);
        cmsSetPCS(profile, cmsSigLabData);
        cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);
        made = cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ())
               // One table pair serves every intent.
               && cmsWriteTag(profile, cmsSigAToB0Tag, toLab) && cmsWriteTag(profile, cmsSigBToA0Tag, fromLab)
               && describe(profile, "CMYK-Profile") && save(profile, folder + "/CMYK-Profile.icc");
    }
    cmsPipelineFree(toLab);
    cmsPipelineFree(fromLab);
    if (profile)
        cmsCloseProfile(profile);
    if (press.toLab)
        cmsDeleteTransform(press.toLab);
    if (press.fromLab)
        cmsDeleteTransform(press.fromLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shipped_profiles <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    return labProfile(folder) && srgbProfile(folder) && cmykProfile(folder) ? 0 : 1;
}
