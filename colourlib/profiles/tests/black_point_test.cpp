// Black-point compensation: the compression and its inverse expansion, the
// estimation of printer and scanner black points against LittleCMS's, and
// whole chains with intent 4 against LittleCMS's media-relative transforms
// with its black-point compensation.
//
// LittleCMS estimates the black point of a version-4 CMYK printer profile as
// the version-4 perceptual reference black, whatever its tables do; the
// engine takes the black that the profile's media-relative tables reproduce
// (Lab black there and back). For Ghostscript's version-4 ps_cmyk.icc that
// black is XYZ 0, so the engine compensates nothing where LittleCMS lifts
// the black to L 3; its black point is checked against LittleCMS's own
// round trip of black instead.
#include "profiles/NxoBlackPoint.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"

#include "colour/NxoColorimetricHub.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr double d50[3] = {96.42, 100.0, 82.49};
const std::string ghostscript = "/usr/share/color/icc/ghostscript/";
const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";

cmsCIELab labOfXyz(const double* v)
{
    double out[3];
    nxoConvertColorimetric(xyz, v, lab, out);
    return {out[0], out[1], out[2]};
}

// LittleCMS's black point (0..1 scale) as Lab.
cmsCIELab labOf(const cmsCIEXYZ& black)
{
    const double v[3] = {100.0 * black.X, 100.0 * black.Y, 100.0 * black.Z};
    return labOfXyz(v);
}

void setDeviceClass(NxoProfile* p, std::uint32_t deviceClass)
{
    NxoProfileHeader header;
    ASSERT_EQ(nxoGetProfileHeader(p, &header), nxoNoErr);
    header.deviceClass = deviceClass;
    ASSERT_EQ(nxoSetProfileHeader(p, &header), nxoNoErr);
}

TEST(BlackPoint, ExpansionUndoesCompression)
{
    const double bp[3] = {5.0, 5.0, 5.0};
    double out[3];
    // XYZ black becomes the black point, the white stays.
    const double black[3] = {0.0, 0.0, 0.0};
    ASSERT_EQ(nxoCompressToBlackPoint(xyz, black, out, bp), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], bp[i], 1e-9);
    ASSERT_EQ(nxoCompressToBlackPoint(xyz, d50, out, bp), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], d50[i], 1e-9);
    // The black point expands to black (not to bp * W / (W - bp) - bp) and
    // the white to the white.
    ASSERT_EQ(nxoExpandFromBlackPoint(xyz, bp, out, bp), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], 0.0, 1e-9);
    ASSERT_EQ(nxoExpandFromBlackPoint(xyz, d50, out, bp), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], d50[i], 1e-9);
    // Any Lab colour comes back from a compression and an expansion.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lightness(0.0, 100.0);
    std::uniform_real_distribution<double> chroma(-100.0, 100.0);
    for (int s = 0; s < 50; ++s) {
        const double in[3] = {lightness(random), chroma(random), chroma(random)};
        double back[3];
        ASSERT_EQ(nxoCompressToBlackPoint(lab, in, out, bp), nxoNoErr);
        ASSERT_EQ(nxoExpandFromBlackPoint(lab, out, back, bp), nxoNoErr);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], in[i], 1e-9);
    }
    // A black point at or beyond the white cannot be expanded from.
    const double beyond[3] = {96.42, 5.0, 5.0};
    EXPECT_EQ(nxoExpandFromBlackPoint(xyz, black, out, beyond), nxoErrBadArgument);
}

TEST(BlackPoint, WordsAreLeftAloneWithoutBlackPoint)
{
    const double none[3] = {0.0, 0.0, 0.0};
    const double bp[3] = {2.0, 2.1, 1.7};
    std::uint16_t pixel[nxoMaxStageChannels] = {1234, 40000, 20000, 77, 1, 2, 3, 4, 5, 6};
    std::uint16_t out[nxoMaxStageChannels] = {};
    for (std::uint32_t space : {lab, xyz}) {
        ASSERT_EQ(nxoApplyBlackPointCompression(space, pixel, out, none), nxoNoErr);
        EXPECT_EQ(std::memcmp(pixel, out, sizeof out), 0);
        ASSERT_EQ(nxoApplyBlackPointExpansion(space, pixel, out, none), nxoNoErr);
        EXPECT_EQ(std::memcmp(pixel, out, sizeof out), 0);
    }
    // With a black point the colour channels move and the others are copied.
    ASSERT_EQ(nxoApplyBlackPointCompression(lab, pixel, out, bp), nxoNoErr);
    EXPECT_GT(out[0], pixel[0]);
    EXPECT_EQ(std::memcmp(pixel + 3, out + 3, sizeof(std::uint16_t) * 7), 0);
}

