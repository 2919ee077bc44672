/*
 * Builds a display-class ICC profile in memory with LittleCMS. A placeholder profile gets its
 * header fields, then its tags in a fixed chain where the first refusal ends the chain: text,
 * white, luminance, adaptation, tone curves with colorant columns, 'vcgt' and 'meta', then the
 * optional table and CxF tag. The profile is saved twice, once to learn its size and once into the
 * buffer, and the creator bytes are then overwritten. Unique-pointer deleters close the profile
 * and free tone curves on every return path.
 */
#include "build/icc_writer.h"

#include "core/engine_support.h"
#include "core/private_tags.h"

#include <lcms2.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace vireon::build {
namespace {

// The ICC header is 128 bytes, and the four creator bytes sit at offset 80 within it, so a saved
// size below the header leaves no room to patch them.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kCreatorOffset = 80;
constexpr unsigned char kCreator[4] = {'C', 'V', 'C', 'M'};

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct CurveFree {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using CurveHandle = std::unique_ptr<cmsToneCurve, CurveFree>;

// The text goes in as a one-entry multilingual record tagged en/US. The record is freed whether or
// not the write succeeded.
bool writeText(cmsHPROFILE profile, cmsTagSignature tag, const std::u16string& text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (!mlu)
        return false;
    const bool ok = cmsMLUsetWide(mlu, "en", "US", vireon::utf16ToWide(text).c_str()) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return ok;
}

bool writeXyz(cmsHPROFILE profile, cmsTagSignature tag, const colour::Vec3& v)
{
    const cmsCIEXYZ xyz{v[0], v[1], v[2]};
    return cmsWriteTag(profile, tag, &xyz) != 0;
}

CurveHandle tableCurve(const std::array<double, 256>& values)
{
    cmsUInt16Number table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<cmsUInt16Number>(std::clamp(values[i], 0.0, 1.0) * 65535.0 + 0.5);
    return CurveHandle(cmsBuildTabulatedToneCurve16(nullptr, 256, table));
}

// content.columns is indexed [row][channel], so channel c's colorant XYZ is taken down column c.
// The curves stay in the caller's handles after the tags are written.
bool writeTrcs(cmsHPROFILE profile, const ProfileContent& content, std::array<CurveHandle, 3>& curves)
{
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const cmsTagSignature columns[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        curves[c] = tableCurve(content.trc[c]);
        if (!curves[c] || !cmsWriteTag(profile, tags[c], curves[c].get())
            || !writeXyz(profile, columns[c], {content.columns[0][c], content.columns[1][c], content.columns[2][c]}))
            return false;
    }
    return true;
}

// Each channel's 256 16-bit entries become one tone curve. The three curve pointers together form
// the 'vcgt' tag, and the handles free the curves on any return.
bool writeVideoCurves(cmsHPROFILE profile, const VideoCurves& video)
{
    std::array<CurveHandle, 3> curves;
    cmsToneCurve* raw[3];
    for (int c = 0; c < 3; ++c) {
        curves[c].reset(cmsBuildTabulatedToneCurve16(nullptr, 256, video[c].data()));
        if (!curves[c])
            return false;
        raw[c] = curves[c].get();
    }
    return cmsWriteTag(profile, cmsSigVcgtTag, raw) != 0;
}

bool writeMetadata(cmsHPROFILE profile, const ProfileText& text)
{
    if (text.metadata.empty())
        return true; // LittleCMS writes no empty dictionary
    cmsHANDLE dict = cmsDictAlloc(nullptr);
    if (!dict)
        return false;
    bool ok = true;
    for (const auto& [name, value] : text.metadata)
        ok = ok
             && cmsDictAddEntry(dict, vireon::utf16ToWide(name).c_str(), vireon::utf16ToWide(value).c_str(), nullptr,
                                nullptr);
    ok = ok && cmsWriteTag(profile, cmsSigMetaTag, dict);
    cmsDictFree(dict);
    return ok;
}

bool writeTable(cmsHPROFILE profile, const ProfileContent& content)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    if (!pipeline)
        return false;
    cmsStage* curves = cmsStageAllocToneCurves(nullptr, 3, nullptr);
    cmsStage* table =
        cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(content.gridPoints), 3, 3, content.table.data());
    bool ok = curves && table && cmsPipelineInsertStage(pipeline, cmsAT_END, curves);
    // Once inserted, a stage belongs to the pipeline, so its local pointer is cleared. Only stages
    // left uninserted are freed below, which avoids freeing them twice.
    if (ok)
        curves = nullptr;
    ok = ok && cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    if (ok)
        table = nullptr;
    // Identity output curves: both lut16 and lutAtoB want curves after the table.
    ok = ok && cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    ok = ok && cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    if (curves)
        cmsStageFree(curves);
    if (table)
        cmsStageFree(table);
    cmsPipelineFree(pipeline);
    return ok;
}

} // namespace

bool writeIccProfile(const ProfileContent& content, const ProfileText& text, std::vector<unsigned char>& bytes)
{
    ProfileHandle handle(cmsCreateProfilePlaceholder(nullptr));
    cmsHPROFILE profile = handle.get();
    if (!profile)
        return false;
    // Any version of 4 or above is written as 4.3; anything else is written as 2.4.
    cmsSetProfileVersion(profile, text.version >= 4 ? 4.3 : 2.4);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);

    // The adaptation matrix is flattened row by row, so entry [r][c] goes to index 3r + c.
    double adaptation[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            adaptation[3 * r + c] = content.adaptation[r][c];
    std::array<CurveHandle, 3> trcs;
    // The luminance tag carries only Y, taken from the white's luminance. The && chain skips every
    // later write once one fails.
    bool ok = writeText(profile, cmsSigProfileDescriptionTag, text.description)
              && writeText(profile, cmsSigCopyrightTag, text.copyright)
              && writeXyz(profile, cmsSigMediaWhitePointTag, colour::kD50)
              && writeXyz(profile, cmsSigLuminanceTag, {0.0, content.white[1], 0.0})
              && cmsWriteTag(profile, cmsSigChromaticAdaptationTag, adaptation) && writeTrcs(profile, content, trcs)
              && writeVideoCurves(profile, content.videoCurves) && writeMetadata(profile, text);
    // The table and CxF tags are written only when there is content for them.
    if (ok && !content.table.empty())
        ok = writeTable(profile, content);
    if (ok && !text.cxfDocument.empty())
        ok = writeCxfTag(profile, text.cxfDocument);
    cmsUInt32Number size = 0;
    // A null buffer asks LittleCMS only for the size the profile needs.
    if (!ok || !cmsSaveProfileToMem(profile, nullptr, &size) || size < kHeaderSize)
        return false;
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return false;
    // The engine signs its profiles as their creator. The profile ID stays zero
    // ("not computed"): it would cover the creator that LittleCMS fills in itself.
    std::copy(std::begin(kCreator), std::end(kCreator), bytes.begin() + kCreatorOffset);
    return true;
}

} // namespace vireon::build