TEST(BlackPoint, EstimatesMatchLittleCms)
{
    // A display keeps no black point.
    double bp[3] = {1.0, 1.0, 1.0};
    {
        OpenedProfile srgb(srgbPath);
        ASSERT_EQ(nxoEstimateBlackPoint(srgb.ours, bp), nxoNoErr);
        EXPECT_EQ(bp[0] + bp[1] + bp[2], 0.0);
    }
    // A version-2 printer: LittleCMS's estimate.
    {
        OpenedProfile printer(ghostscript + "default_cmyk.icc");
        ASSERT_NE(printer.ours, nullptr);
        ASSERT_EQ(nxoEstimateBlackPoint(printer.ours, bp), nxoNoErr);
        cmsCIEXYZ theirs{};
        ASSERT_TRUE(cmsDetectDestinationBlackPoint(&theirs, printer.lcms, INTENT_RELATIVE_COLORIMETRIC, 0));
        EXPECT_GT(bp[1], 1.0);
        EXPECT_LE(ciede2000(labOfXyz(bp), labOf(theirs)), 0.5);
    }
    // The UTF-16 handles estimate the same.
    {
        const std::string path = ghostscript + "default_cmyk.icc";
        const std::u16string wide(path.begin(), path.end());
        NxoFileSpecW spec;
        ASSERT_EQ(nxoFileSpecFromPathW(&spec, wide.c_str()), nxoNoErr);
        NxoProfileW* printer = nullptr;
        ASSERT_EQ(nxoOpenProfileW(&printer, &spec), nxoNoErr);
        double viaWide[3] = {};
        ASSERT_EQ(nxoEstimateBlackPointW(printer, viaWide), nxoNoErr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(viaWide[i], bp[i]);
        nxoFreeProfileW(printer);
    }
    // A version-4 printer: LittleCMS's media-relative round trip of black.
    {
        OpenedProfile printer(ghostscript + "ps_cmyk.icc");
        ASSERT_NE(printer.ours, nullptr);
        ASSERT_EQ(nxoPrinterBlackPoint(printer.ours, bp), nxoNoErr);
        cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM in = cmsCreateTransform(labProfile, TYPE_Lab_DBL, printer.lcms, TYPE_CMYK_16,
                                              INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
        const LabMeter meter(printer.lcms, TYPE_CMYK_16);
        const cmsCIELab black{0.0, 0.0, 0.0};
        std::uint16_t ink[4] = {};
        cmsDoTransform(in, &black, ink, 1);
        const cmsCIELab back = meter(ink);
        EXPECT_LE(ciede2000(labOfXyz(bp), {back.L, 0.0, 0.0}), 0.5);
        cmsDeleteTransform(in);
        cmsCloseProfile(labProfile);
    }
}

TEST(BlackPoint, ScannersStartFromFullInk)
{
    double bp[3] = {};
    // A CMYK scanner: the Lab of full ink, made neutral.
    {
        OpenedProfile scanner(ghostscript + "default_cmyk.icc");
        setDeviceClass(scanner.ours, nxoSig('s', 'c', 'n', 'r'));
        ASSERT_EQ(nxoEstimateBlackPoint(scanner.ours, bp), nxoNoErr);
        const std::uint16_t full[4] = {65535, 65535, 65535, 65535};
        const cmsCIELab theirs = LabMeter(scanner.lcms, TYPE_CMYK_16)(full);
        EXPECT_GT(bp[1], 1.0);
        EXPECT_LE(ciede2000(labOfXyz(bp), {theirs.L, 0.0, 0.0}), 0.5);
    }
    // A grey scanner whose full ink gives Y 0.0625: its black point is that
    // grey, not the white of word 0 (which would leave no compensation).
    {
        OpenedProfile scanner("/usr/share/color/icc/Gray.icc");
        setDeviceClass(scanner.ours, nxoSig('s', 'c', 'n', 'r'));
        const std::uint32_t curve[3] = {nxoSig('c', 'u', 'r', 'v'), 0, 2};
        const std::uint16_t entries[2] = {4096, 65535};
        std::uint8_t tag[16];
        std::memcpy(tag, curve, sizeof curve);
        std::memcpy(tag + 12, entries, sizeof entries);
        ASSERT_EQ(nxoSetProfileTag(scanner.ours, nxoSig('k', 'T', 'R', 'C'), sizeof tag, tag), nxoNoErr);
        ASSERT_EQ(nxoEstimateBlackPoint(scanner.ours, bp), nxoNoErr);
        const double grey[3] = {0.9642 * 6.25, 6.25, 0.8249 * 6.25};
        EXPECT_LE(ciede2000(labOfXyz(bp), labOfXyz(grey)), 0.5);
        // One whose full ink is as light as Y 70 has no black point.
        const std::uint16_t light[2] = {45875, 65535};
        std::memcpy(tag + 12, light, sizeof light);
        ASSERT_EQ(nxoSetProfileTag(scanner.ours, nxoSig('k', 'T', 'R', 'C'), sizeof tag, tag), nxoNoErr);
        ASSERT_EQ(nxoEstimateBlackPoint(scanner.ours, bp), nxoNoErr);
        EXPECT_EQ(bp[0] + bp[1] + bp[2], 0.0);
    }
}

// RGB and CMYK chains with intent 4 against LittleCMS's media-relative
// transforms with black-point compensation, compared as Lab through the
// destination.
//
// Two differences by design are kept out:
// - A printer can mix inks darker than its black point in some channel of
//   XYZ; expanded from the black point, such a colour has a negative XYZ,
//   which LittleCMS carries in floating point to the destination while the
//   engine's PCS words cannot hold it (both then clip it to the
//   destination's black, differently). Colours below the source's black
//   point are skipped.
// - LittleCMS interpolates a four-input table as two tetrahedral
//   interpolations blended along black, the engine multilinearly over all
//   16 corners. On default_cmyk.icc's 9-point grid the two differ by a mean
//   CIEDE2000 of about 0.1 (worst below 0.4) even without compensation;
//   the expansion then stretches the darkest colours (L 20 down to 0),
//   and their differences with them. Chains from CMYK are held to a worst
//   of 0.75 and a mean of 0.15.
struct Chain {
    std::string source;
    cmsUInt32Number sourceType;
    std::string destination;
    cmsUInt32Number destinationType;
};

std::string stem(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

std::string chainName(const ::testing::TestParamInfo<Chain>& param)
{
    return stem(param.param.source) + "_to_" + stem(param.param.destination);
}

class CompensatedChain : public ::testing::TestWithParam<Chain> {};

TEST_P(CompensatedChain, MatchesLittleCms)
{
    const Chain& c = GetParam();
    OpenedProfile source(c.source);
    OpenedProfile destination(c.destination);
    ASSERT_NE(source.ours, nullptr);
    ASSERT_NE(destination.ours, nullptr);
    NxoProfile* chain[2] = {source.ours, destination.ours};
    const std::int16_t intents[2] = {4, 4};
    NxoTransform* t = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(t, 0, 0, 2, chain, intents), nxoNoErr);
    cmsHTRANSFORM oracle =
        cmsCreateTransform(source.lcms, c.sourceType, destination.lcms, c.destinationType, INTENT_RELATIVE_COLORIMETRIC,
                           lcmsExact | cmsFLAGS_BLACKPOINTCOMPENSATION);
    ASSERT_NE(oracle, nullptr);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHTRANSFORM toXyz = cmsCreateTransform(source.lcms, c.sourceType, xyzProfile, TYPE_XYZ_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    cmsCloseProfile(xyzProfile);
    double black[3] = {};
    ASSERT_EQ(nxoEstimateBlackPoint(source.ours, black), nxoNoErr);
    const LabMeter meter(destination.lcms, c.destinationType);
    const int inputs = T_CHANNELS(c.sourceType);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> word(0, 65535);
    DeltaStats stats;
    for (int s = 0; s < 400; ++s) {
        std::uint16_t in[4] = {};
        for (int i = 0; i < inputs; ++i)
            in[i] = static_cast<std::uint16_t>(word(random));
        // Paper white, where the compensation must change nothing.
        if (s == 0)
            std::fill(in, in + inputs, static_cast<std::uint16_t>(inputs == 4 ? 0 : 65535));
        cmsCIEXYZ pcs{};
        cmsDoTransform(toXyz, in, &pcs, 1);
        if (100.0 * pcs.X < black[0] || 100.0 * pcs.Y < black[1] || 100.0 * pcs.Z < black[2])
            continue;
        std::uint16_t ours[4] = {};
        std::uint16_t theirs[4] = {};
        ASSERT_EQ(nxoTranslatePixel(in, ours, t, 2), nxoNoErr);
        cmsDoTransform(oracle, in, theirs, 1);
        stats.add(ciede2000(meter(ours), meter(theirs)));
    }
    EXPECT_GT(stats.count, 300);
    EXPECT_LE(stats.worst, inputs == 4 ? 0.75 : 0.5);
    EXPECT_LE(stats.mean(), inputs == 4 ? 0.15 : 0.05);
    std::printf("%s -> %s: worst %.4f mean %.5f of %d\n", c.source.c_str(), c.destination.c_str(), stats.worst,
                stats.mean(), stats.count);
    cmsDeleteTransform(toXyz);
    cmsDeleteTransform(oracle);
    nxoDeleteTransform(t);
}

const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
INSTANTIATE_TEST_SUITE_P(
    Installed, CompensatedChain,
    ::testing::Values(Chain{srgbPath, TYPE_RGB_16, ghostscript + "default_cmyk.icc", TYPE_CMYK_16},
                      Chain{adobePath, TYPE_RGB_16, ghostscript + "default_cmyk.icc", TYPE_CMYK_16},
                      Chain{ghostscript + "default_cmyk.icc", TYPE_CMYK_16, srgbPath, TYPE_RGB_16},
                      Chain{ghostscript + "default_cmyk.icc", TYPE_CMYK_16, adobePath, TYPE_RGB_16}),
    chainName);

} // namespace
